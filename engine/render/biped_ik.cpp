/*
 * Poses two-bone limbs so that their ends land on world-space targets. The order of passes in
 * solve() matters: record any missing rest data, put the body and limbs back to rest, shift the
 * body toward targets that are too far, and only then bend the limbs, whose roots have moved with
 * the body. take_rest() supplies the rotations and bone lengths that the later passes read, and
 * reach() bends one chain with them. Setting an effector only stores it until the next solve.
 */
#include "engine/render/biped_ik.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "engine/core/scene_object.h"

namespace ks {
namespace {

// The shortest turn that takes direction `from` onto direction `to`.
glm::quat turn_between(glm::vec3 from, glm::vec3 to) {
  const float lf = glm::length(from), lt = glm::length(to);
  if (lf < 1e-6f || lt < 1e-6f) return {1.0f, 0.0f, 0.0f, 0.0f};
  from /= lf;
  to /= lt;
  const float c = glm::dot(from, to);
  if (c > 0.99999f) return {1.0f, 0.0f, 0.0f, 0.0f};
  // Near half a turn both 1 + c and the cross product shrink to zero, so the general formula at
  // the end would have no usable axis.
  if (c < -0.99999f) {
    // Half a turn about any axis square to `from`.
    glm::vec3 axis = glm::cross(from, glm::vec3(1.0f, 0.0f, 0.0f));
    if (glm::length(axis) < 1e-3f) axis = glm::cross(from, glm::vec3(0.0f, 1.0f, 0.0f));
    return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  // With w = 1 + cos and a vector part of length sin, normalising yields the half angle a
  // quaternion needs. For a quarter turn both are 1, so w becomes 0.707, the cosine of 45 degrees.
  return glm::normalize(glm::quat(1.0f + c, glm::cross(from, to)));
}

bool complete(const BipedIk::Chain& c) { return c.upper && c.lower && c.end; }

}  // namespace

void BipedIk::set_effector_position(Limb limb, const glm::vec3& world) { effectors_[limb] = {world, true}; }

void BipedIk::on_start() { take_rest(); }

void BipedIk::take_rest() {
  if (body && !body_rest_taken_) {
    body_rest_ = body->transform().local_position;
    body_rest_taken_ = true;
  }
  for (int i = 0; i < kLimbCount; ++i) {
    const Chain& c = limbs[static_cast<std::size_t>(i)];
    Rest& r = rest_[static_cast<std::size_t>(i)];
    // Each limb is recorded once, so a later call cannot take a solved pose for the rest pose.
    if (r.taken || !complete(c)) continue;
    r.upper = c.upper->transform().local_rotation;
    r.lower = c.lower->transform().local_rotation;
    // World-space lengths, fixed from here on: scaling the biped later does not change them.
    r.upper_length = glm::distance(c.upper->transform().position(), c.lower->transform().position());
    r.lower_length = glm::distance(c.lower->transform().position(), c.end->transform().position());
    r.taken = true;
  }
}

void BipedIk::solve() {
  take_rest();  // chains wired after start
  // The rest pose first, so each frame's answer depends on the effectors only.
  if (body && body_rest_taken_) body->transform().local_position = body_rest_;
  for (int i = 0; i < kLimbCount; ++i) {
    const Chain& c = limbs[static_cast<std::size_t>(i)];
    const Rest& r = rest_[static_cast<std::size_t>(i)];
    if (!r.taken || !complete(c)) continue;
    c.upper->transform().local_rotation = r.upper;
    c.lower->transform().local_rotation = r.lower;
  }

  if (body && body_pull > 0.0f) {
    glm::vec3 gap(0.0f);
    int reaching = 0;
    for (int i = 0; i < kLimbCount; ++i) {
      const Chain& c = limbs[static_cast<std::size_t>(i)];
      const Rest& r = rest_[static_cast<std::size_t>(i)];
      if (!r.taken || !complete(c) || !effectors_[static_cast<std::size_t>(i)].set) continue;
      ++reaching;
      const glm::vec3 to = effectors_[static_cast<std::size_t>(i)].position - c.upper->transform().position();
      // Bones of 0.5 and 0.5 give a reach of 0.98, so a target 1.48 away adds 0.5 along its
      // direction to the gap.
      const float d = glm::length(to), reach = (r.upper_length + r.lower_length) * 0.98f;
      if (d > reach) gap += to * ((d - reach) / d);
    }
    if (reaching > 0) {
      Transform& t = body->transform();
      // The divisor counts limbs within reach too. With two effectors, one of them 0.4 too far,
      // and a pull of 0.5, the body moves 0.4 * 0.5 / 2 = 0.1.
      t.set_position(t.position() + gap * (std::clamp(body_pull, 0.0f, 1.0f) / static_cast<float>(reaching)));
    }
  }

  for (int i = 0; i < kLimbCount; ++i) {
    const Effector& e = effectors_[static_cast<std::size_t>(i)];
    const Rest& r = rest_[static_cast<std::size_t>(i)];
    if (e.set && r.taken && complete(limbs[static_cast<std::size_t>(i)]))
      reach(limbs[static_cast<std::size_t>(i)], r, e.position);
  }
}

void BipedIk::reach(const Chain& chain, const Rest& rest, const glm::vec3& target) {
  Transform& upper = chain.upper->transform();
  Transform& lower = chain.lower->transform();
  const float a = rest.upper_length, b = rest.lower_length;
  if (a < 1e-5f || b < 1e-5f) return;

  const glm::vec3 root = upper.position();
  glm::vec3 to = target - root;
  float d = glm::length(to);
  // A target on the joint itself gives no direction, so the upper bone's own -Y is used and
  // nothing divides by zero.
  const glm::vec3 dir = d > 1e-6f ? to / d : upper.rotation() * glm::vec3(0.0f, -1.0f, 0.0f);
  // Out of reach the limb straightens toward the target; folded past its shortest it stops there.
  d = std::clamp(d, std::abs(a - b) + 1e-4f, (a + b) * 0.9995f);

  // Without a body the bend hint is read in world axes.
  const glm::quat frame = body ? body->transform().rotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  glm::vec3 hint = frame * chain.bend_hint;
  glm::vec3 side = hint - dir * glm::dot(hint, dir);
  if (glm::length(side) < 1e-5f) {
    // The hint lies along the limb: bend the way the limb bends now.
    const glm::vec3 now = lower.position() - root;
    side = now - dir * glm::dot(now, dir);
  }
  side = glm::length(side) > 1e-6f ? glm::normalize(side) : glm::vec3(0.0f, 0.0f, 1.0f);

  // The middle joint, from the triangle of the two bones and the distance to the target.
  const float along = (a * a - b * b + d * d) / (2.0f * d);
  // For a = b = 0.5 and d = 0.6, along is 0.3 and out is 0.4. The max keeps rounding from putting
  // a negative number under the root.
  const float out = std::sqrt(std::max(a * a - along * along, 0.0f));
  const glm::vec3 middle = root + dir * along + side * out;
  const glm::vec3 end = root + dir * d;

  upper.set_rotation(turn_between(lower.position() - root, middle - root) * upper.rotation());
  // Read again after the upper bone has turned, because the lower joint is its child and has moved
  // with it.
  const glm::vec3 elbow = lower.position();
  lower.set_rotation(turn_between(chain.end->transform().position() - elbow, end - elbow) * lower.rotation());
}

}  // namespace ks
