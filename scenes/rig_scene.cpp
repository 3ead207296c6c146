/*
 * Builds a side-on motorcycle race: the bike with its jointed rider, the track, the rival and the
 * race's screens. Play happens in the x-y plane, and z only tells the lanes apart. One list of
 * corners shapes both the ground boxes and ground_height, which sets gates and the player's start
 * on them. The scene is built as a coroutine in order of need: panels before the rival that opens
 * one, the rival before the rigs that refer to it. The rig builder also goes to the checkpoints as
 * templates, so RaceStatus looks up the live rig on every update.
 */
#include "scenes/rig_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/audio/audio_source.h"
#include "engine/audio/sound_bank.h"
#include "engine/core/scene_object.h"
#include "engine/input/touch_controls.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/configurable_joint.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/runtime/runtime.h"
#include "engine/store/store_key.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/panel_tween.h"
#include "engine/ui/text.h"
#include "scenes/classic_kit.h"
#include "scenes/ui_kit.h"
#include "src/gameplay/body_trigger.h"
#include "src/gameplay/camera_follow_2d.h"
#include "src/gameplay/checkpoint.h"
#include "src/gameplay/motorcycle_controller.h"
#include "src/gameplay/oppo_win.h"
#include "src/gameplay/save_keys.h"
#include "src/ui/skybox_manager.h"

namespace rig_scene {
namespace {

using MC = Motorcycle_Controller;
// Leaves a body three freedoms: moving along x and y, and turning about z. Without it, contacts
// could tip the bike sideways out of its lane.
constexpr std::uint8_t kPlanar = ks::kFreezePositionZ | ks::kFreezeRotationX | ks::kFreezeRotationY;
// Also the height of the wheels' middles in the rig, so the tyres just touch y = 0 of the root.
constexpr float kWheelRadius = 0.34f;
constexpr float kAxleX = 0.7f;  // either axle from the middle of the bike

// The track's profile: (x, height) corners, ridden left to right. Slopes stay gentle enough for the
// opponent, who never leans.
constexpr std::array<glm::vec2, 18> kProfile{{{-40.0f, 0.0f},
                                              {40.0f, 0.0f},
                                              {52.0f, 1.6f},
                                              {62.0f, 1.6f},
                                              {74.0f, 0.0f},
                                              {112.0f, 0.0f},
                                              {120.0f, 1.0f},
                                              {128.0f, 0.0f},
                                              {140.0f, 0.0f},
                                              {152.0f, 2.2f},
                                              {160.0f, 2.2f},
                                              {172.0f, 0.4f},
                                              {205.0f, 0.4f},
                                              {215.0f, 1.3f},
                                              {223.0f, 1.3f},
                                              {233.0f, 0.0f},
                                              {300.0f, 0.0f},
                                              {340.0f, 0.0f}}};

// Makes a new material on each call, so recolouring one rig cannot tint another.
std::shared_ptr<ks::Material> paint(std::string name, glm::vec4 colour, float specular = 0.3f) {
  auto m = std::make_shared<ks::Material>(std::move(name), ks::ShaderKind::Lit);
  m->color = colour;
  m->set_float("_Specular", specular);
  return m;
}

ks::SceneObject& child(ks::SceneObject& parent, std::string name, glm::vec3 at) {
  ks::SceneObject& o = ks::child(parent, std::move(name));
  o.transform().local_position = at;
  return o;
}

// Call it before look(), which copies the object's layer to the drawn child.
ks::Rigidbody& body_on(ks::SceneObject& o, float mass, int layer) {
  o.set_layer(layer);
  auto& rb = o.add_component<ks::Rigidbody>();
  rb.set_mass(mass);
  rb.set_constraints(kPlanar);
  rb.set_angular_drag(0.05f);
  return rb;
}

// The mesh goes on a child of its own, so it can be offset or turned without moving the body or
// its collider. One object may get several.
void look(ks::SceneObject& o, std::shared_ptr<ks::Mesh> mesh, std::shared_ptr<ks::Material> material,
          glm::vec3 at = glm::vec3(0.0f), glm::vec3 euler = glm::vec3(0.0f)) {
  ks::SceneObject& v = child(o, "Look", at);
  v.set_layer(o.layer());
  v.transform().set_local_euler_angles(euler);
  v.add_component<ks::MeshRenderer>(std::move(mesh), std::move(material));
}

// A box body between two points of the bike's plane (a limb or a fork), its local Y along a -> b.
ks::SceneObject& segment(ks::SceneObject& parent, std::string name, glm::vec2 a, glm::vec2 b, float z) {
  const glm::vec2 d = b - a;
  ks::SceneObject& o = child(parent, std::move(name), glm::vec3((a + b) * 0.5f, z));
  // atan2 measures from the x axis, while the length of a limb runs along local Y, hence the 90
  // degrees taken off. A segment going straight up gives 90 - 90 = 0 and stays unturned; one going
  // along +x gives -90.
  o.transform().set_local_euler_angles({0.0f, 0.0f, glm::degrees(std::atan2(d.y, d.x)) - 90.0f});
  return o;
}

// Joins `on` to `to` with a pin along z. The anchor comes in world space and is stored in the
// frame of `on`, so `on` must already have its built position and angle.
ks::HingeJoint& hinge(ks::SceneObject& on, ks::Rigidbody& to, glm::vec3 world_anchor, float min_deg,
                      float max_deg) {
  auto& j = on.add_component<ks::HingeJoint>();
  j.set_connected_body(&to);
  j.set_anchor(on.transform().inverse_transform_point(world_anchor));
  j.set_axis({0.0f, 0.0f, 1.0f});
  // Equal limits mean no limits at all, not a locked joint: callers pass 0, 0 for wheels, grips
  // and pegs, which turn freely.
  if (min_deg < max_deg) {
    j.set_use_limits(true);
    j.set_limits({min_deg, max_deg});
  }
  return j;
}

// Borrowed pointers to a limb just built, so the next joint can be hung on it without looking up
// its body.
struct Limb {
  ks::SceneObject* object;
  ks::Rigidbody* body;
};

// A rider's limb: a capsule from a to b in the bike's plane at depth z.
Limb limb(ks::SceneObject& parent, std::string name, glm::vec2 a, glm::vec2 b, float z, float radius,
          float mass, const std::shared_ptr<ks::Material>& material) {
  ks::SceneObject& o = segment(parent, std::move(name), a, b, z);
  // A radius is added at each end so the round caps are centred on a and b, where the hinges go.
  // The upper arm runs 0.339 from shoulder to elbow and, with radius 0.06, becomes 0.459 long.
  const float length = glm::length(b - a) + 2.0f * radius;
  ks::Rigidbody& rb = body_on(o, mass, MC::kRagdollLayer);
  auto& c = o.add_component<ks::CapsuleCollider>();
  c.set_radius(radius);
  c.set_height(length);
  look(o, ks::Mesh::capsule(radius, length), material);
  return {&o, &rb};
}

}  // namespace

// The span views a constant array, so it stays valid for the whole run.
std::span<const glm::vec2> track_corners() { return kProfile; }

// Finds the first stretch whose right end is not left of x and interpolates along it, so the
// corners must stay sorted by x. For x = 46, between (40, 0) and (52, 1.6), t is 0.5 and the
// height 0.8.
float ground_height(float x) {
  const std::span<const glm::vec2> corners = rig_scene::track_corners();
  for (std::size_t i = 1; i < corners.size(); ++i) {
    const glm::vec2 a = corners[i - 1], b = corners[i];
    if (x <= b.x) {
      // The clamp matters left of the first corner, where t would be negative: the ground simply
      // stays at that corner's height.
      const float t = std::clamp((x - a.x) / (b.x - a.x), 0.0f, 1.0f);
      return a.y + (b.y - a.y) * t;
    }
  }
  // Past the last corner the ground keeps the last height.
  return kProfile.back().y;
}

// Lays out the whole rig in the frame of `root`, with the tyres' lowest points at y = 0, so root
// belongs on the ground. Each body is made before the joints that connect to it.
void build_motorcycle_rig(ks::SceneObject& root, int bike, ks::Ref<ks::SceneObject> opponent) {
  static const std::array<glm::vec4, 3> kPaints{
      {{0.1f, 0.35f, 0.9f, 1.0f}, {0.85f, 0.12f, 0.1f, 1.0f}, {0.95f, 0.7f, 0.05f, 1.0f}}};
  // The bike number chooses only the colour of frame and helmet; mass, shape and joints are the
  // same for all. A number outside 0 to 2 takes the first colour.
  const glm::vec4 colour = kPaints[static_cast<std::size_t>(bike >= 0 && bike < 3 ? bike : 0)];
  auto frame_paint = paint("Body (Instance)", colour, 0.6f);
  auto metal = paint("Chrome (Instance)", {0.75f, 0.76f, 0.8f, 1.0f}, 0.8f);
  auto tyre = paint("Tyre (Instance)", {0.08f, 0.08f, 0.09f, 1.0f}, 0.05f);
  auto suit = paint("DriverBody (Instance)", {0.15f, 0.15f, 0.18f, 1.0f});
  auto helmet = paint("Helmet (Instance)", colour, 0.7f);
  auto skin = paint("Gear (Instance)", {0.35f, 0.3f, 0.28f, 1.0f});

  auto& rig = root.add_component<MC>();
  rig.is2D = true;
  rig.speed = 60.0f;
  rig.acceleration = 60.0f;
  rig.leanSpeed = 2.0f;
  rig.leanBackwardTargetPosition = {-0.16f, 0.03f, 0.0f};
  rig.leanForwardTargetPosition = {0.14f, -0.04f, 0.0f};

  // --- the bike ---
  ks::SceneObject& body = child(root, "Body", {0.0f, 0.78f, 0.0f});
  body.set_tag("Player");
  ks::Rigidbody& body_rb = body_on(body, 10.0f, MC::kMotorcycleLayer);
  // Moves the weight below the middle of the box, which makes the frame less eager to tip over.
  body_rb.set_center_of_mass({0.0f, -0.12f, 0.0f});
  body.add_component<ks::BoxCollider>().set_size({1.05f, 0.36f, 0.32f});
  look(body, ks::Mesh::box({1.05f, 0.36f, 0.32f}), frame_paint);
  // Seat, engine and handlebar are only drawn. The frame collides as the single box above.
  look(body, ks::Mesh::box({0.5f, 0.1f, 0.3f}), skin, {-0.25f, 0.22f, 0.0f});     // seat
  look(body, ks::Mesh::box({0.34f, 0.3f, 0.26f}), metal, {0.05f, -0.25f, 0.0f});  // engine
  look(body, ks::Mesh::box({0.05f, 0.05f, 0.6f}), metal, {0.5f, 0.34f, 0.0f});    // handlebar

  ks::SceneObject& rear_fork = child(root, "RearFork", {-0.42f, 0.48f, 0.0f});
  rear_fork.transform().set_local_euler_angles({0.0f, 0.0f, 18.0f});
  ks::Rigidbody& rear_fork_rb = body_on(rear_fork, 1.0f, MC::kMotorcycleLayer);
  rear_fork.add_component<ks::BoxCollider>().set_size({0.6f, 0.08f, 0.2f});
  look(rear_fork, ks::Mesh::box({0.62f, 0.07f, 0.22f}), metal);
  // The pivot is the fork's front end: half its 0.6 length at 18 degrees from its middle reaches
  // about (-0.135, 0.573). The other end comes out near the rear axle.
  ks::HingeJoint& swing =
      hinge(rear_fork, body_rb, root.transform().transform_point({-0.14f, 0.57f, 0.0f}), -14.0f, 14.0f);
  // The spring lets the arm give over bumps, and the 14 degree limits stop it when the spring is
  // overcome.
  swing.set_use_spring(true);
  swing.set_spring({900.0f, 40.0f, 0.0f});

  ks::SceneObject& front_fork = child(root, "FrontFork", {0.63f, 0.72f, 0.0f});
  // Rakes the fork so its foot meets the front axle: 0.35 down its tilted length from the middle
  // is about (0.70, 0.38), close to the wheel's centre at (0.7, 0.34).
  front_fork.transform().set_local_euler_angles({0.0f, 0.0f, 12.0f});
  ks::Rigidbody& front_fork_rb = body_on(front_fork, 1.0f, MC::kMotorcycleLayer);
  front_fork.add_component<ks::BoxCollider>().set_size({0.08f, 0.7f, 0.2f});
  look(front_fork, ks::Mesh::box({0.07f, 0.74f, 0.22f}), metal);
  // A telescopic fork: with X, Z and all turning locked, it can only slide along its own tilted
  // length, at most 0.07 from rest, while the drive pushes it back.
  auto& shock = front_fork.add_component<ks::ConfigurableJoint>();
  shock.set_connected_body(&body_rb);
  shock.set_axis({1.0f, 0.0f, 0.0f});
  shock.set_secondary_axis({0.0f, 1.0f, 0.0f});
  shock.set_linear_motion(ks::ConfigurableJoint::kX, ks::JointMotion::Locked);
  shock.set_linear_motion(ks::ConfigurableJoint::kY, ks::JointMotion::Limited);
  shock.set_linear_motion(ks::ConfigurableJoint::kZ, ks::JointMotion::Locked);
  for (int a = 0; a < 3; ++a) shock.set_angular_motion(a, ks::JointMotion::Locked);
  shock.set_linear_limit(0.07f);
  shock.set_drive(ks::ConfigurableJoint::kY, {3500.0f, 120.0f});

  // Builds one wheel and pins it to its fork rather than to the frame, so the suspension stands
  // between ground and frame.
  auto wheel = [&](std::string name, float x, ks::Rigidbody& fork) -> ks::Rigidbody& {
    ks::SceneObject& w = child(root, std::move(name), {x, kWheelRadius, 0.0f});
    ks::Rigidbody& rb = body_on(w, 1.6f, MC::kMotorcycleLayer);
    auto& c = w.add_component<ks::SphereCollider>();
    // A sphere does for a disc here, since the wheel can neither leave its plane nor tilt, and it
    // rolls smoothly over the corners between track boxes.
    c.set_radius(kWheelRadius);
    c.set_friction(1.3f);
    // The quarter turn about x lays the cylinder's axis along z, the axle's direction.
    look(w, ks::Mesh::cylinder(kWheelRadius, 0.16f), tyre, glm::vec3(0.0f), {90.0f, 0.0f, 0.0f});
    // A little wider than the tyre (0.17 against 0.16), so the hub's faces stand clear of it
    // instead of lying in the same plane.
    look(w, ks::Mesh::cylinder(kWheelRadius * 0.62f, 0.17f), metal, glm::vec3(0.0f), {90.0f, 0.0f, 0.0f});
    look(w, ks::Mesh::box({kWheelRadius * 1.3f, 0.05f, 0.18f}), tyre);  // a spoke, so the spin shows
    // Anchored at the wheel's own centre and given no limits, so it spins freely.
    hinge(w, fork, w.transform().position(), 0.0f, 0.0f);
    return rb;
  };
  ks::Rigidbody& rear_wheel = wheel("RearWheel", -kAxleX, rear_fork_rb);
  ks::Rigidbody& front_wheel = wheel("FrontWheel", kAxleX, front_fork_rb);

  ks::SceneObject& dirt = child(root, "Dirt", {-kAxleX, 0.05f, 0.0f});
  auto& spray = dirt.add_component<ks::ParticleSystem>();
  // Nothing sprays until the system is played; the controller receives it below as `dirt`.
  spray.play_on_awake = false;
  spray.rate_over_time = 40.0f;
  spray.start_speed = {1.5f, 3.5f};
  spray.start_lifetime = {0.3f, 0.6f};
  spray.start_size = {0.06f, 0.14f};
  spray.gravity_modifier = 1.0f;
  spray.start_color_a = {0.45f, 0.33f, 0.22f, 1.0f};
  spray.start_color_b = {0.6f, 0.48f, 0.34f, 1.0f};
  dirt.transform().set_local_euler_angles({0.0f, 0.0f, 130.0f});

  // --- the rider: hips held to the seat by a driven joint, hands on the bar and feet on the pegs ---
  ks::SceneObject& rider = child(root, "Rider");
  ks::SceneObject& hips = child(rider, "Hips", {-0.22f, 1.08f, 0.0f});
  ks::Rigidbody& hips_rb = body_on(hips, 1.5f, MC::kRagdollLayer);
  hips.add_component<ks::BoxCollider>().set_size({0.28f, 0.2f, 0.34f});
  look(hips, ks::Mesh::box({0.28f, 0.2f, 0.34f}), suit);
  auto& seat = hips.add_component<ks::ConfigurableJoint>();
  seat.set_connected_body(&body_rb);
  seat.set_axis({1.0f, 0.0f, 0.0f});
  seat.set_secondary_axis({0.0f, 1.0f, 0.0f});
  // The hips may slide in the bike's plane, which is what lets the rider shift his weight. Depth
  // and turning are locked, so the pelvis keeps the frame's tilt.
  seat.set_linear_motion(ks::ConfigurableJoint::kX, ks::JointMotion::Limited);
  seat.set_linear_motion(ks::ConfigurableJoint::kY, ks::JointMotion::Limited);
  seat.set_linear_motion(ks::ConfigurableJoint::kZ, ks::JointMotion::Locked);
  for (int a = 0; a < 3; ++a) seat.set_angular_motion(a, ks::JointMotion::Locked);
  // Longer than both lean targets given to the controller, which measure about 0.163 backward and
  // 0.146 forward, so there is some room beyond them.
  seat.set_linear_limit(0.22f);
  seat.set_drive(ks::ConfigurableJoint::kX, {900.0f, 45.0f, 600.0f});
  seat.set_drive(ks::ConfigurableJoint::kY, {900.0f, 45.0f, 600.0f});

  // Turns a point of the rig's frame into the world point hinge() wants. "Rider" is given no
  // offset from the root, so the same coordinates also place the limbs directly.
  auto w = [&](glm::vec2 p, float z = 0.0f) { return root.transform().transform_point(glm::vec3(p, z)); };

  const glm::vec2 waist{-0.18f, 1.12f}, shoulder{0.06f, 1.58f}, neck{0.1f, 1.66f};
  Limb torso = limb(rider, "Torso", waist, shoulder, 0.0f, 0.15f, 2.0f, suit);
  // The torso bends at the waist within these limits, and the spring brings it back up after a
  // jolt.
  auto& spine = hinge(*torso.object, hips_rb, w(waist), -25.0f, 35.0f);
  spine.set_use_spring(true);
  spine.set_spring({60.0f, 4.0f, 0.0f});

  ks::SceneObject& head = child(rider, "Head", {0.14f, 1.8f, 0.0f});
  ks::Rigidbody& head_rb = body_on(head, 0.6f, MC::kRagdollLayer);
  head.add_component<ks::SphereCollider>().set_radius(0.14f);
  look(head, ks::Mesh::sphere(0.15f), helmet);
  look(head, ks::Mesh::box({0.06f, 0.1f, 0.22f}), tyre, {0.13f, 0.0f, 0.0f});  // visor
  // The pin is at the neck, below the head's centre, so the head nods about the top of the torso
  // rather than about itself.
  hinge(head, *torso.body, w(neck), -35.0f, 35.0f);
  (void)head_rb;

  // The trigger the run's end is decided by: the rider's chest and head.
  ks::SceneObject& sense = child(*torso.object, "BodyTrigger", {0.0f, 0.12f, 0.0f});
  // Must share the limbs' layer: build_rig_scene stops that layer from touching itself, and on
  // another one the rider's own arms could set the trigger off.
  sense.set_layer(MC::kRagdollLayer);
  auto& sense_box = sense.add_component<ks::BoxCollider>();
  // Raised 0.12 along the torso and 0.85 tall, the box reaches 0.545 beyond the torso's middle.
  // The head's centre lies about 0.49 along the same line, so it is covered as built. The box
  // follows the torso, not the head's nodding.
  sense_box.set_size({0.3f, 0.85f, 0.3f});
  sense_box.set_trigger(true);
  sense.add_component<BodyTrigger>().OppoBikesBody = opponent;

  // Neighbouring limbs share these points: the elbow ends the upper arm and starts the forearm, so
  // moving one point keeps the pieces joined.
  const glm::vec2 elbow{0.3f, 1.34f}, grip{0.5f, 1.12f};
  const glm::vec2 hip{-0.18f, 1.04f}, knee{0.2f, 0.98f}, peg{0.02f, 0.5f};
  std::array<ks::HingeJoint*, 2> hands{}, feet{};
  for (int side = 0; side < 2; ++side) {
    // Side 0, the left, is the one nearer the race camera, which stands at negative z.
    const float z = side == 0 ? -0.2f : 0.2f;
    const std::string s = side == 0 ? "Left" : "Right";
    Limb upper = limb(rider, s + "UpperArm", shoulder, elbow, z, 0.06f, 0.35f, suit);
    hinge(*upper.object, *torso.body, w(shoulder, z), -150.0f, 80.0f);
    // One capsule serves as forearm and hand together, as "Foot" below is the whole shin.
    Limb fore = limb(rider, s + "Hand", elbow, grip, z, 0.055f, 0.3f, suit);
    // Wide one way and nearly shut the other, so the elbow cannot fold backward. The knee below
    // has the mirrored range and folds the opposite way.
    hinge(*fore.object, *upper.body, w(elbow, z), -5.0f, 140.0f);
    // A second joint on the forearm closes a loop from frame through hips, torso and arm back to
    // the frame. The hand stays on the bar while the body moves, and the free pin lets the wrist
    // turn.
    hands[static_cast<std::size_t>(side)] = &hinge(*fore.object, body_rb, w(grip, z), 0.0f, 0.0f);
    Limb thigh = limb(rider, s + "Thigh", hip, knee, z, 0.08f, 0.6f, suit);
    hinge(*thigh.object, hips_rb, w(hip, z), -120.0f, 60.0f);
    Limb shin = limb(rider, s + "Foot", knee, peg, z, 0.065f, 0.45f, suit);
    hinge(*shin.object, *thigh.body, w(knee, z), -140.0f, 5.0f);
    feet[static_cast<std::size_t>(side)] = &hinge(*shin.object, body_rb, w(peg, z), 0.0f, 0.0f);
  }

  // The controller gets its parts only now that all bodies and joints exist. Index 0 of hands and
  // feet is the left side, as in the loop above.
  rig.body = &body_rb;
  rig.frontFork = &front_fork_rb;
  rig.rearFork = &rear_fork_rb;
  rig.frontWheel = &front_wheel;
  rig.rearWheel = &rear_wheel;
  rig.leftHand = hands[0];
  rig.rightHand = hands[1];
  rig.leftFoot = feet[0];
  rig.rightFoot = feet[1];
  rig.hips = &seat;
  rig.dirt = &spray;
}

}  // namespace rig_scene

namespace {

using rig_scene::ground_height;
using MC = Motorcycle_Controller;

// With a parent, `at` counts from that parent; with none, the object stands at the top of the
// scene and `at` is a world position.
ks::SceneObject& object_at(ks::Scene& scene, std::string name, glm::vec3 at,
                           ks::SceneObject* parent = nullptr) {
  ks::SceneObject& o = scene.create_object(std::move(name), parent);
  o.transform().local_position = at;
  return o;
}

std::shared_ptr<ks::Material> lit(std::string name, glm::vec4 colour, float specular = 0.2f) {
  auto m = std::make_shared<ks::Material>(std::move(name), ks::ShaderKind::Lit);
  m->color = colour;
  m->set_float("_Specular", specular);
  return m;
}

// The track: one box per stretch of the profile (a flat or an even slope), tagged "Ground" (the rear
// wheel's probe looks for it), wide enough for both lanes. One piece per stretch, not per few metres: a
// few dozen objects to step and draw rather than hundreds.
void build_track(ks::Scene& scene) {
  // Left at the origin, so the pieces under it can be placed with world coordinates.
  ks::SceneObject& track = scene.create_object("Track");
  auto dirt = lit("Dirt", {0.58f, 0.43f, 0.28f, 1.0f}, 0.0f);
  auto grass = lit("Grass", {0.32f, 0.55f, 0.22f, 1.0f}, 0.0f);
  // The track is centred between the player's lane at z = 0 and the opponent's.
  constexpr float kWidth = 5.0f, kLaneMiddle = rig_scene::kOpponentLane * 0.5f;
  int n = 0;
  const std::span<const glm::vec2> corners = rig_scene::track_corners();
  for (std::size_t i = 1; i < corners.size(); ++i) {
    const glm::vec2 a = corners[i - 1], b = corners[i];
    const glm::vec2 d = b - a;
    // The extra 0.02 makes neighbouring boxes overlap slightly, leaving no crack between them.
    const float length = glm::length(d) + 0.02f;
    const float angle = std::atan2(d.y, d.x);
    // A slope's box reaches down past its low end, so the earth under it shows no gap at its high end.
    const float thickness = 1.0f + std::abs(d.y);
    // The stretch's upward perpendicular; on the flat it is (0, 1).
    const glm::vec2 normal{-std::sin(angle), std::cos(angle)};
    // Sinks the box by half its thickness so its top face lies on the line from a to b, matching
    // ground_height. The first flat stretch is 1 thick, so its middle is at y = -0.5 and its top
    // at 0.
    const glm::vec2 middle = (a + b) * 0.5f - normal * (thickness * 0.5f);
    ks::SceneObject& piece = object_at(scene, "Ground" + std::to_string(n++), {middle, kLaneMiddle}, &track);
    piece.set_tag("Ground");
    piece.transform().set_local_euler_angles({0.0f, 0.0f, glm::degrees(angle)});
    auto& c = piece.add_component<ks::BoxCollider>();
    c.set_size({length, thickness, kWidth});
    c.set_friction(1.2f);
    piece.add_component<ks::MeshRenderer>(ks::Mesh::box({length, thickness, kWidth}), dirt);
    // Drawn only: a 0.02 slab resting on the box's top face. Wheels roll on the box underneath.
    ks::SceneObject& turf = object_at(scene, "Turf", {0.0f, thickness * 0.5f + 0.01f, 0.0f}, &piece);
    turf.add_component<ks::MeshRenderer>(ks::Mesh::box({length, 0.02f, kWidth}), grass);
    // Earth under the piece down out of sight, unturned, so the side of the track reads as one bank.
    const float top = std::min(a.y, b.y) - 0.5f, bottom = -9.0f;
    // Starts 0.5 below the stretch's lower end, so this level box cannot poke through the slope.
    // From x = 40 to 52 it runs from -0.5 down to -9, which is 8.5 tall and centred at -4.75. It
    // has no collider.
    ks::SceneObject& bank =
        object_at(scene, "Bank", {(a.x + b.x) * 0.5f, (top + bottom) * 0.5f, kLaneMiddle}, &track);
    bank.add_component<ks::MeshRenderer>(ks::Mesh::box({d.x + 0.02f, top - bottom, kWidth}), dirt);
  }
  // The plain behind the track.
  auto far = lit("Plain", {0.4f, 0.6f, 0.3f, 1.0f}, 0.0f);
  // One metre below the track's lowest height, so it stays under the riding surface.
  ks::SceneObject& plain = object_at(scene, "Plain", {150.0f, -1.0f, 60.0f});
  plain.add_component<ks::MeshRenderer>(ks::Mesh::plane({700.0f, 120.0f}), far);
}

// A gate of two posts and a banner over both lanes, with a trigger across the player's lane.
ks::SceneObject& gate(ks::Scene& scene, std::string name, float x, glm::vec4 colour,
                      std::vector<ks::Ref<ks::MeshRenderer>>* posts) {
  // The gate stands on the ground at x, and whatever is put under it counts its height from there.
  const float y = ground_height(x);
  ks::SceneObject& g = object_at(scene, std::move(name), {x, y, 0.0f});
  auto post_paint = lit("Post", colour, 0.3f);
  // The post at negative z is made first. Callers that pass `posts` receive the two in this order;
  // neither has a collider, so a bike passes through.
  for (float z : {-1.1f, rig_scene::kOpponentLane + 1.0f}) {
    ks::SceneObject& post = object_at(scene, "Post", {0.0f, 1.6f, z}, &g);
    auto& r = post.add_component<ks::MeshRenderer>(ks::Mesh::box({0.18f, 3.2f, 0.18f}), post_paint);
    if (posts) posts->emplace_back(&r);
  }
  ks::SceneObject& banner = object_at(scene, "Banner", {0.0f, 3.2f, rig_scene::kOpponentLane * 0.5f}, &g);
  banner.add_component<ks::MeshRenderer>(ks::Mesh::box({0.12f, 0.5f, rig_scene::kOpponentLane + 2.2f}),
                                         post_paint);
  return g;
}

// `at` is relative to `parent`. The box only reports contact and blocks nothing; the tag tells
// whoever enters it what it is.
ks::SceneObject& trigger(ks::Scene& scene, ks::SceneObject& parent, std::string name, std::string tag,
                         glm::vec3 at, glm::vec3 size) {
  ks::SceneObject& t = object_at(scene, std::move(name), at, &parent);
  t.set_tag(std::move(tag));
  auto& c = t.add_component<ks::BoxCollider>();
  c.set_size(size);
  c.set_trigger(true);
  return t;
}

// The rival's throttle: a push on its frame along the way it faces, up to a cruising speed, the way a
// steady rider holds the gas. Through the frame rather than a wheel's torque, so the bike never rears up
// over the crests. Once its rear wheel is locked (its race is over) it stops pushing and the locked wheel
// brakes it.
class RivalRider : public ks::Component {
 public:
  KS_COMPONENT(RivalRider)
  ks::Ref<ks::Rigidbody> frame;
  // Read only for its constraints; the push goes to the frame.
  ks::Ref<ks::Rigidbody> rearWheel;
  float cruise = 13.5f;  // metres a second
  float most = 70.0f;    // newtons

 protected:
  void on_fixed_update() override {
    // A frozen spin about z is the sign that the race is over. build_opponent does not set that
    // flag, so it has to come from outside. Until both links are filled in, nothing is pushed.
    if (!frame || !rearWheel || (rearWheel->constraints() & ks::kFreezeRotationZ)) return;
    const glm::vec3 ahead = frame->object().transform().right();
    const float speed = glm::dot(frame->velocity(), ahead);
    // The push fades near cruising speed: at 13 m/s it is 0.5 * 40 = 20 N, and from 11.75 m/s down
    // it is capped at 70. Above cruise it is zero, never a brake.
    frame->add_force(ahead * std::clamp((cruise - speed) * 40.0f, 0.0f, most));
  }
};

// The opponent: a frame and two wheels and a rider who only sits there, pushed along by RivalRider. It
// rides its own lane at a pace a clean ride beats and a crash or two loses to. Returns its frame.
ks::SceneObject& build_opponent(ks::Scene& scene, ks::SceneObject& fail_panel) {
  constexpr float r = 0.34f;
  ks::SceneObject& root = object_at(scene, "Opponent", {rig_scene::kStartX, 0.0f, rig_scene::kOpponentLane});
  auto frame = lit("Body (Instance)", {0.15f, 0.7f, 0.2f, 1.0f}, 0.6f);
  auto tyre = lit("Tyre (Instance)", {0.08f, 0.08f, 0.09f, 1.0f}, 0.05f);
  auto suit = lit("DriverBody (Instance)", {0.9f, 0.9f, 0.9f, 1.0f});
  auto planar = [](ks::Rigidbody& rb) {
    rb.set_constraints(ks::kFreezePositionZ | ks::kFreezeRotationX | ks::kFreezeRotationY);
  };
  ks::SceneObject& body = object_at(scene, "Body", {0.0f, 0.75f, 0.0f}, &root);
  body.set_layer(MC::kMotorcycleLayer);
  auto& body_rb = body.add_component<ks::Rigidbody>();
  body_rb.set_mass(16.0f);
  // Weight low between the axles and a damped pitch: it takes the crests of the track without leaning.
  body_rb.set_center_of_mass({0.0f, -0.45f, 0.0f});
  body_rb.set_angular_drag(1.5f);
  planar(body_rb);
  body.add_component<ks::BoxCollider>().set_size({1.1f, 0.36f, 0.32f});
  body.add_component<ks::MeshRenderer>(ks::Mesh::box({1.1f, 0.36f, 0.32f}), frame);
  // Rider and helmet have no body or collider of their own. They move rigidly with the frame and
  // cannot be knocked off.
  ks::SceneObject& torso = object_at(scene, "Rider", {-0.1f, 0.55f, 0.0f}, &body);
  torso.transform().set_local_euler_angles({0.0f, 0.0f, -25.0f});
  torso.add_component<ks::MeshRenderer>(ks::Mesh::capsule(0.15f, 0.7f), suit);
  ks::SceneObject& head = object_at(scene, "Helmet", {0.12f, 1.0f, 0.0f}, &body);
  head.add_component<ks::MeshRenderer>(ks::Mesh::sphere(0.15f), frame);
  // The panel must exist by now, so the UI is built first. The finish line does not exist yet, and
  // build_rig_scene links it later.
  body.add_component<OppoWin>().LevelFail = &fail_panel;
  auto& rider = body.add_component<RivalRider>();

  for (int i = 0; i < 2; ++i) {
    ks::SceneObject& w =
        object_at(scene, i == 0 ? "RearWheel" : "FrontWheel", {i == 0 ? -0.7f : 0.7f, r, 0.0f}, &root);
    w.set_layer(MC::kMotorcycleLayer);
    auto& rb = w.add_component<ks::Rigidbody>();
    rb.set_mass(1.6f);
    rb.set_max_angular_velocity(60.0f);  // the spin limit of a body would hold it to a walk
    planar(rb);
    auto& c = w.add_component<ks::SphereCollider>();
    c.set_radius(r);
    c.set_friction(1.3f);
    ks::SceneObject& look = object_at(scene, "Look", glm::vec3(0.0f), &w);
    look.transform().set_local_euler_angles({90.0f, 0.0f, 0.0f});
    look.add_component<ks::MeshRenderer>(ks::Mesh::cylinder(r, 0.16f), tyre);
    ks::SceneObject& spoke = object_at(scene, "Spoke", glm::vec3(0.0f), &w);
    spoke.add_component<ks::MeshRenderer>(ks::Mesh::box({r * 1.3f, 0.05f, 0.18f}), suit);
    // Both wheels are pinned straight to the frame: this bike has no forks or springs.
    auto& axle = w.add_component<ks::HingeJoint>();
    axle.set_connected_body(&body_rb);
    axle.set_axis({0.0f, 0.0f, 1.0f});
    if (i == 0) rider.rearWheel = &rb;
  }
  // Returns the frame below rather than the root: the frame is what moves, while the root stays at
  // the start.
  rider.frame = &body_rb;
  return body;
}

// Shows how the race stands: the crash hint, the win, and (through OppoWin) the loss; keeps the opponent's
// finish pointed at the live rig after a respawn.
class RaceStatus : public ks::Component {
 public:
  KS_COMPONENT(RaceStatus)
  ks::Ref<ks::SceneObject> crashPanel;
  // May be left unset, like the other links here: on_update tests each one before using it.
  ks::Ref<ks::SceneObject> finishPanel;
  ks::Ref<ks::SceneObject> failPanel;
  ks::Ref<OppoWin> oppo;
  ks::Ref<ks::Text> distance;
  ks::Ref<ks::SceneObject> rival;  // the opponent's frame

 protected:
  void on_update() override {
    // Asked for anew on every update, because a respawn replaces the rig and a kept pointer would
    // go stale. It may be null.
    MC* rig = MC::Instance();
    if (oppo && rig && rig->body) {
      // Compares addresses, so the list is rebuilt only when the frame is a different object, not
      // on every update.
      if (oppo->PlayerBikesBody.empty() || oppo->PlayerBikesBody.front().get() != &rig->body->object())
        oppo->PlayerBikesBody = {ks::Ref<ks::SceneObject>(&rig->body->object())};
    }
    // The loss has no flag here: the fail panel being open is what counts as lost.
    const bool lost = failPanel && failPanel->active_self();
    // Set both ways on every update, so the hint goes away by itself once the crash is over, or
    // when the race is won or lost.
    if (crashPanel) crashPanel->set_active(MC::crashed && !lost && !BodyTrigger::finish);
    // Opened once and left open; the test avoids activating it again on each update.
    if (finishPanel && BodyTrigger::finish && !finishPanel->active_self()) finishPanel->set_active(true);
    if (distance && rig && rig->body) {
      const float x = rig->body->position().x;
      // Cut down to whole metres, so 12.9 shows as 12, and held at 0 once the player is past the
      // flag.
      const int left = static_cast<int>(std::max(0.0f, rig_scene::kFinishX - x));
      // Where the rival is, so a race reads as one: metres ahead (+) or behind (-) of the player.
      const int gap = rival ? static_cast<int>(std::lround(rival->transform().position().x - x)) : 0;
      // The text is rewritten only when one of the shown numbers changes.
      if (left != shown_left_ || gap != shown_gap_) {
        shown_left_ = left;
        shown_gap_ = gap;
        // Written into the text's own storage: a race's frames allocate nothing.
        const char* where = gap > 0 ? "ahead" : "behind";
        // Roomy enough: the fixed words take 32 characters, and two ten-digit numbers would bring
        // the line to 52.
        char line[80];
        const auto out = rival ? fmt::format_to_n(line, sizeof line, "{} m to the flag   rival {} m {}", left,
                                                  std::abs(gap), where)
                               : fmt::format_to_n(line, sizeof line, "{} m to the flag", left);
        // format_to_n adds no terminator and reports the length the full text would need, which
        // may exceed the buffer. The length is therefore passed along, capped at the buffer's
        // size.
        distance->assign_text({line, std::min(out.size, sizeof line)});
      }
    }
  }

 private:
  // No real distance is negative, so the first update always writes the text.
  int shown_left_ = -1;
  int shown_gap_ = 0;
};

}  // namespace

// Each co_yield reports the share of the work done. Locals and references live on between steps,
// so `scene` must outlast the build.
ks::SceneBuild build_rig_scene(ks::Scene& scene) {
  ks::SceneObject& sky = scene.create_object("Sky");
  sky.add_component<SkyboxManager>(kit::skies());
  ks::SceneObject& sun = scene.create_object("Sun");
  sun.transform().set_euler_angles({40.0f, -30.0f, 0.0f});
  sun.add_component<ks::Light>().color = {1.0f, 0.96f, 0.88f};

  ks::SceneObject& camera = scene.create_object("MainCamera");
  camera.set_tag("MainCamera");
  // Starts at the rider's place on the track and on the near side of both lanes, looking along +z.
  camera.transform().local_position = {rig_scene::kStartX, 1.5f, -8.5f};
  auto& lens = camera.add_component<ks::Camera>();
  lens.clear_flags = ks::Camera::ClearFlags::Skybox;
  lens.field_of_view = 50.0f;
  lens.far_clip = 400.0f;
  camera.add_component<CameraFollow2D>();

  // The rider's limbs pass through each other: a seated rider's knees and elbows would otherwise rub on
  // his chest, and the chest's trigger would read them as a crash.
  ks::PhysicsWorld::of(scene.engine()).set_layer_collision(MC::kRagdollLayer, MC::kRagdollLayer, false);
  build_track(scene);
  co_yield 0.3f;

  // --- the UI ---
  ks::SceneObject& canvas = kit::canvas(scene, "RaceCanvas");
  ks::SceneObject& hud = classic::panel(canvas, "HudPanel", kit::kClear);
  hud.set_active(true);
  // Counts on classic::panel having put a PanelTween on the object.
  hud.get_component<ks::PanelTween>()->start_hidden = false;  // up from the first frame
  ks::Text& distance = kit::title(hud, "DistanceText", "", kit::top_left({560, 60}, {1060, 70}), 46);
  ks::Button& back = kit::button(hud, "BackButton", "Back", kit::top_right({-150, 70}, {240, 100}));
  // Captures the engine, not the builder's locals: a click comes long after this coroutine and its
  // frame are gone.
  kit::on_click(back, "SceneManager.LoadScene(LevelSelection2)",
                [&engine = scene.engine()] { engine.scenes().load("LevelSelection2"); });
  {
    // Under the HUD, so the pads show and hide with it.
    ks::SceneObject& pads = scene.create_object("TouchPads", &hud);
    auto& touch = pads.add_component<ks::TouchControls>();
    const glm::vec4 pad_colour{1.0f, 1.0f, 1.0f, 0.22f};
    auto pad = [&](const char* name, const char* caption, kit::Place place) {
      ks::Image& img = kit::image(pads, name, pad_colour, place);
      // Keeps the pads from catching the UI's own clicks; TouchControls gets them through the
      // references returned here.
      img.raycast_target = false;
      kit::text(img.object(), "Label", caption, kit::stretch(), 56);
      // Decided once, while building. The pads are made and linked either way, just not shown when
      // touch is not wanted.
      img.object().set_active(ks::TouchControls::wanted);
      return ks::Ref<ks::SceneObject>(&img.object());
    };
    // y counts downward, so anchor (0, 1) with offset (130, -130) is the bottom left corner. The
    // next pad's middle is 240 further in, leaving 20 between pads 220 wide. The right side
    // mirrors this.
    touch.brake_pad = pad("BrakePad", "BRAKE", {{0, 1}, {0, 1}, {130, -130}, {220, 220}});
    touch.lean_back_pad = pad("LeanBackPad", "<", {{0, 1}, {0, 1}, {370, -130}, {220, 220}});
    touch.lean_forward_pad = pad("LeanForwardPad", ">", {{1, 1}, {1, 1}, {-370, -130}, {220, 220}});
    touch.throttle_pad = pad("ThrottlePad", "GAS", {{1, 1}, {1, 1}, {-130, -130}, {220, 220}});
  }
  kit::text(hud, "Controls",
            "Up: throttle   Down: brake   Left / Right: lean   Space: hop   R: restart   C: last checkpoint",
            kit::centered({0, 500}, {1800, 50}), 30);

  ks::SceneObject& crash_panel = classic::panel(canvas, "CrashPanel", kit::kBar);
  kit::title(crash_panel, "Title", "Crashed!", kit::centered({0, -20}, {900, 90}), 70);
  kit::text(crash_panel, "Hint",
            "R or two fingers: start again     C or a tap: ride on from the last checkpoint",
            kit::centered({0, 60}, {1700, 60}), 36);

  // Win and loss share one layout and differ only in name and title. RaceStatus opens the first
  // panel and OppoWin the second.
  auto end_panel = [&](std::string name, std::string title) -> ks::SceneObject& {
    ks::SceneObject& p = classic::panel(canvas, std::move(name), kit::kDialog);
    kit::title(p, "Title", std::move(title), kit::centered({0, -120}, {1100, 110}), 84);
    ks::Button& again = kit::button(p, "RetryButton", "Race again", kit::centered({-250, 120}, {420, 120}));
    kit::on_click(again, "SceneManager.LoadScene(scene2)",
                  [&engine = scene.engine()] { engine.scenes().load("scene2"); });
    ks::Button& levels = kit::button(p, "LevelsButton", "Levels", kit::centered({250, 120}, {420, 120}));
    kit::on_click(levels, "SceneManager.LoadScene(LevelSelection2)",
                  [&engine = scene.engine()] { engine.scenes().load("LevelSelection2"); });
    return p;
  };
  ks::SceneObject& finish_panel = end_panel("LevelCompletePanel", "You beat your rival!");
  ks::SceneObject& fail_panel = end_panel("LevelFailPanel", "Your rival got there first");

  // --- the race ---
  ks::SceneObject& opponent_body = build_opponent(scene, fail_panel);
  co_yield 0.6f;

  const ks::Ref<ks::SceneObject> oppo_ref(&opponent_body);
  // These are recipes, not finished bikes: each call builds a fresh rig with all joints whole
  // under the root it is given. The list index is the bike number, captured by value because the
  // loop variable is gone by the time of a respawn.
  std::vector<Checkpoint::Template> templates;
  for (int bike = 0; bike < 3; ++bike)
    templates.emplace_back(
        [bike, oppo_ref](ks::SceneObject& root) { rig_scene::build_motorcycle_rig(root, bike, oppo_ref); });

  for (float x : {rig_scene::kCheckpoint1X, rig_scene::kCheckpoint2X}) {
    // A new list for each gate, so indexes 0 and 1 below are that gate's own two posts.
    std::vector<ks::Ref<ks::MeshRenderer>> posts;
    ks::SceneObject& g = gate(scene, x == rig_scene::kCheckpoint1X ? "Checkpoint1" : "Checkpoint2", x,
                              {0.95f, 0.55f, 0.1f, 1.0f}, &posts);
    // Centred 1.5 up and 3 tall, so it reaches from the ground to 3 metres. It covers z from -0.6
    // to 0.6, the player's lane.
    ks::SceneObject& t = trigger(scene, g, "Trigger", "Checkpoint", {0.0f, 1.5f, 0.0f}, {1.0f, 3.0f, 1.2f});
    auto& cp = t.add_component<Checkpoint>();
    cp.motorcyclePrefab = templates;
    cp.objectToChangeColor = posts[0];
    cp.objectToChangeColor2 = posts[1];
    auto& chime = t.add_component<ks::AudioSource>();
    // Without a sound bank the checkpoint still works, only silently.
    if (auto* bank = scene.engine().service<ks::SoundBank>()) chime.set_clip(bank->get("checkpoint"));
  }

  ks::SceneObject& finish =
      gate(scene, "FinishLine", rig_scene::kFinishX, {0.95f, 0.95f, 0.95f, 1.0f}, nullptr);
  // Spans x from -0.5 to 0.5 about the flag. The opponent's line spans 0.3 to 0.9, so a player
  // riding in meets his own line first.
  ks::SceneObject& player_line =
      trigger(scene, finish, "Finish", "Finish", {0.0f, 1.5f, 0.0f}, {1.0f, 3.0f, 1.2f});
  // The opponent's line: across both lanes, so a player who gets there first also stops the opponent.
  trigger(scene, finish, "OppoFinish", "Oppo", {0.6f, 1.5f, rig_scene::kOpponentLane * 0.5f},
          {0.6f, 3.0f, rig_scene::kOpponentLane + 1.6f});
  // Possible only now that the line exists; the component was added in build_opponent.
  opponent_body.get_component<OppoWin>()->CompTrigger = {ks::Ref<ks::SceneObject>(&player_line)};

  // A stored choice out of range goes to the nearest bike: 7 becomes 2, and -1 becomes 0.
  const int bike = std::clamp(ks::get(scene.engine().store(), keys::Bike), 0, 2);
  ks::SceneObject& rig_root = scene.create_object("Motorcycle");
  // Placed before building, so the bodies are created where the ride starts, with the tyres on the
  // ground.
  rig_root.transform().local_position = {rig_scene::kStartX, ground_height(rig_scene::kStartX), 0.0f};
  rig_scene::build_motorcycle_rig(rig_root, bike, oppo_ref);

  // Made last, when all it points to exists.
  auto& status = scene.create_object("RaceStatus").add_component<RaceStatus>();
  status.crashPanel = &crash_panel;
  status.finishPanel = &finish_panel;
  status.failPanel = &fail_panel;
  status.oppo = opponent_body.get_component<OppoWin>();
  status.distance = &distance;
  // The frame, because the opponent's root never leaves the start and would give a false gap.
  status.rival = &opponent_body;
  co_return;
}
