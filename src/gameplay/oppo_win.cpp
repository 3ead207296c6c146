/*
 * Reacts to the opponent's arrival by taking control from every rig and locking rear wheels,
 * unless BodyTrigger::finish is already set.
 */
#include "src/gameplay/oppo_win.h"

#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/runtime/runtime.h"
#include "src/gameplay/body_trigger.h"
#include "src/gameplay/motorcycle_controller.h"

void OppoWin::on_trigger_enter(ks::Collider& other) {
  if (other.object().tag() != "Oppo" || BodyTrigger::finish) return;
  // While this is true, a rig's on_fixed_update rewrites its rear wheel lock from brake, which
  // would undo the freezes below.
  Motorcycle_Controller::isControllable = false;
  Motorcycle_Controller::freeze_rotation(Motorcycle_Controller::rear_wheel_of(object()), true);
  if (LevelFail) LevelFail->set_active(true);
  for (const auto& part : PlayerBikesBody)
    if (part) Motorcycle_Controller::freeze_rotation(Motorcycle_Controller::rear_wheel_of(*part), true);
  for (const auto& trigger : CompTrigger)
    if (trigger) trigger->set_active(false);
  engine().log().info("faillllllllll");
}
