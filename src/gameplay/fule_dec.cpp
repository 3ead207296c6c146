/*
 * Lowers the bar each frame in proportion to game time while the bike moves; at zero it silences
 * the sound, stops game time and fails the run through a function pointer. The run manager
 * supplies both pointers, so the gauge idles until they are set.
 */
#include "src/gameplay/fule_dec.h"

#include "engine/core/single_instance.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/image.h"
#include "src/gameplay/save_keys.h"
#include "vehicle/bike_controller.h"

FuleDec* FuleDec::Instance() { return ks::SingleInstance<FuleDec>::get(); }

float FuleDec::fill() const { return Health_bar ? Health_bar->fill_amount() : 0.0f; }

void FuleDec::on_start() {
  engine().time().set_time_scale(1.0f);
  ks::SingleInstance<FuleDec>::claim(*this, ks::InstancePolicy::ReplaceWithNew);
  fails_ = ks::get(engine().store(), keys::Fails);
  find_bike();
}

void FuleDec::find_bike() {
  // The roster's other bikes sit switched off in the scene; only the ridden one is active.
  ks::BikeController* found = nullptr;
  // The callback returns false to end the walk at the first active object with an enabled
  // controller; if there is none, the reference is left empty and the next running update searches
  // again.
  engine().walk_loaded([&found](ks::SceneObject& o) {
    if (!o.active_in_hierarchy()) return true;
    if (auto* c = o.get_component<ks::BikeController>(); c && c->enabled()) found = c;
    return found == nullptr;
  });
  bikeScript = found;
}

void FuleDec::on_update() {
  if (!run_in_progress || !run_in_progress() || !Health_bar) return;
  if (!bikeScript || !bikeScript->object().active_in_hierarchy()) find_bike();
  if (bikeScript && bikeScript->current_speed() > kRestSpeed) {
    const float rate = fails_ >= 3 ? kEasyDrain : kDrain;
    Health_bar->set_fill_amount(Health_bar->fill_amount() - rate * engine().time().delta_time());
  }
  if (Health_bar->fill_amount() <= 0.0f) {
    // The main camera's listener goes off: nothing is heard any more.
    engine().audio_listener().set_volume(0.0f);
    engine().time().set_time_scale(0.0f);
    // The run manager clears its running flag in this call, so the next update stops at the first
    // guard.
    if (fail_run) fail_run();
  }
}
