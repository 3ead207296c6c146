#pragma once
// Scenes: registered by build index and name, each made by a builder. A builder is a coroutine that
// creates the scene's objects and may `co_yield` its progress (0..1) so an asynchronous load can spread the
// work over frames and report real progress. A load replaces the loaded scene at the end of the frame;
// objects marked to survive loads stay, and the scene-loaded event fires after the new scene's awake and
// enable hooks have run (its start hooks follow on the next frame).
#include <coroutine>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/event.h"

namespace ks {

class Engine;
class SceneObject;

class Scene {
 public:
  Scene(Engine& engine, std::string name, int build_index);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] int build_index() const { return build_index_; }
  /// Live scenes run; a scene being built is not live until it is activated.
  [[nodiscard]] bool live() const { return live_; }
  [[nodiscard]] Engine& engine() const { return engine_; }

  /// Creates an object in this scene, under `parent` (which must be in this scene) or at its root.
  SceneObject& create_object(std::string name, SceneObject* parent = nullptr);

  [[nodiscard]] std::size_t root_count() const { return roots_.size(); }
  [[nodiscard]] SceneObject& root(std::size_t index) const { return *roots_[index]; }
  /// The root object with this name, or null.
  [[nodiscard]] SceneObject* find_root(std::string_view name) const;

 private:
  friend class Engine;
  friend class SceneObject;
  friend class SceneManager;
  Engine& engine_;
  std::string name_;
  int build_index_;
  std::vector<std::unique_ptr<SceneObject>> roots_;
  bool live_ = false;
};

/// The coroutine a scene builder returns. `co_yield 0.5f;` reports half the work done.
class [[nodiscard]] SceneBuild {
 public:
  struct promise_type {
    float progress = 0.0f;
    SceneBuild get_return_object() {
      return SceneBuild(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    std::suspend_always yield_value(float p) noexcept {
      progress = p;
      return {};
    }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;
  SceneBuild() = default;
  explicit SceneBuild(Handle h) : h_(h) {}
  SceneBuild(SceneBuild&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  SceneBuild& operator=(SceneBuild&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~SceneBuild() {
    if (h_) h_.destroy();
  }
  /// Runs the next slice of the build; returns false once the build is complete.
  bool resume() {
    if (!h_ || h_.done()) return false;
    h_.resume();
    return !h_.done();
  }
  [[nodiscard]] bool done() const { return !h_ || h_.done(); }
  [[nodiscard]] float progress() const { return h_ ? h_.promise().progress : 1.0f; }

 private:
  Handle h_;
};

using SceneBuilder = std::function<SceneBuild(Scene&)>;

/// A load in progress, as the scene-loading components see it.
class AsyncLoad {
 public:
  /// 0..0.9 while building; holds at 0.9 while activation is held back; 1 once the scene is active.
  [[nodiscard]] float progress() const { return progress_; }
  [[nodiscard]] bool is_done() const { return done_; }
  /// While false, a finished build waits at 0.9 instead of replacing the current scene.
  bool allow_activation = true;

 private:
  friend class SceneManager;
  float progress_ = 0.0f;
  bool done_ = false;
};

class SceneManager {
 public:
  explicit SceneManager(Engine& engine);
  ~SceneManager();

  void register_scene(int build_index, std::string name, SceneBuilder builder);
  [[nodiscard]] int scene_count_in_build() const { return static_cast<int>(registry_.size()); }
  [[nodiscard]] bool has_scene(int build_index) const;
  [[nodiscard]] bool has_scene(std::string_view name) const;

  /// Replaces the loaded scene at the end of this frame. Unknown scenes are logged and ignored.
  void load(int build_index);
  void load(std::string_view name);
  /// Starts building the scene over the coming frames; null (and a log line) for an unknown scene.
  std::shared_ptr<AsyncLoad> load_async(int build_index);
  std::shared_ptr<AsyncLoad> load_async(std::string_view name);

  /// Builds and activates a scene at once, outside the frame (start-up and tests).
  void load_now(int build_index);

  [[nodiscard]] Scene* active() const { return active_.get(); }
  [[nodiscard]] int active_build_index() const { return active_ ? active_->build_index() : -1; }
  /// The scene that holds objects surviving loads. Always live.
  [[nodiscard]] Scene& survivors() const { return *survivors_; }
  /// The live scenes, held in place (no list is built): the active one (if any), then the survivors.
  struct Loaded {
    Scene* scenes[2] = {nullptr, nullptr};
    std::size_t count = 0;
    [[nodiscard]] Scene* const* begin() const { return scenes; }
    [[nodiscard]] Scene* const* end() const { return scenes + count; }
    [[nodiscard]] std::size_t size() const { return count; }
  };
  [[nodiscard]] Loaded loaded() const;

  /// Fires after a scene has been activated.
  Event<Scene&> scene_loaded;

  // --- frame stage, called by the engine at the end of each frame ---
  void process_loads();
  /// Frees every scene and pending load (the engine's teardown, after their hooks ran).
  void clear();

 private:
  struct Entry {
    int build_index;
    std::string name;
    SceneBuilder builder;
  };
  struct Pending {
    const Entry* entry;
    std::unique_ptr<Scene> scene;
    SceneBuild build;
    std::shared_ptr<AsyncLoad> op;  // null for a plain load
    bool started = false;
  };
  const Entry* find(int build_index) const;
  const Entry* find(std::string_view name) const;
  std::shared_ptr<AsyncLoad> queue(const Entry* entry, bool async);
  void activate(Pending& pending);

  Engine& engine_;
  std::vector<Entry> registry_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> survivors_;
  std::vector<Pending> pending_;
};

}  // namespace ks
