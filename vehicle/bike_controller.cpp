#include "vehicle/bike_controller.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/audio/audio_source.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/runtime/runtime.h"

namespace ks {

namespace {
constexpr float kKmh = 3.6f;           // m/s to the speed's units
constexpr float kBaseAccel = 5.0f;     // m/s^2 of pull at drive power 1
constexpr float kBrakeDecel = 7.0f;    // m/s^2 at brake power 0, rising with it
constexpr float kReverseSpeed = 2.0f;  // m/s backwards on a held brake at a standstill
constexpr float kProbeReach = 0.25f;   // how far below a wheel still counts as touching
constexpr float kStick = 4.0f;         // m/s^2 pressing the bike onto the ground (keeps it in loops)
constexpr float kGroundLean = 9.0f;    // rad/s^2 per unit of lean on the ground, at wheelie limit 30
constexpr float kAirTurn = 0.45f;      // rad/s^2 per point of brake power, in the air
constexpr float kMaxSpin = 6.5f;       // rad/s the bike may turn at most
constexpr float kSpinDamping = 3.0f;   // 1/s: how fast an unsteered turn dies down on the ground
constexpr float kAirDamping = 3.0f;    // the same in the air: unsteered, the bike soon holds its angle
constexpr float kNoseDown = 20.0f;     // degrees below the ground line a full forward lean holds
constexpr float kPitchGain = 4.0f;     // 1/s: how briskly the held pitch is reached
constexpr float kRolling = 0.4f;       // m/s^2 a coasting bike loses
constexpr float kRunaway = 1.5f;       // times the top speed at which the engine starts to hold back
constexpr float kHoldSpeed = 1.5f;     // m/s below which a bike without throttle holds its place
constexpr float kSettle = 1.0f;        // m/s into the ground below which a touch is no landing
constexpr float kWheelGrip = 1.0f;     // 1/s: how fast the ground brings a spinning rear wheel to its speed
constexpr float kWheelDrag = 0.5f;     // 1/s: how fast a wheel spinning free in the air slows down

float signed_angle_z(const glm::vec3& from, const glm::vec3& to) {
  return std::atan2(from.x * to.y - from.y * to.x, from.x * to.x + from.y * to.y);
}
}  // namespace

void BikeController::on_enable() {
  body_ = object().get_component<Rigidbody>();
  air_time_ = 0.0f;
  wheel_speed_ = 0.0f;
  rider_thrown_ = false;
}

void BikeController::land(const glm::vec3& normal, float impact) {
  const glm::vec3 n = glm::normalize(glm::vec3(normal.x, normal.y, 0.0f) + glm::vec3(0.0f, 1e-6f, 0.0f));
  const Transform& t = object().transform();
  const glm::vec3 nose = glm::normalize(glm::vec3(t.right().x, t.right().y, 0.0f));
  Landing l;
  l.air_time = air_time_;
  l.pitch = glm::degrees(signed_angle_z(glm::vec3(n.y, -n.x, 0.0f), nose));
  l.impact = std::max(impact, 0.0f);
  l.thrown = std::abs(l.pitch) > kLandingAngle || l.impact > kLandingImpact;
  last_landing_ = l;
  ++landings_;
  rider_thrown_ = rider_thrown_ || l.thrown;
  air_time_ = 0.0f;
  if (engine().trace().enabled()) {
    const glm::vec3 at = t.position();
    engine().trace().emit("landing", {{"x", at.x},
                                      {"y", at.y},
                                      {"air", l.air_time},
                                      {"pitch", l.pitch},
                                      {"impact", l.impact},
                                      {"thrown", l.thrown}});
  }
}

void BikeController::on_collision_enter(const Collision& collision) {
  // A wheel or the frame meeting the ground before either wheel's ray saw it: a steep or sideways landing.
  if (!on || air_time_ < kShortestFlight || collision.contact_count == 0 || !collision.collider) return;
  const int layer = static_cast<const Component*>(collision.collider)->object().layer();
  if (layer < 0 || layer > 31 || !(ground_mask & (1u << layer))) return;
  const glm::vec3 n = collision.points[0].normal;
  // Coming down, not lying against something already (a bike on its side settles with contacts too).
  const float impact = glm::dot(collision.relative_velocity, n);
  if (impact > kSettle) land(n, impact);
}

BikeController::Probe BikeController::probe(const SceneObject& wheel, const glm::vec3& down) const {
  Probe p;
  auto* world = engine().service<PhysicsWorld>();
  if (!world) return p;
  const glm::vec3 centre = wheel.transform().position();
  const auto hit = world->raycast(centre, down, wheel_radius + kProbeReach, ground_mask);
  if (!hit) return p;
  p.hit = true;
  p.normal = hit->normal;
  p.gap = hit->distance - wheel_radius;
  return p;
}

void BikeController::on_fixed_update() {
  Rigidbody* body = body_.get();
  if (!body || !body->in_world()) return;
  const float dt = engine().time().fixed_delta_time();
  const Transform& t = object().transform();
  const glm::vec3 nose = glm::normalize(glm::vec3(t.right().x, t.right().y, 0.0f));
  const glm::vec3 velocity = body->velocity();

  Probe rear = rear_wheel ? probe(*rear_wheel, -t.up()) : Probe{};
  // Reared up high, the bike's own down points behind it: look straight down for the wheel it stands on.
  if (!rear.hit && rear_ground_ && rear_wheel) rear = probe(*rear_wheel, {0.0f, -1.0f, 0.0f});
  const Probe front = front_wheel ? probe(*front_wheel, -t.up()) : Probe{};
  rear_ground_ = rear.hit;
  front_ground_ = front.hit;
  const bool held = body->is_kinematic();
  ground_normal_ = rear.hit && front.hit ? glm::normalize(rear.normal + front.normal)
                   : rear.hit            ? rear.normal
                   : front.hit           ? front.normal
                                         : glm::vec3(0.0f, 1.0f, 0.0f);

  forward_speed_ = glm::dot(velocity, nose);
  current_speed_ = glm::length(velocity) * kKmh;
  const glm::vec3 ground_tangent = glm::normalize(glm::vec3(ground_normal_.y, -ground_normal_.x, 0.0f));
  pitch_to_ground_ = glm::degrees(signed_angle_z(ground_tangent, nose));

  const Input& in = engine().input();
  throttle_ = on ? std::clamp(in.axis("Vertical"), -1.0f, 1.0f) : 0.0f;
  lean_ = on ? std::clamp(in.axis("Horizontal"), -1.0f, 1.0f) : 0.0f;
  const float mass = body->mass();

  if (grounded()) {
    if (on && air_time_ >= kShortestFlight) land(ground_normal_, -glm::dot(velocity, ground_normal_));
    air_time_ = 0.0f;
  } else if (!held) {
    air_time_ += dt;
  }

  // The rear wheel: the engine spins it up, the ground's grip brings it to the road's speed, so held
  // against something with the throttle open it spins on (and the speedometer shows it).
  {
    const float top = std::max(settings.top_speed / kKmh, 0.1f);
    if (held) {
      wheel_speed_ = 0.0f;
    } else {
      if (throttle_ > 0.0f && wheel_speed_ < top)
        wheel_speed_ += kBaseAccel * std::max(settings.drive_power, 0.0f) * throttle_ *
                        std::sqrt(1.0f - std::max(wheel_speed_, 0.0f) / top) * dt;
      if (throttle_ < 0.0f)
        wheel_speed_ -= std::copysign(std::min(std::abs(wheel_speed_), kBrakeDecel * dt), wheel_speed_);
      if (rear.hit) {
        const glm::vec3 along = glm::dot(ground_tangent, nose) >= 0.0f ? ground_tangent : -ground_tangent;
        wheel_speed_ += (glm::dot(velocity, along) - wheel_speed_) * std::min(1.0f, kWheelGrip * dt);
      } else if (throttle_ <= 0.0f) {
        wheel_speed_ *= std::max(0.0f, 1.0f - kWheelDrag * dt);
      }
    }
  }
  current_speed_ = std::max(current_speed_, std::abs(wheel_speed_) * kKmh);

  // Drive and brakes act along the ground through the rear wheel.
  if (rear.hit) {
    const glm::vec3 along = glm::dot(ground_tangent, nose) >= 0.0f ? ground_tangent : -ground_tangent;
    const float top = settings.top_speed / kKmh;
    const float v = glm::dot(velocity, along);
    float accel = 0.0f;
    if (throttle_ > 0.0f) {
      if (v < top)
        accel = kBaseAccel * std::max(settings.drive_power, 0.0f) * throttle_ *
                std::sqrt(1.0f - std::max(v, 0.0f) / top);
    } else if (throttle_ < 0.0f) {
      const float brake = kBrakeDecel + 0.2f * std::max(settings.brake_power, 0.0f);
      if (v > 0.3f)
        accel = -std::min(brake * -throttle_, v / dt);
      else if (v > -kReverseSpeed)
        accel = 2.0f * throttle_;
    }
    if (accel != 0.0f) body->add_force(along * (accel * mass), ForceMode::Force);
    // Rolling: a coasting bike slows gently.
    if (throttle_ == 0.0f && std::abs(v) > 0.05f)
      body->add_force(-along * (std::copysign(kRolling, v) * mass), ForceMode::Force);
    // A bike left standing on a slope stays put, as if its brake were on.
    if (throttle_ == 0.0f && std::abs(v) < kHoldSpeed) {
      if (auto* world = engine().service<PhysicsWorld>())
        body->add_force(-along * (glm::dot(world->gravity(), along) * mass) - along * (v * mass / dt * 0.5f),
                        ForceMode::Force);
    }
    // Well beyond the top speed (down a steep hill) the engine holds back a little; short of that a hill
    // carries the bike on as fast as it likes, and the brake is the rider's to use.
    if (v > top * kRunaway) body->add_force(-along * (2.0f * mass), ForceMode::Force);
    body->add_force(-ground_normal_ * (kStick * mass), ForceMode::Force);
  }

  // Turning: lean on the ground (back lifts the front into a wheelie up to the limit), flips in the air.
  const float wz_before = body->angular_velocity().z;
  float wz = wz_before;
  glm::vec3 pivot = body->world_center_of_mass();
  if (grounded()) {
    // Leaning back rears the bike up toward the wheelie limit (all the way back: the limit itself); leaning
    // forward presses the nose down. The lean sets the pitch to hold; a stronger bike gets there faster.
    const float limit = std::max(settings.wheelie_limit, 1.0f);
    const float strength = kGroundLean * limit / 30.0f;
    const float target = lean_ < 0.0f ? -lean_ * limit : -lean_ * kNoseDown;
    // On the ground the bike turns about the wheel that stays down: the rear one in a wheelie.
    const SceneObject* stays = target >= pitch_to_ground_ ? rear_wheel.get() : front_wheel.get();
    if (stays) pivot = stays->transform().position() - ground_normal_ * wheel_radius;
    if (lean_ != 0.0f) {
      // The rider balances the bike's weight about that wheel, then turns it toward the pitch he wants.
      const glm::vec3 lever = body->world_center_of_mass() - pivot;
      glm::vec3 g{0.0f, -9.81f, 0.0f};
      if (auto* world = engine().service<PhysicsWorld>()) g = world->gravity();
      const float reach = std::max(glm::dot(lever, lever), 0.05f);
      wz -= (lever.x * g.y - lever.y * g.x) / reach * dt;
      const float wanted = glm::radians(target - pitch_to_ground_) * kPitchGain;
      wz += std::clamp(wanted - wz, -strength * dt, strength * dt);
    } else {
      wz *= std::max(0.0f, 1.0f - kSpinDamping * dt);
    }
  } else {
    wz += -lean_ * kAirTurn * std::max(settings.brake_power, 0.0f) * dt;
    if (lean_ == 0.0f) wz *= std::max(0.0f, 1.0f - kAirDamping * dt);
  }
  wz = std::clamp(wz, -kMaxSpin, kMaxSpin);
  const float dw = wz - wz_before;
  const glm::vec3 arm = body->world_center_of_mass() - pivot;
  body->set_velocity(body->velocity() + glm::vec3(-dw * arm.y, dw * arm.x, 0.0f));
  body->set_angular_velocity({0.0f, 0.0f, wz});
}

void BikeController::on_update() {
  // The revs rise with the road speed and jump a little with the throttle; idle when off.
  if (AudioSource* sound = engine_sound.get()) {
    const float revs = std::clamp(current_speed_ / std::max(settings.top_speed, 1.0f), 0.0f, 1.3f);
    sound->set_pitch(0.7f + 1.1f * revs + (on ? 0.25f * std::max(throttle_, 0.0f) : 0.0f));
    sound->set_volume(0.35f + 0.35f * std::max(throttle_, 0.0f));
  }
  // Wheels turn with the ground speed; only their look depends on it.
  if (wheel_radius <= 0.0f) return;
  wheel_spin_ -= glm::degrees(forward_speed_ / wheel_radius) * engine().time().delta_time();
  wheel_spin_ = std::fmod(wheel_spin_, 360.0f);
  for (const Ref<SceneObject>& w : {rear_wheel, front_wheel, rear_wheel_model, front_wheel_model})
    if (SceneObject* wheel = w.get())
      wheel->transform().local_rotation = Transform::euler_to_quat({0.0f, 0.0f, wheel_spin_});
}

}  // namespace ks
