/*
 * Converts between local and world poses and caches each transform's world matrix and rotation.
 * Reads go through refresh, which first brings the parent chain up to date, then rebuilds only if
 * a local value, the parent or the parent's stamp differs from what the cache was made from.
 * File-wide counters supply the stamps and the ReadScope numbers, with no locking, so transforms
 * must be used from one thread at a time.
 */
#include "engine/core/transform.h"

#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene_object.h"

namespace ks {

// Translation * rotation * scale: a point is scaled first, then rotated, then moved.
glm::mat4 Transform::local_matrix() const {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), local_position);
  m *= glm::mat4_cast(local_rotation);
  return glm::scale(m, local_scale);
}

namespace {
std::uint64_t g_last_stamp = 0;
// The live ReadScope's number (0: none) and how deep scopes are nested; numbers are never reused.
std::uint64_t g_scope = 0;
std::uint64_t g_last_scope = 0;
int g_scope_depth = 0;
// A setter inside a scope: what was checked before it may have moved, so checks start over.
void moved() {
  // A fresh number makes every checked_in_ stale at once, without visiting the transforms. Outside
  // a scope nothing is skipped, so there is nothing to invalidate.
  if (g_scope != 0) g_scope = ++g_last_scope;
}
// Bitwise, so a NaN never matches and is recomputed every time, as before there was any keeping.
bool same(const glm::vec3& a, const glm::vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same(const glm::quat& a, const glm::quat& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

Transform::ReadScope::ReadScope() {
  // Only the outermost scope takes a number; nested ones share it and the checks already made
  // under it.
  if (g_scope_depth++ == 0) g_scope = ++g_last_scope;
}

Transform::ReadScope::~ReadScope() {
  if (--g_scope_depth == 0) g_scope = 0;
}

void Transform::refresh() const {
  if (g_scope != 0 && checked_in_ == g_scope) return;
  checked_in_ = g_scope;
  const SceneObject* p = owner_.parent();
  const Transform* parent = p ? &p->transform() : nullptr;
  // The parent goes first, up to the root, so the stamp read next is its current one.
  if (parent) parent->refresh();
  const std::uint64_t parent_stamp = parent ? parent->stamp_ : 0;
  // A rebuilt parent has a new stamp, which is how a change high in the chain reaches each
  // descendant when it is next read.
  if (stamp_ != 0 && made_parent_ == parent && made_parent_stamp_ == parent_stamp &&
      same(made_position_, local_position) && same(made_rotation_, local_rotation) &&
      same(made_scale_, local_scale))
    return;
  world_ = parent ? parent->world_ * local_matrix() : local_matrix();
  world_rotation_ = parent ? parent->world_rotation_ * local_rotation : local_rotation;
  made_position_ = local_position;
  made_rotation_ = local_rotation;
  made_scale_ = local_scale;
  made_parent_ = parent;
  made_parent_stamp_ = parent_stamp;
  stamp_ = ++g_last_stamp;
}

glm::mat4 Transform::parent_matrix() const {
  const SceneObject* p = owner_.parent();
  return p ? p->transform().world_matrix() : glm::mat4(1.0f);
}

glm::mat4 Transform::world_matrix() const {
  refresh();
  return world_;
}

std::uint64_t Transform::world_stamp() const {
  refresh();
  return stamp_;
}

// Needs only the parent's matrix, so this transform's own cache is not rebuilt just to read its
// position.
glm::vec3 Transform::position() const {
  const SceneObject* p = owner_.parent();
  return p ? glm::vec3(p->transform().world_matrix() * glm::vec4(local_position, 1.0f)) : local_position;
}

void Transform::set_position(const glm::vec3& world) {
  moved();
  const SceneObject* p = owner_.parent();
  // With an unrotated, unscaled parent at (10, 0, 0), world (12, 0, 0) becomes local (2, 0, 0).
  local_position =
      p ? glm::vec3(glm::inverse(p->transform().world_matrix()) * glm::vec4(world, 1.0f)) : world;
}

glm::quat Transform::rotation() const {
  if (!owner_.parent()) return local_rotation;
  refresh();
  return world_rotation_;
}

void Transform::set_rotation(const glm::quat& world) {
  moved();
  const SceneObject* p = owner_.parent();
  // World is parent * local, so local is inverse(parent) * world; normalizing keeps rounding
  // errors from building up.
  local_rotation = glm::normalize(p ? glm::inverse(p->transform().rotation()) * world : world);
}

glm::quat Transform::euler_to_quat(const glm::vec3& d) {
  const glm::vec3 r = glm::radians(d);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return qy * qx * qz;  // roll first, then pitch, then yaw
}

glm::vec3 Transform::quat_to_euler(const glm::quat& q) {
  // Inverse of euler_to_quat: R = Ry * Rx * Rz.
  const glm::mat3 m = glm::mat3_cast(q);
  // Rounding can push the sine just past 1, where asin would return NaN.
  const float sx = glm::clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(sx), y, z;
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Near a pitch of +90 or -90 degrees yaw and roll turn about the same axis, so roll is set to
    // 0 and yaw takes both: pitch 90, yaw 50, roll 20 reads back as 90, 30, 0.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
  // Negative angles wrap upward, so -30 reads as 330.
  for (int i = 0; i < 3; ++i)
    if (deg[i] < 0.0f) deg[i] += 360.0f;
  return deg;
}

glm::vec3 Transform::euler_angles() const { return quat_to_euler(rotation()); }
void Transform::set_euler_angles(const glm::vec3& degrees) { set_rotation(euler_to_quat(degrees)); }
glm::vec3 Transform::local_euler_angles() const { return quat_to_euler(local_rotation); }
void Transform::set_local_euler_angles(const glm::vec3& degrees) {
  moved();
  local_rotation = euler_to_quat(degrees);
}

glm::vec3 Transform::transform_point(const glm::vec3& local) const {
  return glm::vec3(world_matrix() * glm::vec4(local, 1.0f));
}
glm::vec3 Transform::inverse_transform_point(const glm::vec3& world) const {
  return glm::vec3(glm::inverse(world_matrix()) * glm::vec4(world, 1.0f));
}

void Transform::rotate_local(const glm::vec3& degrees) {
  moved();
  local_rotation = glm::normalize(local_rotation * euler_to_quat(degrees));
}

void Transform::look_at(const glm::vec3& target, const glm::vec3& up) {
  const glm::vec3 dir = target - position();
  // A target at this position gives no direction to normalize, so the rotation stays as it is.
  if (glm::length(dir) < 1e-6f) return;
  // glm's quatLookAt faces -Z; we face +Z.
  set_rotation(glm::quatLookAt(-glm::normalize(dir), up));
}

}  // namespace ks
