#include "vehicle/autopilot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include <glm/geometric.hpp>

#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/runtime/runtime.h"
#include "vehicle/bike_controller.h"

namespace ks {

namespace {
float wrap_degrees(float a) {
  a = std::fmod(a + 180.0f, 360.0f);
  if (a < 0.0f) a += 360.0f;
  return a - 180.0f;
}
float slope_of(const glm::vec3& normal) { return glm::degrees(std::atan2(-normal.x, normal.y)); }
// Ground steeper than this (the up component of its normal below it) is a wall, not somewhere to land.
constexpr float kSteepest = 0.45f;
constexpr float kKmh = 3.6f;
// Past the steady speed by this much (km/h) it brakes hard; below it, gently.
constexpr float kBrakeSpan = 4.0f;

constexpr std::array<std::pair<Autopilot::Riding, std::string_view>, 4> kRidings{{
    {Autopilot::Riding::Full, "full"},
    {Autopilot::Riding::Throttle, "throttle"},
    {Autopilot::Riding::NoBrakes, "no-brakes"},
    {Autopilot::Riding::NoAirLean, "no-air-lean"},
}};
}  // namespace

std::optional<Autopilot::Riding> Autopilot::riding_named(std::string_view name) {
  for (const auto& [riding, text] : kRidings)
    if (text == name) return riding;
  return std::nullopt;
}

std::string_view Autopilot::name_of(Riding riding) {
  for (const auto& [r, text] : kRidings)
    if (r == riding) return text;
  return "full";
}

std::string_view Autopilot::riding_names() {
  static const std::string names = [] {
    std::string all;
    for (const auto& [r, text] : kRidings) all += (all.empty() ? "" : ", ") + std::string(text);
    return all;
  }();
  return names;
}

float Autopilot::landing_slope(const BikeController& b, const Rigidbody& body) const {
  auto* world = engine().service<PhysicsWorld>();
  const glm::vec3 at = b.object().transform().position();
  if (!world) return 0.0f;
  // Follow the flight in short hops: the first ground the path meets is where the wheels will come down.
  // A wall in the way (the face of a landing the jump falls short of) is no slope to meet: turning the
  // bike up to it only flips it, so the search goes on past it, and the bike is kept level if nothing
  // better turns up.
  const glm::vec3 g = world->gravity();
  glm::vec3 p = at, v = body.velocity();
  for (int i = 0; i < 40; ++i) {
    const float dt = 0.05f;
    const glm::vec3 next = p + v * dt + 0.5f * g * dt * dt;
    if (auto hit = world->raycast(p, next - p, glm::length(next - p) + 1.0f, b.ground_mask)) {
      if (hit->normal.y >= kSteepest) return slope_of(hit->normal);
    }
    v += g * dt;
    p = next;
  }
  if (auto hit = world->raycast(at, {0.0f, -1.0f, 0.0f}, 60.0f, b.ground_mask)) {
    if (hit->normal.y >= kSteepest) return slope_of(hit->normal);
  }
  return 0.0f;
}

void Autopilot::on_fixed_update() {
  BikeController* b = bike.get();
  if (!b) return;
  auto* body = b->object().get_component<Rigidbody>();
  if (!body) return;
  Input& in = engine().input();
  const float dt = engine().time().fixed_delta_time();
  const float bike_angle = b->object().transform().euler_angles().z;
  const float spin = glm::degrees(body->angular_velocity().z);

  if (riding == Riding::Throttle) {
    in.feed_axis("Vertical", kSource, throttle);
    in.feed_axis("Horizontal", kSource, 0.0f);
    return;
  }

  float vertical = throttle;
  float lean = 0.0f;
  if (b->grounded()) {
    // Keep both wheels down: lean against any rearing up or nosing down.
    lean = std::clamp(b->pitch_to_ground() / 12.0f + spin / 180.0f, -1.0f, 1.0f);
    // Hold the speed the levels are laid out for: down a hill the bike would run away with it.
    const float over = b->forward_speed() * kKmh - kSteadySpeed;
    if (riding != Riding::NoBrakes && over > 0.0f) vertical = -std::min(over / kBrakeSpan, 1.0f);
  } else if (riding != Riding::NoAirLean) {
    const float error = wrap_degrees(bike_angle - landing_slope(*b, *body));
    lean = std::clamp(error / 25.0f + spin / 120.0f, -1.0f, 1.0f);
  }

  // A bike that stops on the ground with the throttle open is stuck on something: roll back and retry.
  if (backing_off_ > 0.0f) {
    backing_off_ -= dt;
    vertical = -1.0f;
  } else if (b->grounded() && vertical > 0.0f && std::abs(b->forward_speed()) * kKmh < 1.5f) {
    stalled_for_ += dt;
    if (stalled_for_ > 1.5f) {
      backing_off_ = 0.8f;
      stalled_for_ = 0.0f;
    }
  } else {
    stalled_for_ = 0.0f;
  }
  in.feed_axis("Vertical", kSource, vertical);
  in.feed_axis("Horizontal", kSource, lean);
}

void Autopilot::on_disable() {
  engine().input().feed_axis("Vertical", kSource, 0.0f);
  engine().input().feed_axis("Horizontal", kSource, 0.0f);
}

}  // namespace ks
