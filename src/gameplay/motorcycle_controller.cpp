/*
 * Splits the bike's work between two clocks. Each frame, on_update turns input into flags, moves
 * the rider's lean target, tracks flips and engine pitch, then handles crash, restart and respawn.
 * Each physics step, on_fixed_update turns the same flags into torque, wheel locks and hops, and
 * ends by probing the ground, so its drive and hop code works with the previous step's onGround.
 * The static crash flag is a request: on_update carries it out once, after which crashed is set
 * and isControllable is off, and both input and drive stop.
 */
#include "src/gameplay/motorcycle_controller.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/audio/audio_source.h"
#include "engine/core/scene_object.h"
#include "engine/core/single_instance.h"
#include "engine/core/statics.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/configurable_joint.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "engine/runtime/runtime.h"
#include "src/gameplay/camera_follow_2d.h"
#include "vehicle/follow_camera.h"

KS_STATIC_RESET({
  Motorcycle_Controller::crash = false;
  Motorcycle_Controller::crashed = false;
  Motorcycle_Controller::isControllable = true;
  Motorcycle_Controller::score = 0;
});

namespace {

constexpr int kGameplayScene = 2;
constexpr int kMenuScene = 1;
constexpr float kMinPitch = 0.5f;
constexpr float kMaxPitch = 1.8f;
constexpr float kProbeLength = 0.4f;

ks::SceneObject& root_of(ks::SceneObject& o) {
  ks::SceneObject* at = &o;
  while (at->parent()) at = at->parent();
  return *at;
}

ks::SceneObject* main_camera(ks::Engine& engine) { return engine.find_with_tag("MainCamera"); }

// Pairs just one collider from each body's own object; colliders on child objects are not covered.
// A missing body or collider leaves the pair as it was.
void set_ignore(ks::Engine& engine, ks::Rigidbody* a, ks::Rigidbody* b) {
  if (!a || !b) return;
  auto* ca = a->object().get_component<ks::Collider>();
  auto* cb = b->object().get_component<ks::Collider>();
  if (ca && cb) ks::PhysicsWorld::of(engine).ignore_collision(*ca, *cb);
}

}  // namespace

Motorcycle_Controller* Motorcycle_Controller::Instance() {
  return ks::SingleInstance<Motorcycle_Controller>::get();
}

// A controller on the root decides the answer even when its rearWheel is empty: the result is then
// null, with no search by name. That search looks at the root's direct children only.
ks::Rigidbody* Motorcycle_Controller::rear_wheel_of(ks::SceneObject& part) {
  ks::SceneObject& root = root_of(part);
  if (auto* rig = root.get_component<Motorcycle_Controller>()) return rig->rearWheel.get();
  for (std::size_t i = 0; i < root.child_count(); ++i) {
    ks::SceneObject& c = root.child(i);
    if (c.name() == "RearWheel") return c.get_component<ks::Rigidbody>();
  }
  return nullptr;
}

// Clears the Z bit first and then sets it only when frozen, so the wheel's other constraints
// survive both calls.
void Motorcycle_Controller::freeze_rotation(ks::Rigidbody* wheel, bool frozen) {
  if (!wheel) return;
  const auto flags = static_cast<std::uint8_t>(wheel->constraints() & ~ks::kFreezeRotationZ);
  wheel->set_constraints(frozen ? static_cast<std::uint8_t>(flags | ks::kFreezeRotationZ) : flags);
}

void Motorcycle_Controller::on_awake() {
  ks::SingleInstance<Motorcycle_Controller>::claim(*this, ks::InstancePolicy::ReplaceWithNew);
}

void Motorcycle_Controller::follow(ks::SceneObject* target) {
  ks::SceneObject* cam = main_camera(engine());
  if (!cam || !target) return;
  if (is2D) {
    if (auto* f = cam->get_component<CameraFollow2D>()) f->target = target;
  } else if (auto* f = cam->get_component<ks::FollowCamera>()) {
    f->target = target;
  }
}

void Motorcycle_Controller::on_start() {
  // These flags outlive a rig, so a rig started after a crash must clear them or it would begin
  // without control. The score is left alone here.
  crash = false;
  crashed = false;
  isControllable = true;

  const int scene = engine().scenes().active_build_index();
  if (body && (is2D || scene == kGameplayScene)) follow(&body->object());

  set_ignore(engine(), frontWheel.get(), body.get());
  set_ignore(engine(), rearWheel.get(), body.get());
  auto& world = ks::PhysicsWorld::of(engine());
  // Layer rules belong to the physics world, not the rig. This closes again the bike and rider
  // pair that carry_out_crash opens.
  world.set_layer_collision(kMotorcycleLayer, kRagdollLayer, false);
  world.set_layer_collision(kMotorcycleLayer, kMotorcycleLayer, false);

  if (scene == kGameplayScene && body) audioSource = body->object().get_component<ks::AudioSource>();

  // The spin limit is in radians per second, as the wheel's own setting is.
  if (frontWheel) frontWheel->set_max_angular_velocity(speed);
  if (rearWheel) rearWheel->set_max_angular_velocity(speed);
}

bool Motorcycle_Controller::finger_zero_first(std::size_t at_least) const {
  // Only a finger that lands now: a thumb still on a touch pad from the ride must not restart or respawn
  // the rig the instant it crashes, before the fall is seen.
  const auto& touches = engine().input().touches();
  return touches.size() >= at_least && touches.front().finger_id == 0 &&
         touches.front().phase == ks::TouchPhase::Began;
}

void Motorcycle_Controller::read_input() {
  const ks::Input& in = engine().input();
  if (!forMobile) {
    const float h = in.axis("Horizontal");
    const float v = in.axis("Vertical");
    leftORright = h != 0.0f;
    right = h > 0.0f;
    left = h < 0.0f;
    // The pad's triggers and sticks reach "Vertical" too; X and B are the old pads' gas and brake.
    accelerate = v > 0.0f || in.gamepad_button(2);
    brake = v < 0.0f || in.gamepad_button(1);
    // Holding Fire1 sets jump again every frame. jumpDuration runs down in on_fixed_update only
    // while jump is set, from 2 to 0 in about 100 steps of 0.02 s. At exactly 0, with Fire1
    // released, it is refilled and jump is cleared.
    if (in.axis("Fire1") > 0.0f) {
      jump = true;
    } else if (jumpDuration == 0.0f) {
      jumpDuration = 2.0f;
      jump = false;
    }
    return;
  }
  // On mobile the drive and lean flags start from false every frame, and tilt can set only the
  // lean ones. A tilt of 0.05 does nothing; 0.1 leans left.
  accelerate = brake = left = right = leftORright = false;
  const ks::App& app = engine().app();
  const bool landscape = app.screen_width() >= app.screen_height();
  if (usingAccelerometer && landscape) {
    const float tilt = in.acceleration().x;
    if (tilt > 0.07f) left = true;
    if (tilt < -0.07f) right = true;
    leftORright = left || right;
  }
}

void Motorcycle_Controller::on_update() {
  const float dt = engine().time().delta_time();
  if (isControllable) {
    read_input();

    if (body) {
      // fmod keeps the sign, so -30 becomes 330 after the correction. A flip is armed between 210
      // and 220 degrees and completes once the bike is within 40 degrees below or 30 above
      // upright; flipDone marks just that frame.
      float z = std::fmod(body->object().transform().euler_angles().z, 360.0f);
      if (z < 0.0f) z += 360.0f;
      flipDone = false;
      if (z > 210.0f && z < 220.0f) flip = true;
      if ((z > 320.0f || z < 30.0f) && flip) {
        flipDone = true;
        flip = false;
      }
    }

    if (leftORright && hips) {
      const glm::vec3 goal = left ? leanBackwardTargetPosition : leanForwardTargetPosition;
      // Covers a share of the remaining distance: leanSpeed 2 at 0.02 s moves 4% of the way. The
      // clamp stops a long frame from overshooting the goal.
      const float t = std::clamp(leanSpeed * dt, 0.0f, 1.0f);
      hips->set_target_position(glm::mix(hips->target_position(), goal, t));
    }

    if (accelerate && rearWheel) {
      const glm::vec3 w = rearWheel->angular_velocity();
      // Grows with the square of the wheel's spin. At 30 rad/s, speed 60 and 0.02 s: 900 / 60 * 2
      // * 0.02 = 0.6, so pitch is 1.6. speed must not be 0.
      pitch = 1.0f + (glm::dot(w, w) / speed) * 2.0f * dt;
    } else {
      pitch -= 2.0f * dt;
    }
    pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
  }

  if (crash && !crashed) carry_out_crash();

  // Runs with or without control, so after a crash the engine sound sinks to kMinPitch, from 1.8
  // in about 0.65 s.
  pitch = std::clamp(pitch - 2.0f * dt, kMinPitch, kMaxPitch);
  if (engine().scenes().active_build_index() == kGameplayScene && audioSource) audioSource->set_pitch(pitch);

  const ks::Input& in = engine().input();
  if ((in.key_down(ks::Key::R) || finger_zero_first(2)) && crashed) {
    score = 0;
    engine().scenes().load("scene2");
  }
  if (respawn.available && respawn.available() && (in.key_down(ks::Key::C) || finger_zero_first(1)) &&
      crashed) {
    // The respawn comes before this rig is destroyed; on_awake's ReplaceWithNew policy lets a
    // newer rig claim the instance while the old one still exists.
    respawn.at_last_point(engine());
    engine().destroy(object());
  }
}

void Motorcycle_Controller::carry_out_crash() {
  // Must come before the joints are destroyed, since the camera target is read through leftHand.
  if (engine().scenes().active_build_index() == kMenuScene && leftHand) follow(&leftHand->object());
  // The rider lets go: hands, feet and hips leave the bike and the body falls as a ragdoll.
  for (ks::Component* joint :
       {static_cast<ks::Component*>(leftHand.get()), static_cast<ks::Component*>(rightHand.get()),
        static_cast<ks::Component*>(leftFoot.get()), static_cast<ks::Component*>(rightFoot.get()),
        static_cast<ks::Component*>(hips.get())})
    if (joint) engine().destroy(*joint);
  ks::PhysicsWorld::of(engine()).set_layer_collision(kMotorcycleLayer, kRagdollLayer, true);
  // A 2D rig keeps its constraints; any other loses all of them, including a brake lock on the
  // rear wheel.
  if (!is2D) {
    for (ks::Rigidbody* part :
         {body.get(), frontFork.get(), rearFork.get(), frontWheel.get(), rearWheel.get()})
      if (part) part->set_constraints(ks::kFreezeNone);
  }
  crashed = true;
  isControllable = false;
}

void Motorcycle_Controller::on_fixed_update() {
  if (!isControllable) {
    if (dirt) dirt->stop();
    return;
  }
  const float dt = engine().time().fixed_delta_time();

  if (accelerate && rearWheel) {
    freeze_rotation(rearWheel.get(), false);
    // Scaling by the step keeps the drive per second equal at any step length. With the defaults
    // and 0.02 s, each step adds -60 * 60 * 0.02 = -72.
    rearWheel->add_torque({0.0f, 0.0f, -speed * acceleration * dt}, ks::ForceMode::Impulse);
    if (onGround && dirt) {
      dirt->object().transform().set_position(rearWheel->position());
      if (!dirt->is_playing()) dirt->play();
    }
  } else if (dirt) {
    dirt->stop();
  }

  // Comes after the drive block, so brake wins when both are held, and releasing it unlocks the
  // wheel on the next step.
  if (rearWheel) freeze_rotation(rearWheel.get(), brake);

  if (body) {
    if (left) {
      if (inAir)
        body->add_torque({0.0f, 0.0f, 33.0f});
      else
        body->add_torque({0.0f, 0.0f, 0.68f}, ks::ForceMode::Impulse);
    } else if (right) {
      if (inAir)
        body->add_torque({0.0f, 0.0f, -50.0f});
      else
        body->add_torque({0.0f, 0.0f, -0.68f}, ks::ForceMode::Impulse);
    }
  }

  if (jump && body) {
    if (onGround) {
      engine().log().info("Jump");
      body->add_force(7.0f * body->object().transform().up(), ks::ForceMode::Impulse);
    }
    // Stops at 0, so the input's reset (which waits for exactly 0) can run.
    if (jumpDuration > 0.0f) jumpDuration = std::max(0.0f, jumpDuration - dt);
  }

  // The ray follows the bike's own down, not the world's, so an overturned bike probes away from
  // the ground. A hit on something not tagged "Ground" clears both onGround and inAir: no hop is
  // possible there. A "Ground" hit also ends the current jump request.
  if (rearWheel && body) {
    const glm::vec3 down = -body->object().transform().up();
    // The rig's own parts and rider are not ground.
    constexpr std::uint32_t mask = ks::kAllLayers & ~(1u << kMotorcycleLayer) & ~(1u << kRagdollLayer);
    hit = ks::PhysicsWorld::of(engine()).raycast(rearWheel->position(), down, kProbeLength, mask);
    if (!hit) {
      onGround = false;
      inAir = true;
    } else if (hit->collider && hit->collider->object().tag() == "Ground") {
      jump = false;
      onGround = true;
    } else {
      onGround = false;
      inAir = false;
    }
  }
}
