/*
 * Emits and moves the particles of one system on the CPU. Waking seeds the random generator,
 * enabling may start play, and each update passes the frame's time to simulate(). That first ages
 * and moves the live particles, then walks the emission cycle and spawns new ones, so a new
 * particle stays at its starting place until the next step. time_ and emit_debt_ carry the cycle
 * position and the unspent fraction of a particle between steps.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/common.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include "engine/core/engine.h"
#include "engine/core/statics.h"

namespace ks {

KS_STATIC_RESET({ ParticleSystem::quality_scale = 1.0f; });

namespace {
std::vector<ParticleSystem*>& live_systems() {
  static std::vector<ParticleSystem*> systems;
  return systems;
}
constexpr float kGravity = 9.81f;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// A cycle shorter than this is treated as this long, so a zero duration cannot spin the loop.
constexpr float kMinDuration = 1e-3f;
// Bounds the work of one step: with a duration of 0 the cycles last 0.001 s, so 256 of them cover
// 0.256 s and the rest of a longer step emits nothing.
constexpr int kMaxCyclesPerStep = 256;
}  // namespace

const std::vector<ParticleSystem*>& ParticleSystem::all() { return live_systems(); }

void ParticleSystem::on_awake() {
  std::uint32_t seed = random_seed;
  if (seed == 0) seed = static_cast<std::uint32_t>(engine().random().range(1, 0x7fffffff));
  rng_.seed(seed);
}

void ParticleSystem::on_enable() {
  live_systems().push_back(this);
  if (play_on_awake) play();
}

void ParticleSystem::on_disable() {
  std::erase(live_systems(), this);
  // Clears the particles too, so enabling the system again starts with none left over.
  stop(true);
}

void ParticleSystem::on_update() {
  const Time& t = engine().time();
  simulate(use_unscaled_time ? t.unscaled_delta_time() : t.delta_time());
}

void ParticleSystem::play() {
  // Both flags are needed: a one-shot system whose cycle has ended but whose particles still live
  // is playing without emitting, and play() must restart it.
  if (playing_ && emitting_) return;
  time_ = 0.0f;
  emit_debt_ = 0.0f;
  playing_ = emitting_ = true;
  particles_.reserve(static_cast<std::size_t>(std::clamp(max_particles, 0, 100000)));
}

void ParticleSystem::stop(bool clear_particles) {
  playing_ = emitting_ = false;
  if (clear_particles) particles_.clear();
}

void ParticleSystem::emit(int count) {
  for (int i = 0; i < count; ++i) spawn();
}

float ParticleSystem::pick(Range r) {
  // An empty or reversed range gives min, since the distribution requires min <= max. No random
  // number is used up.
  if (r.max <= r.min) return r.min;
  return std::uniform_real_distribution<float>(r.min, r.max)(rng_);
}

void ParticleSystem::spawn() {
  // At the cap the particle is dropped silently; a negative max_particles counts as 0.
  if (particles_.size() >= static_cast<std::size_t>(std::max(max_particles, 0))) return;
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  glm::vec3 dir, offset;
  if (shape == Shape::Sphere) {
    // A uniform height z with a uniform angle covers the sphere evenly, without crowding at the
    // poles.
    const float z = 2.0f * unit(rng_) - 1.0f, phi = kTwoPi * unit(rng_);
    const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
    dir = {s * std::cos(phi), s * std::sin(phi), z};
    // The cube root fills the volume evenly: a draw of 0.125 lands at half the radius.
    offset = dir * shape_radius * std::cbrt(unit(rng_));
  } else {
    // Uniform over the spherical cap of the cone's half angle.
    const float cos_max = std::cos(glm::radians(std::clamp(cone_angle, 0.0f, 180.0f)));
    // cos_t is uniform from cos_max to 1. For a 90 degree cone cos_max is 0, so a draw of 0.5
    // gives 60 degrees off the axis.
    const float cos_t = 1.0f - unit(rng_) * (1.0f - cos_max);
    const float sin_t = std::sqrt(std::max(0.0f, 1.0f - cos_t * cos_t));
    const float phi = kTwoPi * unit(rng_);
    dir = {sin_t * std::cos(phi), sin_t * std::sin(phi), cos_t};
    // The square root spreads starts evenly over the disc: a draw of 0.25 lands at half the
    // radius.
    const float r = shape_radius * std::sqrt(unit(rng_)), a = kTwoPi * unit(rng_);
    offset = {r * std::cos(a), r * std::sin(a), 0.0f};
  }
  Particle p;
  const float speed = pick(start_speed);
  if (world_space) {
    const Transform& t = object().transform();
    p.position = t.transform_point(offset);
    p.velocity = t.rotation() * dir * speed;
  } else {
    p.position = offset;
    p.velocity = dir * speed;
  }
  p.color = glm::mix(start_color_a, start_color_b, unit(rng_));
  p.size = pick(start_size);
  p.rotation = glm::radians(pick(start_rotation));
  p.lifetime = std::max(pick(start_lifetime), 1e-3f);
  particles_.push_back(p);
}

void ParticleSystem::simulate(float dt) {
  if (!(dt > 0.0f)) return;
  glm::vec3 gravity(0.0f, -kGravity * gravity_modifier, 0.0f);
  // Local particles live in the object's frame, so world down is turned into it by the inverse
  // rotation.
  if (!world_space) gravity = glm::conjugate(object().transform().rotation()) * gravity;
  // The clamp stops a particle rather than reversing it when drag * dt passes 1.
  const float keep = std::clamp(1.0f - drag * dt, 0.0f, 1.0f);
  for (std::size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The last particle fills the gap and i stays put, so the moved one is handled next. Order
      // is not kept.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    p.velocity = (p.velocity + gravity * dt) * keep;
    p.position += p.velocity * dt;
    ++i;
  }

  const float cycle = std::max(duration, kMinDuration);
  float remaining = dt;
  for (int guard = 0; emitting_ && remaining > 0.0f && guard < kMaxCyclesPerStep; ++guard) {
    // Steps end at the cycle boundary: at 0.9 of a looping 1 s cycle, a dt of 0.3 runs as 0.1 and
    // then 0.2.
    const float step = std::min(remaining, cycle - time_);
    const float t0 = time_, t1 = time_ + step;
    // The interval is half-open, so a burst on the edge of two steps fires once.
    for (const Burst& b : bursts)
      if (b.time >= t0 && b.time < t1 && b.count > 0)
        emit(std::max(1, static_cast<int>(std::lround(static_cast<float>(b.count) * quality_scale))));
    // Fractions carry over: at 10 per second and steps of 0.016 s each adds 0.16, so the seventh
    // reaches 1.12, emits one and keeps 0.12.
    emit_debt_ += std::max(rate_over_time * quality_scale, 0.0f) * step;
    const int n = static_cast<int>(emit_debt_);
    emit_debt_ -= static_cast<float>(n);
    emit(n);
    time_ = t1;
    remaining -= step;
    if (time_ >= cycle) {
      if (looping)
        time_ = 0.0f;
      else
        emitting_ = false;
    }
  }
  if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

}  // namespace ks
