#include "scenes/showcase_figures.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <glm/gtc/constants.hpp>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/biped_ik.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/path_animator.h"
#include "src/gameplay/full_biped_ik_test.h"
#include "src/gameplay/motorcycle_controller.h"
#include "src/gameplay/ragdoll_test.h"
#include "src/gameplay/tyre_rotator.h"

namespace showcase {
namespace {

using glm::vec2;
using glm::vec3;

std::shared_ptr<ks::Material> lit(std::string name, glm::vec4 colour, float specular = 0.25f) {
  auto m = std::make_shared<ks::Material>(std::move(name), ks::ShaderKind::Lit);
  m->color = colour;
  m->set_float("_Specular", specular);
  return m;
}

ks::SceneObject& child(ks::SceneObject& parent, std::string name, vec3 at) {
  ks::SceneObject& o = ks::child(parent, std::move(name));
  o.transform().local_position = at;
  return o;
}

void look(ks::SceneObject& o, std::shared_ptr<ks::Mesh> mesh, std::shared_ptr<ks::Material> material,
          vec3 at = vec3(0.0f), vec3 euler = vec3(0.0f)) {
  ks::SceneObject& v = child(o, "Look", at);
  v.transform().set_local_euler_angles(euler);
  v.add_component<ks::MeshRenderer>(std::move(mesh), std::move(material));
}

// --------------------------------------------------------------------------------------------- mechanic

constexpr float kUpperArm = 0.32f, kForearm = 0.3f, kThigh = 0.45f, kShin = 0.45f;
constexpr float kHipsHeight = 1.0f, kShoulderHalf = 0.2f, kHipHalf = 0.1f, kSpine = 0.5f;
constexpr float kWheelRadius = 0.22f;
constexpr vec3 kHub{0.42f, 1.2f, 0.0f};  // from the mechanic's feet, in the station's frame

// A bone of `length` hanging down its object's -Y, drawn as a capsule.
ks::SceneObject& bone(ks::SceneObject& parent, std::string name, vec3 at, float length, float radius,
                      const std::shared_ptr<ks::Material>& m) {
  ks::SceneObject& b = child(parent, std::move(name), at);
  look(b, ks::Mesh::capsule(radius, length + 2.0f * radius), m, {0.0f, -length * 0.5f, 0.0f});
  return b;
}

}  // namespace

ks::SceneObject& build_mechanic(ks::SceneObject& parent) {
  auto overalls = lit("Overalls", {0.95f, 0.42f, 0.08f, 1.0f});
  auto dark = lit("Gloves", {0.1f, 0.1f, 0.12f, 1.0f}, 0.4f);
  auto steel = lit("Steel", {0.7f, 0.72f, 0.76f, 1.0f}, 0.9f);
  auto cap = lit("Cap", {0.1f, 0.3f, 0.8f, 1.0f}, 0.5f);

  // The wheel on its post, turning about the axis it faces the mechanic along.
  ks::SceneObject& post = child(parent, "WheelStand", {kHub.x + 0.12f, 0.0f, 0.0f});
  look(post, ks::Mesh::cylinder(0.05f, kHub.y), steel, {0.0f, kHub.y * 0.5f, 0.0f});
  look(post, ks::Mesh::cylinder(0.25f, 0.04f), dark, {0.0f, 0.02f, 0.0f});
  ks::SceneObject& wheel = child(parent, "ValveWheel", kHub);
  wheel.transform().set_local_euler_angles({0.0f, 90.0f, 0.0f});  // forward (the axle) along +X
  wheel.add_component<TyreRotator>().speed = 1;
  // A rim of short bars round the hub, so the turning shows.
  constexpr int kRimBars = 14;
  const float bar = 2.0f * glm::pi<float>() * kWheelRadius / kRimBars * 1.08f;
  for (int i = 0; i < kRimBars; ++i) {
    const float a = 2.0f * glm::pi<float>() * static_cast<float>(i) / kRimBars;
    look(wheel, ks::Mesh::box({bar, 0.035f, 0.035f}), i % 2 ? steel : cap,
         {kWheelRadius * std::cos(a), kWheelRadius * std::sin(a), 0.0f},
         {0.0f, 0.0f, glm::degrees(a) + 90.0f});
  }
  look(wheel, ks::Mesh::cylinder(0.05f, 0.08f), dark, vec3(0.0f), {90.0f, 0.0f, 0.0f});  // hub
  look(wheel, ks::Mesh::box({kWheelRadius * 2.0f, 0.03f, 0.03f}), steel);
  look(wheel, ks::Mesh::box({0.03f, kWheelRadius * 2.0f, 0.03f}), steel);
  // Two handles on the rim, opposite each other, standing out toward the mechanic (-Z of the wheel).
  std::array<ks::SceneObject*, 2> grips{};
  for (int i = 0; i < 2; ++i) {
    const float side = i == 0 ? 1.0f : -1.0f;
    ks::SceneObject& handle =
        child(wheel, i == 0 ? "HandleA" : "HandleB", {side * kWheelRadius, 0.0f, -0.06f});
    look(handle, ks::Mesh::cylinder(0.022f, 0.12f), dark, vec3(0.0f), {90.0f, 0.0f, 0.0f});
    grips[static_cast<std::size_t>(i)] = &child(handle, "Grip", {0.0f, 0.0f, -0.05f});
  }

  // The mechanic, facing +X: hips, a torso and head fixed on them, and four limbs of two bones each.
  ks::SceneObject& mechanic = child(parent, "Mechanic");
  ks::SceneObject& hips = child(mechanic, "Hips", {0.0f, kHipsHeight, 0.0f});
  look(hips, ks::Mesh::box({0.24f, 0.2f, 0.34f}), overalls);
  look(hips, ks::Mesh::capsule(0.16f, kSpine + 0.1f), overalls, {0.04f, kSpine * 0.5f, 0.0f},
       {0.0f, 0.0f, -6.0f});
  look(hips, ks::Mesh::sphere(0.13f), dark, {0.09f, kSpine + 0.22f, 0.0f});  // head
  look(hips, ks::Mesh::sphere(0.135f, 20, 10), cap, {0.08f, kSpine + 0.27f, 0.0f});
  look(hips, ks::Mesh::box({0.14f, 0.025f, 0.2f}), cap, {0.2f, kSpine + 0.27f, 0.0f});  // peak

  // The pose helper comes before the solver on the same object, so the solver reaches this frame's
  // targets.
  auto& pose = mechanic.add_component<FullBipedIkTest>();
  auto& ik = mechanic.add_component<ks::BipedIk>();
  ik.body = &hips;
  ik.body_pull = 0.6f;
  const float shoulder_y = kSpine - 0.03f;
  for (int side = 0; side < 2; ++side) {
    const float z = side == 0 ? -1.0f : 1.0f;  // left is -Z for a figure facing +X
    const std::string s = side == 0 ? "Left" : "Right";
    ks::SceneObject& upper =
        bone(hips, s + "UpperArm", {0.05f, shoulder_y, z * kShoulderHalf}, kUpperArm, 0.06f, overalls);
    ks::SceneObject& fore = bone(upper, s + "Forearm", {0.0f, -kUpperArm, 0.0f}, kForearm, 0.05f, overalls);
    ks::SceneObject& hand = child(fore, s + "Hand", {0.0f, -kForearm, 0.0f});
    look(hand, ks::Mesh::sphere(0.055f), dark);
    ks::BipedIk::Chain& arm = ik.limbs[side == 0 ? ks::BipedIk::kLeftHand : ks::BipedIk::kRightHand];
    arm = {&upper, &fore, &hand, {-1.0f, -0.4f, z * 0.6f}};  // elbows back, down and out

    ks::SceneObject& thigh = bone(hips, s + "Thigh", {0.0f, -0.06f, z * kHipHalf}, kThigh, 0.08f, overalls);
    ks::SceneObject& shin = bone(thigh, s + "Shin", {0.0f, -kThigh, 0.0f}, kShin, 0.065f, overalls);
    ks::SceneObject& foot = child(shin, s + "Foot", {0.0f, -kShin, 0.0f});
    look(foot, ks::Mesh::box({0.26f, 0.08f, 0.11f}), dark, {0.06f, -0.03f, 0.0f});
    ks::BipedIk::Chain& leg = ik.limbs[side == 0 ? ks::BipedIk::kLeftFoot : ks::BipedIk::kRightFoot];
    leg = {&thigh, &shin, &foot, {1.0f, 0.0f, z * 0.15f}};  // knees forward
  }

  // Where his hands and feet go: on the handles, and planted a little apart under him.
  pose.ik = &ik;
  pose.leftHandPos = grips[0];
  pose.rightHandPos = grips[1];
  pose.leftFootPos = &child(parent, "LeftFootSpot", {0.02f, 0.08f, -0.15f});
  pose.rightFootPos = &child(parent, "RightFootSpot", {-0.06f, 0.08f, 0.16f});
  return mechanic;
}

// ---------------------------------------------------------------------------------------- the dummy
namespace {

using MC = Motorcycle_Controller;

// The dummy's seated pose, in the simulator's frame (x forward, y up), the way the race bike's rider sits.
constexpr vec2 kWaist{-0.18f, 1.12f}, kShoulder{0.06f, 1.58f}, kNeck{0.1f, 1.66f}, kElbow{0.3f, 1.34f},
    kGrip{0.5f, 1.12f}, kHip{-0.18f, 1.04f}, kKnee{0.2f, 0.98f}, kPeg{0.02f, 0.5f};
constexpr vec3 kHipsAt{-0.22f, 1.08f, 0.0f};

// A body part between two points of the simulator's plane at depth z, its local Y along a -> b.
ks::SceneObject& part(ks::SceneObject& parent, std::string name, vec2 a, vec2 b, float z) {
  const vec2 d = b - a;
  ks::SceneObject& o = child(parent, std::move(name), vec3((a + b) * 0.5f, z));
  o.transform().set_local_euler_angles({0.0f, 0.0f, glm::degrees(std::atan2(d.y, d.x)) - 90.0f});
  o.set_layer(MC::kRagdollLayer);
  return o;
}

ks::Rigidbody& body(ks::SceneObject& o, float mass, bool held) {
  auto& rb = o.add_component<ks::Rigidbody>();
  rb.set_mass(mass);
  rb.set_kinematic(held);
  rb.set_angular_drag(0.3f);
  rb.set_drag(0.2f);
  return rb;
}

ks::SceneObject& limb(ks::SceneObject& parent, std::string name, vec2 a, vec2 b, float z, float radius,
                      float mass, bool held, const std::shared_ptr<ks::Material>& m) {
  ks::SceneObject& o = part(parent, std::move(name), a, b, z);
  const float length = glm::length(b - a) + 2.0f * radius;
  body(o, mass, held);
  auto& c = o.add_component<ks::CapsuleCollider>();
  c.set_radius(radius);
  c.set_height(length);
  look(o, ks::Mesh::capsule(radius, length), m);
  return o;
}

void hinge(ks::SceneObject& on, ks::SceneObject& to, vec3 world_anchor, float min_deg, float max_deg) {
  auto& j = on.add_component<ks::HingeJoint>();
  j.set_connected_body(to.get_component<ks::Rigidbody>());
  j.set_anchor(on.transform().inverse_transform_point(world_anchor));
  j.set_axis({0.0f, 0.0f, 1.0f});
  j.set_use_limits(true);
  j.set_limits({min_deg, max_deg});
}

}  // namespace

ks::SceneObject& build_riding_simulator(ks::SceneObject& parent) {
  auto frame = lit("SimFrame", {0.85f, 0.8f, 0.15f, 1.0f}, 0.5f);
  auto black = lit("SimPads", {0.08f, 0.08f, 0.09f, 1.0f}, 0.1f);
  auto steel = lit("Steel", {0.7f, 0.72f, 0.76f, 1.0f}, 0.9f);
  auto suit = lit("DummySuit", {0.95f, 0.85f, 0.2f, 1.0f}, 0.3f);
  auto joints = lit("DummyJoints", {0.12f, 0.12f, 0.14f, 1.0f}, 0.4f);

  // The base stays; the saddle, bars and pegs ride a short path up and down, as a rough road would lift
  // them.
  ks::SceneObject& base = child(parent, "SimulatorBase");
  look(base, ks::Mesh::box({1.4f, 0.12f, 0.7f}), black, {0.0f, 0.06f, 0.0f});
  look(base, ks::Mesh::cylinder(0.07f, 0.45f), steel, {-0.1f, 0.3f, 0.0f});
  ks::SceneObject& sim = child(parent, "Simulator");
  auto& bob = sim.add_component<ks::PathAnimator>();
  bob.look = false;
  bob.duration = 1.6f;
  const vec3 at = parent.transform().position();
  bob.points = {{at + vec3(0.0f, 0.0f, 0.0f)},
                {at + vec3(0.0f, 0.07f, 0.0f)},
                {at + vec3(0.0f, 0.12f, 0.0f)},
                {at + vec3(0.0f, 0.03f, 0.0f)}};
  look(sim, ks::Mesh::box({0.9f, 0.16f, 0.26f}), frame, {0.05f, 0.72f, 0.0f});  // tank and frame
  look(sim, ks::Mesh::box({0.55f, 0.1f, 0.3f}), black, {-0.25f, 0.86f, 0.0f});  // saddle
  look(sim, ks::Mesh::box({0.08f, 0.5f, 0.08f}), steel, {0.42f, 0.92f, 0.0f}, {0.0f, 0.0f, -20.0f});
  look(sim, ks::Mesh::box({0.05f, 0.05f, 0.62f}), steel, {kGrip.x, kGrip.y, 0.0f});        // bars
  look(sim, ks::Mesh::box({0.06f, 0.04f, 0.62f}), steel, {kPeg.x, kPeg.y - 0.05f, 0.0f});  // pegs
  look(sim, ks::Mesh::box({0.12f, 0.42f, 0.12f}), frame, {-0.1f, 0.55f, 0.0f});

  // The dummy: hips, hands and feet held (kinematic: moved to their clamps each frame); torso, head,
  // upper arms and thighs hang between them on their joints and sway as the saddle bobs.
  ks::SceneObject& dummy = child(parent, "Dummy");
  ks::SceneObject& hips = child(dummy, "Hips", kHipsAt);
  hips.set_layer(MC::kRagdollLayer);
  body(hips, 1.5f, true);
  hips.add_component<ks::BoxCollider>().set_size({0.28f, 0.2f, 0.34f});
  look(hips, ks::Mesh::box({0.28f, 0.2f, 0.34f}), suit);
  ks::SceneObject& torso = limb(dummy, "Torso", kWaist, kShoulder, 0.0f, 0.15f, 2.0f, false, suit);
  hinge(torso, hips, parent.transform().transform_point(vec3(kWaist, 0.0f)), -25.0f, 35.0f);
  ks::SceneObject& head = child(dummy, "Head", {0.14f, 1.8f, 0.0f});
  head.set_layer(MC::kRagdollLayer);
  body(head, 0.6f, false);
  head.add_component<ks::SphereCollider>().set_radius(0.14f);
  look(head, ks::Mesh::sphere(0.15f), suit);
  look(head, ks::Mesh::box({0.02f, 0.3f, 0.02f}), joints, {0.13f, 0.0f, 0.0f});  // the dummy's marks
  hinge(head, torso, parent.transform().transform_point(vec3(kNeck, 0.0f)), -35.0f, 35.0f);

  auto& held = dummy.add_component<RagdollTest>();
  held.hips = &hips;
  held.hipsPos = &child(sim, "HipsClamp", kHipsAt);
  for (int side = 0; side < 2; ++side) {
    const float z = side == 0 ? -0.2f : 0.2f;
    const std::string s = side == 0 ? "Left" : "Right";
    auto w = [&](vec2 p) { return parent.transform().transform_point(vec3(p, z)); };
    ks::SceneObject& upper = limb(dummy, s + "UpperArm", kShoulder, kElbow, z, 0.06f, 0.35f, false, suit);
    hinge(upper, torso, w(kShoulder), -150.0f, 80.0f);
    ks::SceneObject& hand = limb(dummy, s + "Hand", kElbow, kGrip, z, 0.055f, 0.3f, true, suit);
    hinge(hand, upper, w(kElbow), -5.0f, 140.0f);
    ks::SceneObject& thigh = limb(dummy, s + "Thigh", kHip, kKnee, z, 0.08f, 0.6f, false, suit);
    hinge(thigh, hips, w(kHip), -120.0f, 60.0f);
    ks::SceneObject& foot = limb(dummy, s + "Foot", kKnee, kPeg, z, 0.065f, 0.45f, true, suit);
    hinge(foot, thigh, w(kKnee), -140.0f, 5.0f);
    ks::SceneObject& hand_clamp = child(sim, s + "HandClamp", hand.transform().local_position);
    ks::SceneObject& foot_clamp = child(sim, s + "FootClamp", foot.transform().local_position);
    (side == 0 ? held.leftHand : held.rightHand) = &hand;
    (side == 0 ? held.leftHandPos : held.rightHandPos) = &hand_clamp;
    (side == 0 ? held.leftFoot : held.rightFoot) = &foot;
    (side == 0 ? held.leftFootPos : held.rightFootPos) = &foot_clamp;
  }
  return dummy;
}

}  // namespace showcase
