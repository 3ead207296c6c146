// Private to the physics world: the helpers its sections share. Include only from its .cpp files.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include "engine/core/component.h"
#include "engine/core/scene.h"
#include "engine/core/stack_top.h"
#include "engine/core/time.h"
#include "engine/physics/bullet_memory.h"
#include "engine/physics/world_impl.h"

namespace ks::physics_detail {

// Tags our shapes carry in user index 2, so the global callbacks can trust the user pointer.
inline constexpr int kShapeTag = 0x6b730003;
inline constexpr btScalar kJointErp = 0.8f;

constexpr std::uint64_t pack(ObjectId id) {
  return (static_cast<std::uint64_t>(id.generation) << 32) | id.index;
}
inline std::pair<std::uint64_t, std::uint64_t> ignore_key(ObjectId a, ObjectId b) {
  const std::uint64_t x = pack(a), y = pack(b);
  return x < y ? std::pair{x, y} : std::pair{y, x};
}
inline int clamp_layer(int layer) { return layer >= 0 && layer < kLayerCount ? layer : 0; }

inline const WorldImpl* world_of(const btCollisionShape* shape) {
  return shape && shape->getUserIndex2() == kShapeTag ? static_cast<const WorldImpl*>(shape->getUserPointer())
                                                      : nullptr;
}
inline const WorldImpl* world_of(const btCollisionObject* object) {
  if (!object) return nullptr;
  const int tag = object->getUserIndex2();
  return tag == kBodyObject || tag == kColliderObject
             ? static_cast<const WorldImpl*>(object->getUserPointer())
             : nullptr;
}

// Compound children are filtered one by one: a body's colliders may sit on different layers.
inline bool child_shapes_may_collide(const btCollisionShape* a, const btCollisionShape* b) {
  const WorldImpl* w = world_of(a);
  if (!w) w = world_of(b);
  if (!w) return true;
  const std::uint32_t ca = w->collider_of_shape(a), cb = w->collider_of_shape(b);
  if (ca == kNone || cb == kNone) return true;
  return w->colliders_may_collide(ca, cb);
}

inline std::uint32_t collider_of_wrapper(const WorldImpl& w, const btCollisionObjectWrapper* wrap) {
  const std::uint32_t s = w.collider_of_shape(wrap->getCollisionShape());
  return s != kNone ? s : w.collider_at(wrap->getCollisionObject(), -1);
}

// Friction and bounciness per collider (compound children included). Friction mixes as the geometric mean,
// so a collider at zero slides freely on anything and two defaults keep their value; bounciness takes the
// livelier of the two.
inline bool combine_materials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                              const btCollisionObjectWrapper* w1, int, int) {
  const WorldImpl* w = world_of(w0->getCollisionObject());
  if (!w) w = world_of(w1->getCollisionObject());
  if (!w) return false;
  const std::uint32_t a = collider_of_wrapper(*w, w0), b = collider_of_wrapper(*w, w1);
  if (a == kNone || b == kNone) return false;
  const ColliderSlot& ca = w->collider(a);
  const ColliderSlot& cb = w->collider(b);
  cp.m_combinedFriction = std::sqrt(ca.friction * cb.friction);
  cp.m_combinedRestitution = std::max(ca.bounciness, cb.bounciness);
  return true;
}

class OverlapFilter final : public btOverlapFilterCallback {
 public:
  explicit OverlapFilter(const WorldImpl& world) : world_(world) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return world_.objects_may_collide(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                      static_cast<const btCollisionObject*>(p1->m_clientObject));
  }

 private:
  const WorldImpl& world_;
};

// How far around a moved, added or removed collider sleeping bodies wake (each side of both boxes, so they
// wake a little before they touch), and how many boxes a leaf of the wake tree holds.
inline constexpr btScalar kWakePad = 0.05f;
inline constexpr std::uint32_t kWakeLeafBoxes = 4;

inline bool is_identity(const btTransform& t) {
  return t.getOrigin().length2() < 1e-10f && std::abs(std::abs(t.getRotation().w()) - 1.0f) < 1e-6f;
}

// Bullet damping d scales velocity by (1 - d)^dt; we want 1 / (1 + drag * dt) per fixed step.
inline btScalar drag_to_damping(float drag) {
  if (drag <= 0.0f) return 0.0f;
  const double dt = Time::kFixedDelta;
  return static_cast<btScalar>(1.0 - std::pow(1.0 / (1.0 + drag * dt), 1.0 / dt));
}

inline bool switching_off(const SceneObject& o) {
  for (const SceneObject* x = &o; x; x = x->parent())
    if (!x->active_in_hierarchy()) return true;
  return false;
}

inline int depth_of(const SceneObject& o) {
  int d = 0;
  for (const SceneObject* x = o.parent(); x; x = x->parent()) ++d;
  return d;
}

// Handlers are only called on objects that are still part of a running scene.
inline bool receives(const SceneObject& o) {
  return o.scene().live() && (o.active_in_hierarchy() || !o.destroy_pending());
}

inline glm::quat joint_basis(const glm::quat& object_rotation, const glm::vec3& axis,
                             const glm::vec3& secondary) {
  glm::vec3 x = object_rotation * axis;
  x = glm::length(x) > 1e-6f ? glm::normalize(x) : glm::vec3(1, 0, 0);
  glm::vec3 y = object_rotation * secondary;
  y -= x * glm::dot(x, y);
  if (glm::length(y) < 1e-4f) {
    y = std::abs(x.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    y -= x * glm::dot(x, y);
  }
  y = glm::normalize(y);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, glm::cross(x, y))));
}

template <class T>
std::uint32_t WorldImpl::allocate(std::vector<T>& slots, std::vector<std::uint32_t>& free) {
  if (!free.empty()) {
    const std::uint32_t i = free.back();
    free.pop_back();
    slots[i] = T{};
    return i;
  }
  slots.emplace_back();
  return static_cast<std::uint32_t>(slots.size() - 1);
}

}  // namespace ks::physics_detail
