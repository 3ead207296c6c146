#pragma once
// The bike vehicle controller: drives the player's bike on the physics layer from the virtual axes
// ("Vertical" throttles and brakes, "Horizontal" leans: positive forward, negative back). The bike lives in
// the plane of the screen: it rides toward +X on its own +X axis, pitching about Z.
//
// The bike is one Bullet body (on this object) whose colliders include two wheel spheres; the controller
// finds the ground under each wheel with a ray, pushes the bike along the ground while the rear wheel
// touches it, and turns it with torques: a wheelie or a nose-down lean on the ground, a flip in the air.
// The game switches it on and off, reads its speed and writes the four settings the upgrades give it.
//
// The rider holds on through landings that meet the ground near its angle and not too hard; past either
// limit he is thrown (rider_thrown()), and the game counts that as a crash.
#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {

class AudioSource;
struct Collision;
class Rigidbody;
class SceneObject;

class BikeController : public Component {
 public:
  KS_COMPONENT(BikeController)

  /// What the garage's upgrades set. top_speed is in the speed's own units (km/h): 30 is a starting bike,
  /// 70 a fully upgraded one. drive_power scales the pull of the engine, brake_power the brakes and the
  /// turn in the air, wheelie_limit (degrees) how far back the bike may rear up on its rear wheel.
  struct Settings {
    float top_speed = 30.0f;
    float drive_power = 1.0f;
    float brake_power = 15.0f;
    float wheelie_limit = 30.0f;
  };
  Settings settings;

  /// Off: no throttle, brake or lean is taken from the axes; the bike rolls freely.
  bool on = true;

  // --- set by the scene ---
  /// Wheel objects (children of the bike), spun to match the speed; their positions are the wheel centres.
  Ref<SceneObject> rear_wheel;
  Ref<SceneObject> front_wheel;
  float wheel_radius = 0.36f;
  /// The engine's note (optional): a looping source whose pitch follows the revs.
  Ref<AudioSource> engine_sound;
  /// The wheels' looks, spun with the wheels (optional).
  Ref<SceneObject> rear_wheel_model;
  Ref<SceneObject> front_wheel_model;
  /// Layers the wheels stand on (the bike's own layer must not be in it).
  std::uint32_t ground_mask = 0xffffffffu;

  /// The current speed in km/h as the speedometer reads it off the driven rear wheel: the bike's speed, or
  /// the wheel's where it spins faster (held against something with the throttle open, or in the air).
  /// 2 means crawling.
  [[nodiscard]] float current_speed() const { return current_speed_; }
  /// The rear wheel's rim speed in m/s.
  [[nodiscard]] float wheel_speed() const { return wheel_speed_; }
  /// Signed speed along the bike's nose, in m/s.
  [[nodiscard]] float forward_speed() const { return forward_speed_; }
  [[nodiscard]] bool rear_grounded() const { return rear_ground_; }
  [[nodiscard]] bool front_grounded() const { return front_ground_; }
  [[nodiscard]] bool grounded() const { return rear_ground_ || front_ground_; }
  /// The nose's angle above the ground under the bike (or above the horizon in the air), in degrees.
  [[nodiscard]] float pitch_to_ground() const { return pitch_to_ground_; }
  [[nodiscard]] const glm::vec3& ground_normal() const { return ground_normal_; }
  /// The throttle and lean the controller used in the last step (-1..1).
  [[nodiscard]] float throttle() const { return throttle_; }
  [[nodiscard]] float lean() const { return lean_; }

  /// How the bike last came down after a flight of at least kShortestFlight.
  struct Landing {
    float air_time = 0.0f;  // seconds with neither wheel on the ground before it
    float pitch = 0.0f;     // the nose's angle to the ground it met, degrees (nose up positive)
    float impact = 0.0f;    // speed into that ground, m/s
    bool thrown = false;    // past a limit: the rider came off
  };
  /// Shorter hops (over bumps, off small steps) are not landings.
  static constexpr float kShortestFlight = 0.2f;
  /// Coming down further off the ground's angle than this (degrees, either way) throws the rider.
  static constexpr float kLandingAngle = 40.0f;
  /// So does coming down faster than this into the ground (m/s): a fall of about 3.3 m onto the flat.
  static constexpr float kLandingImpact = 8.0f;
  /// Landings so far while on (counts up, so a reader can tell a new one).
  [[nodiscard]] int landings() const { return landings_; }
  [[nodiscard]] const Landing& last_landing() const { return last_landing_; }
  /// The rider was thrown off by a landing since the controller was last enabled.
  [[nodiscard]] bool rider_thrown() const { return rider_thrown_; }
  /// Seconds the bike has been in the air (0 while a wheel is on the ground).
  [[nodiscard]] float air_time() const { return air_time_; }

 protected:
  void on_enable() override;
  void on_fixed_update() override;
  void on_update() override;
  void on_collision_enter(const Collision& collision) override;

 private:
  /// Judges the touchdown after a flight on ground of this normal.
  void land(const glm::vec3& normal, float impact);
  struct Probe {
    bool hit = false;
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float gap = 0.0f;  // distance from the wheel's underside to the ground
  };
  Probe probe(const SceneObject& wheel, const glm::vec3& down) const;

  Ref<Rigidbody> body_;
  float current_speed_ = 0.0f;
  float forward_speed_ = 0.0f;
  float pitch_to_ground_ = 0.0f;
  float throttle_ = 0.0f;
  float lean_ = 0.0f;
  float wheel_spin_ = 0.0f;
  float wheel_speed_ = 0.0f;
  float air_time_ = 0.0f;
  int landings_ = 0;
  Landing last_landing_;
  bool rider_thrown_ = false;
  glm::vec3 ground_normal_{0.0f, 1.0f, 0.0f};
  bool rear_ground_ = false;
  bool front_ground_ = false;
};

}  // namespace ks
