#pragma once
// Components: the behaviour on scene objects. The engine calls their hooks at fixed moments of the frame:
//
//   awake        once, when the object is first active in the hierarchy (even if the component is disabled)
//   enable       each time the component becomes enabled on an active object
//   start        once, before the component's first frame hook, if it is enabled by then
//   fixed_update each physics step (0.02 s of game time)
//   update       each frame
//   late_update  each frame, after routines
//   trigger/collision enter and exit, pointer click, will_render: from physics, the event system, cameras
//   disable      when the component or its object stops being active
//   destroy      once, at the end of the frame in which it was destroyed (after disable)
//   application_quit, once, when the game quits
//
// A component whose class does not override update/fixed_update/late_update costs nothing per frame.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace ks {

class Engine;
class SceneObject;
class Collider;
struct Collision;
class Camera;

/// Declares the type name a component reports in dumps and finds. Put it in the public section.
#define KS_COMPONENT(Type)                             \
  static constexpr std::string_view kTypeName = #Type; \
  std::string_view type_name() const override { return kTypeName; }

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  [[nodiscard]] virtual std::string_view type_name() const = 0;

  [[nodiscard]] SceneObject& object() const { return *object_; }
  [[nodiscard]] Engine& engine() const;

  [[nodiscard]] bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  /// Enabled and on an object that is active in the hierarchy.
  [[nodiscard]] bool is_active_and_enabled() const { return live_; }

  /// Runs `routine` on this component, at once up to its first wait. It stops with this component's object
  /// leaving the active hierarchy or this component being destroyed.
  RoutineHandle start_routine(Routine routine);
  RoutineHandle start_routine(std::string name, Routine routine);
  void stop_routine(std::string_view name);
  void stop_routine(RoutineHandle handle);
  void stop_all_routines();
  /// Calls `fn` after `delay` seconds of game time (a delayed call by name).
  void invoke(std::string name, float delay, std::function<void()> fn);
  void cancel_invoke(std::string_view name);
  [[nodiscard]] bool is_invoking(std::string_view name) const;

  /// Adds what a dump should show of this component (texts, values, interactable flags).
  virtual void describe(nlohmann::json& out) const;

 protected:
  virtual void on_awake() {}
  virtual void on_enable() {}
  virtual void on_start() {}
  virtual void on_update() { unused_ |= kUpdate; }
  virtual void on_fixed_update() { unused_ |= kFixedUpdate; }
  virtual void on_late_update() { unused_ |= kLateUpdate; }
  virtual void on_trigger_enter(Collider& /*other*/) {}
  virtual void on_trigger_exit(Collider& /*other*/) {}
  virtual void on_collision_enter(const Collision& /*collision*/) {}
  virtual void on_collision_exit(const Collision& /*collision*/) {}
  virtual void on_pointer_click() {}
  virtual void on_will_render(Camera& /*camera*/) {}
  virtual void on_disable() {}
  virtual void on_destroy() {}
  virtual void on_application_quit() {}

 private:
  friend class Engine;
  friend class SceneObject;
  friend class RoutineScheduler;
  friend struct HookCaller;

  static constexpr std::uint8_t kUpdate = 1, kFixedUpdate = 2, kLateUpdate = 4;

  SceneObject* object_ = nullptr;
  std::uint32_t list_index_[3] = {UINT32_MAX, UINT32_MAX, UINT32_MAX};
  std::uint32_t routine_count_ = 0;
  std::uint8_t unused_ = 0;
  bool enabled_ = true;
  bool live_ = false;  // between on_enable and on_disable
  bool awoken_ = false;
  bool started_ = false;
  bool start_queued_ = false;
  bool destroyed_ = false;
};

/// How engine modules (physics, the event system, cameras) call the hooks they own.
struct HookCaller {
  static void trigger_enter(Component& c, Collider& other) { c.on_trigger_enter(other); }
  static void trigger_exit(Component& c, Collider& other) { c.on_trigger_exit(other); }
  static void collision_enter(Component& c, const Collision& col) { c.on_collision_enter(col); }
  static void collision_exit(Component& c, const Collision& col) { c.on_collision_exit(col); }
  static void pointer_click(Component& c) { c.on_pointer_click(); }
  static void will_render(Component& c, Camera& cam) { c.on_will_render(cam); }
};

}  // namespace ks
