#pragma once
// The engine: owns the clocks, the log, the trace, routines, scenes and the services plugged into it, and
// runs the frame. One engine per process at a time. Depends on nothing outside engine/core: the saved
// game, input, app services and the audio listener are services that engine/runtime's create_engine adds,
// reached here only by name (include their headers, or engine/runtime/runtime.h, to use them).
//
// Frame order (Engine::frame): input -> start hooks -> fixed physics steps (physics-step hooks, the world
// step, contact events) -> frame hooks -> routines after frame and timed waits -> late frame hooks ->
// render -> routines waiting for the end of the frame -> deferred destroys, scene loads, quit.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"

namespace ks {

class App;
class AudioListener;
class Input;
class Store;

struct EngineConfig {
  std::filesystem::path data_dir;
  /// A manual clock advanced by `frame_dt` per frame (headless runs and tests); else the steady clock.
  bool manual_clock = true;
  double frame_dt = 1.0 / 60.0;
  std::uint64_t seed = 0;
  bool log_to_stderr = true;
};

/// A physics world or renderer plugs into its stage of the frame through this.
class FrameStage {
 public:
  virtual ~FrameStage() = default;
  virtual void run(float dt) = 0;
};

/// Time spent in each stage of the last frame, in microseconds.
struct FrameTimings {
  double input = 0, poll = 0, fixed = 0, update = 0, routines = 0, late = 0, render = 0, end_of_frame = 0,
         cleanup = 0;
  [[nodiscard]] double total() const {
    return input + poll + fixed + update + routines + late + render + end_of_frame + cleanup;
  }
};

class Engine {
 public:
  /// The log file in the data directory, and the size past which it is rotated at start-up.
  static constexpr const char* kLogFileName = "kickstand.log";
  static constexpr std::uintmax_t kLogRotateBytes = 1u << 20;
  /// The engine without its platform services: clocks, log (with its file in `config.data_dir`), trace,
  /// routines and scenes. Resets the process statics first. ks::create_engine (engine/runtime) builds the
  /// whole engine on this; nothing else should call it.
  static std::unique_ptr<Engine> create_core(const EngineConfig& config);

  /// The platform services, each already added with add_service (so owned by the engine and destroyed
  /// after the scenes). `input_stage` runs first in every frame, with the real frame time.
  struct Platform {
    Store* store = nullptr;
    Input* input = nullptr;
    App* app = nullptr;
    AudioListener* listener = nullptr;
    FrameStage* input_stage = nullptr;
  };
  /// Plugs the platform in; once, before the first frame. Every pointer must be set.
  void attach_platform(const Platform& platform);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The running engine, for the few static lookups game code makes (a type's single instance). Null
  /// when no engine runs.
  [[nodiscard]] static Engine* current() { return current_; }

  [[nodiscard]] Time& time() { return time_; }
  [[nodiscard]] Log& log() { return *log_; }
  [[nodiscard]] Trace& trace() { return trace_; }
  // The platform services (see attach_platform): the saved game, input, app services, the listener.
  [[nodiscard]] Store& store() { return *platform_.store; }
  [[nodiscard]] Input& input() { return *platform_.input; }
  [[nodiscard]] App& app() { return *platform_.app; }
  [[nodiscard]] AudioListener& audio_listener() { return *platform_.listener; }
  [[nodiscard]] RoutineScheduler& routines() { return routines_; }
  [[nodiscard]] SceneManager& scenes() { return scenes_; }
  [[nodiscard]] Random& random() { return random_; }
  [[nodiscard]] const EngineConfig& config() const { return config_; }
  [[nodiscard]] const FrameTimings& timings() const { return timings_; }

  /// The manual clock of a headless run (null with the steady clock).
  [[nodiscard]] ManualClock* manual_clock() { return manual_; }
  /// Runs one frame. With the manual clock, real time advances by `real_dt` (default: the config's frame_dt).
  void frame(double real_dt = -1.0);
  /// True once a quit has been carried out; the loop should stop.
  [[nodiscard]] bool finished() const { return finished_; }

  void set_physics_stage(FrameStage* stage) { physics_ = stage; }
  /// Stages polled every frame right after input, in the order added (the web layer, SDK stand-ins):
  /// what they deliver is seen by the same frame's hooks and routines. Remove a stage before it dies.
  void add_poll_stage(FrameStage* stage) { polls_.push_back(stage); }
  void remove_poll_stage(FrameStage* stage) { std::erase(polls_, stage); }
  void set_render_stage(FrameStage* stage) { render_ = stage; }
  /// The stages plugged in (null when none), e.g. for a measurement to wrap one.
  [[nodiscard]] FrameStage* physics_stage() const { return physics_; }
  [[nodiscard]] FrameStage* render_stage() const { return render_; }

  /// Hands the engine a module it owns from now on (a physics world, a renderer, an audio device), found
  /// again with service<T>(). Services are destroyed after the scenes, in reverse order of adding. Adding
  /// a second service of a type is a programmer's mistake.
  template <class T>
  T& add_service(std::unique_ptr<T> service) {
    T& ref = *service;
    KS_ASSERT(!services_.contains(std::type_index(typeid(T))), "a service of this type is already added");
    services_[std::type_index(typeid(T))] = &ref;
    owned_services_.push_back(std::shared_ptr<void>(std::move(service)));
    return ref;
  }
  /// The service of type T, or null when none was added.
  template <class T>
  [[nodiscard]] T* service() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }

  // --- objects ---
  /// Creates an object in the active scene (or in the scene being built during a build).
  SceneObject& create_object(std::string name, SceneObject* parent = nullptr);
  /// Builds objects with `build`, then activates them together, as a scene build would.
  SceneObject& instantiate(std::string name, SceneObject* parent,
                           const std::function<void(SceneObject&)>& build);
  /// Destroys the object (and its subtree) or component at the end of the frame.
  void destroy(SceneObject& object);
  void destroy(Component& component);

  // --- finds ---
  /// First active object with this name in the loaded scenes.
  [[nodiscard]] SceneObject* find_object(std::string_view name) const;
  /// First active object with this tag.
  [[nodiscard]] SceneObject* find_with_tag(std::string_view tag) const;
  [[nodiscard]] std::vector<SceneObject*> find_all_with_tag(std::string_view tag) const;
  /// The object at "Root/Child/..." from a root of a loaded scene, inactive ones included.
  [[nodiscard]] SceneObject* find_path(std::string_view path) const;
  /// Any component of type T in the loaded scenes, inactive objects included.
  template <class T>
  [[nodiscard]] T* find_any() const {
    T* found = nullptr;
    walk_loaded([&](SceneObject& o) {
      if (!found) found = o.get_component<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  [[nodiscard]] std::vector<T*> find_all() const {
    std::vector<T*> out;
    walk_loaded([&](SceneObject& o) {
      for (T* t : o.get_components<T>()) out.push_back(t);
      return true;
    });
    return out;
  }
  /// Walks every object of the loaded scenes depth first; `visit` returns false to stop.
  void walk_loaded(const std::function<bool(SceneObject&)>& visit) const;

  /// Runs every component's quit hook (once) and stops the loop at the end of this frame.
  void quit() { quit_requested_ = true; }

  // --- used by the object model ---
  void on_active_changed(SceneObject& object);
  void on_component_attached(Component& component);
  void on_enabled_changed(Component& component);
  void activate_scene(Scene& scene);
  void unload_scene(Scene& scene);
  /// The scene new objects go to.
  [[nodiscard]] Scene* build_target() const;
  void push_build_target(Scene* scene) { build_targets_.push_back(scene); }
  void pop_build_target() { build_targets_.pop_back(); }

 private:
  Engine(const EngineConfig& config, std::unique_ptr<Log> log);

  enum Hook : int { kUpdateList = 0, kFixedList = 1, kLateList = 2 };
  void refresh_activation(SceneObject& object);
  void go_live(Component& c);
  void go_dormant(Component& c, bool deactivating);
  void add_to_lists(Component& c);
  void remove_from_lists(Component& c);
  template <class Fn>
  void dispatch(int list, Fn&& fn);
  void run_starts();
  void destroy_now(SceneObject& object);
  void destroy_component_now(Component& component);
  void flush_destroys();
  void carry_out_quit();

  static inline Engine* current_ = nullptr;
  EngineConfig config_;
  std::unique_ptr<Log> log_;
  Time time_;
  std::unique_ptr<Clock> clock_;
  ManualClock* manual_ = nullptr;
  double last_clock_ = 0.0;
  Trace trace_;
  Platform platform_;
  Random random_;
  RoutineScheduler routines_;
  SceneManager scenes_;
  std::unordered_map<std::type_index, void*> services_;
  std::vector<std::shared_ptr<void>> owned_services_;
  FrameStage* physics_ = nullptr;
  FrameStage* render_ = nullptr;
  std::vector<FrameStage*> polls_;
  FrameTimings timings_;

  std::vector<Component*> lists_[3];
  bool list_holes_[3] = {false, false, false};
  // Queues, each with the buffer it is swapped into while being carried out, and the stacks of
  // refresh_activation: kept as members so a running frame allocates nothing.
  std::vector<Ref<Component>> start_queue_, starting_;
  std::vector<Ref<SceneObject>> destroy_objects_, destroying_objects_;
  std::vector<Ref<Component>> destroy_components_, destroying_components_;
  std::vector<Ref<Component>> activation_components_;
  std::vector<Ref<SceneObject>> activation_objects_;
  std::vector<Scene*> build_targets_;
  bool finished_ = false;
  bool quit_requested_ = false;
  bool quit_done_ = false;
};

}  // namespace ks
