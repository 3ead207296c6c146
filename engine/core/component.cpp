/*
 * Turns a component's own calls into requests to its engine, reached through the owning object:
 * enable switches go to the lifecycle code, while routines and delayed calls go to one scheduler
 * that is told which component asks.
 */
#include "engine/core/component.h"

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

namespace ks {

Engine& Component::engine() const { return object_->engine(); }

void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Set before the engine is told, since on_enabled_changed reads this flag to choose between
  // go_live and go_dormant.
  enabled_ = enabled;
  engine().on_enabled_changed(*this);
}

RoutineHandle Component::start_routine(Routine routine) { return start_routine({}, std::move(routine)); }

RoutineHandle Component::start_routine(std::string name, Routine routine) {
  // Like a finger on a switched-off screen: an inactive host cannot run routines.
  if (!object_) return {};
  // The component's own enabled flag is not tested, so a disabled component on an active object
  // can still start routines.
  if (!object_->active_in_hierarchy() || destroyed_) {
    engine().log().error("Cannot start routine \"" + name + "\" on inactive object " + object_->path());
    return {};
  }
  return engine().routines().start(*this, std::move(name), std::move(routine));
}

void Component::stop_routine(std::string_view name) { engine().routines().stop(*this, name); }
void Component::stop_routine(RoutineHandle handle) { engine().routines().stop(handle); }
void Component::stop_all_routines() { engine().routines().stop_all(*this); }

void Component::invoke(std::string name, float delay, std::function<void()> fn) {
  engine().routines().invoke(*this, std::move(name), delay, std::move(fn));
}
// Same call as stop_routine by name, so delayed calls and named routines of one component share
// their names.
void Component::cancel_invoke(std::string_view name) { engine().routines().stop(*this, name); }
bool Component::is_invoking(std::string_view name) const {
  return engine().routines().is_running(*this, name);
}

void Component::describe(nlohmann::json& /*out*/) const {}

}  // namespace ks
