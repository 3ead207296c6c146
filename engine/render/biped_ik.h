#pragma once
// A full-body IK solver for a biped built of plain scene objects. Each arm and leg is a chain of three
// objects, each the child of the one before: upper (shoulder or hip joint), lower (elbow or knee) and end
// (hand or foot). The upper objects hang under `body` (the hips), directly or through other objects.
//
// Each late frame the solver starts from the rest pose (taken when it starts), pulls the body toward the
// effectors its limbs cannot reach (by `body_pull`), then bends every limb with an effector so that its end
// lands on the effector, as far as the limb reaches, the middle joint bending toward the limb's bend hint.
// A limb without an effector keeps its rest pose. The ends keep their pose relative to the lower bone.
//
// Components that set effectors from their own late-frame hook must come before the solver (an earlier
// object, or earlier on the same object); otherwise what they set is reached a frame later.
//
// Depends on: core (component, transform, handles).
#include <array>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {

class SceneObject;

class BipedIk final : public Component {
 public:
  KS_COMPONENT(BipedIk)

  enum Limb : int { kLeftHand = 0, kRightHand, kLeftFoot, kRightFoot, kLimbCount };

  struct Chain {
    Ref<SceneObject> upper, lower, end;
    /// Where the middle joint points, in the body's frame (elbows back, knees forward).
    glm::vec3 bend_hint{0.0f, 0.0f, 1.0f};
  };

  Ref<SceneObject> body;
  std::array<Chain, kLimbCount> limbs;
  /// How far the body follows effectors out of reach: 0 stays put, 1 closes the whole gap (shared
  /// among the limbs that reach).
  float body_pull = 0.5f;

  /// Sets a limb's effector (world space); from now on the limb reaches for it.
  void set_effector_position(Limb limb, const glm::vec3& world);
  [[nodiscard]] glm::vec3 effector_position(Limb limb) const { return effectors_[limb].position; }
  /// Stops a limb reaching: it goes back to its rest pose.
  void clear_effector(Limb limb) { effectors_[limb].set = false; }

  /// Solves now (the late-frame hook calls it). Chains with a missing object are left alone.
  void solve();

 protected:
  void on_start() override;
  void on_late_update() override { solve(); }

 private:
  struct Rest {
    bool taken = false;
    glm::quat upper{1.0f, 0.0f, 0.0f, 0.0f}, lower{1.0f, 0.0f, 0.0f, 0.0f};
    float upper_length = 0.0f, lower_length = 0.0f;
  };
  struct Effector {
    glm::vec3 position{0.0f};
    bool set = false;
  };
  void take_rest();
  void reach(const Chain& chain, const Rest& rest, const glm::vec3& target);

  std::array<Rest, kLimbCount> rest_{};
  std::array<Effector, kLimbCount> effectors_{};
  glm::vec3 body_rest_{0.0f};
  bool body_rest_taken_ = false;
};

}  // namespace ks
