#pragma once
// The older jointed bike: a frame, two forks and two wheels held by joints, with a rider made of joints who
// falls off as a loose ragdoll when the bike crashes. It reads the player's input each frame (the same
// virtual axes as the main bike: keys, gamepad or the touch pads), drives the rear wheel with torque,
// leans the rider, tilts the bike and hops; it finds flips and the ground under the rear wheel, and it
// carries out the crash, the restart (R, or two fingers) and the respawn at the last checkpoint (C, or one
// finger).
//
// The crash flags, the controllable switch and the score are shared by every rig (statics): a respawned
// rig clears them when it starts.
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/physics/physics_world.h"

namespace ks {
class AudioSource;
class ConfigurableJoint;
class Engine;
class HingeJoint;
class ParticleSystem;
class Rigidbody;
class SceneObject;
}  // namespace ks

class Motorcycle_Controller : public ks::Component {
 public:
  KS_COMPONENT(Motorcycle_Controller)

  // The rig's physics layers: a bike's parts never touch each other or the seated rider.
  static constexpr int kMotorcycleLayer = 9;
  static constexpr int kRagdollLayer = 10;

  static inline bool crash = false;
  static inline bool crashed = false;
  static inline bool isControllable = true;
  static inline int score = 0;
  /// The last rig created; null once it is destroyed.
  static Motorcycle_Controller* Instance();
  /// The respawn the checkpoints offer after a crash. They sit above this controller and fill it in at
  /// start-up (checkpoint.cpp); plain functions, so they are in place before any start-up code runs.
  struct Respawn {
    bool (*available)();                 // a last checkpoint has been reached
    void (*at_last_point)(ks::Engine&);  // a new rig there, the score set back
  };
  static inline Respawn respawn{nullptr, nullptr};

  bool forMobile = false;
  bool is2D = false;
  bool usingAccelerometer = false;
  ks::Ref<ks::Rigidbody> body;
  ks::Ref<ks::Rigidbody> frontFork;
  ks::Ref<ks::Rigidbody> rearFork;
  ks::Ref<ks::Rigidbody> frontWheel;
  ks::Ref<ks::Rigidbody> rearWheel;
  float speed = 60.0f;
  float acceleration = 60.0f;
  float groundedWeightFactor = 20.0f;
  float inAirRotationSpeed = 10.0f;
  float wheelieStrength = 15.0f;
  ks::Ref<ks::HingeJoint> leftHand;
  ks::Ref<ks::HingeJoint> rightHand;
  ks::Ref<ks::HingeJoint> leftFoot;
  ks::Ref<ks::HingeJoint> rightFoot;
  ks::Ref<ks::ConfigurableJoint> hips;
  glm::vec3 leanBackwardTargetPosition{0.0f};
  glm::vec3 leanForwardTargetPosition{0.0f};
  float leanSpeed = 2.0f;
  ks::Ref<ks::ParticleSystem> dirt;
  glm::vec4 scoreTextColor{1.0f};
  std::optional<ks::RaycastHit> hit;
  bool onGround = false;
  bool inAir = false;
  bool oneWheeling = false;
  ks::Ref<ks::AudioSource> audioSource;
  float pitch = 0.0f;
  bool flip = false;
  bool accelerate = false;
  bool brake = false;
  bool left = false;
  bool right = false;
  bool leftORright = false;
  bool jump = false;
  bool flipDone = false;
  float jumpDuration = 2.0f;

  /// The rear wheel of the rig that `part` belongs to (found from the root of its hierarchy): the rig's
  /// own when the root carries a controller, otherwise the root's child "RearWheel". Null when there is
  /// none.
  static ks::Rigidbody* rear_wheel_of(ks::SceneObject& part);
  /// Stops a wheel turning (a frozen wheel neither drives nor rolls).
  static void freeze_rotation(ks::Rigidbody* wheel, bool frozen);

 protected:
  void on_awake() override;
  void on_start() override;
  void on_update() override;
  void on_fixed_update() override;

 private:
  void read_input();
  void carry_out_crash();
  void follow(ks::SceneObject* target);
  [[nodiscard]] bool finger_zero_first(std::size_t at_least) const;
};
