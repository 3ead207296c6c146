/*
 * Sorts what the rider's body touches by tag into finish, opponent contact or crash. The outcome
 * lives in static flags, partly on Motorcycle_Controller, and a set crash flag blocks both a later
 * finish and a second crash.
 */
#include "src/gameplay/body_trigger.h"

#include <fmt/format.h>

#include "engine/core/scene_object.h"
#include "engine/core/statics.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/runtime/runtime.h"
#include "src/gameplay/motorcycle_controller.h"

KS_STATIC_RESET({ BodyTrigger::finish = false; });

void BodyTrigger::on_start() {
  // The flag is static and outlasts this object, so each start clears the previous run's result.
  finish = false;
  ks::SceneObject* parent = object().parent();
  auto* own = object().get_component<ks::Collider>();
  auto* theirs = parent ? parent->get_component<ks::Collider>() : nullptr;
  // Keeps the body and its parent from colliding with each other.
  if (own && theirs) ks::PhysicsWorld::of(engine()).ignore_collision(*own, *theirs);
}

void BodyTrigger::on_trigger_enter(ks::Collider& other) {
  const std::string& tag = other.object().tag();
  // After a crash, a "Finish" contact falls through to the last test, which the crash flag also
  // fails, so nothing happens.
  if (tag == "Finish" && !Motorcycle_Controller::crash) {
    finish = true;
    Motorcycle_Controller::isControllable = false;
    StopBike();
    return;
  }
  // Returns before the crash test, so touching an opponent never counts as a crash here.
  if (tag == "Oppo") {
    if (OppoBikesBody)
      Motorcycle_Controller::freeze_rotation(Motorcycle_Controller::rear_wheel_of(*OppoBikesBody), true);
    engine().log().info("Commmpppp");
    return;
  }
  if (tag != "Checkpoint" && tag != "Coin" && !Motorcycle_Controller::crash) {
    Motorcycle_Controller::crash = true;
    object().set_active(false);
  }
}

void BodyTrigger::StopBike() {
  ks::SceneObject* player = engine().find_with_tag("Player");
  if (!player) return;
  // The controller is looked up on the topmost ancestor, since the tagged object may sit deeper in
  // the hierarchy.
  ks::SceneObject* root = player;
  while (root->parent()) root = root->parent();
  engine().log().info(fmt::format("Stopping {}", root->name()));
  if (auto* rig = root->get_component<Motorcycle_Controller>()) {
    Motorcycle_Controller::freeze_rotation(rig->rearWheel.get(), true);
    Motorcycle_Controller::freeze_rotation(rig->frontWheel.get(), true);
  }
}
