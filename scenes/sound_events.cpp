#include "scenes/sound_events.h"

#include "engine/core/scene_object.h"
#include "engine/physics/rigidbody.h"
#include "engine/runtime/runtime.h"
#include "src/gameplay/game_manager2.h"
#include "vehicle/bike_controller.h"

void WhenShown::on_enable() { shown.invoke(); }

void TyreLanding::on_fixed_update() {
  const ks::BikeController* controller = bike.get();
  const auto* body = controller ? controller->object().get_component<ks::Rigidbody>() : nullptr;
  // A held bike is not in the air, whatever its wheels see: the count-down holds it above the road.
  if (!body || body->is_kinematic() || !controller->on || !GameManager2::levelRunning) {
    air_time_ = 0.0f;
    return;
  }
  if (!controller->grounded()) {
    air_time_ += engine().time().fixed_delta_time();
    return;
  }
  if (air_time_ >= kMinAirTime) landed.invoke();
  air_time_ = 0.0f;
}
