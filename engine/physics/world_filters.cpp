/*
 * Decides which colliders may touch, from a symmetric layer matrix, a set of ignored pairs and the
 * kind of body behind each. Bullet's broadphase asks objects_may_collide, which tries the
 * colliders on both sides through colliders_may_collide. Bullet keeps pairs it has already let
 * through, so a changed rule re-adds the objects it touches. The last two methods lead from a
 * Bullet shape or object back to a collider slot.
 */
#include "engine/physics/world_helpers.h"

namespace ks::physics_detail {

// ------------------------------------------------------------------------------------------ filters

void WorldImpl::set_layer_collision(int a, int b, bool collide) {
  KS_ASSERT(a >= 0 && a < kLayerCount && b >= 0 && b < kLayerCount, "layer out of range");
  const auto bit = [](int l) { return 1u << static_cast<unsigned>(l); };
  if (collide) {
    // Both rows change so either side can be asked: layers 1 and 3 set bit 3 in row 1 and bit 1 in
    // row 3.
    layer_masks_[a] |= bit(b);
    layer_masks_[b] |= bit(a);
  } else {
    layer_masks_[a] &= ~bit(b);
    layer_masks_[b] &= ~bit(a);
  }
  // Existing broadphase pairs were filtered under the old matrix.
  for (auto& s : colliders_)
    if (s.in_use && s.object) readd(*s.object);
  for (auto& b2 : bodies_)
    if (b2.in_use) readd(*b2.body);
}

void WorldImpl::set_gravity(const glm::vec3& gravity) {
  gravity_ = gravity;
  world_->setGravity(to_bt(gravity));
  // Bullet only reaches awake bodies; sleeping ones must wake to feel the change.
  for (std::uint32_t i = 0; i < bodies_.size(); ++i) {
    if (!bodies_[i].in_use) continue;
    apply_motion_settings(i);
    bodies_[i].body->activate(true);
  }
}

bool WorldImpl::layers_collide(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  return ((layer_masks_[a] >> static_cast<unsigned>(b)) & 1u) != 0;
}

void WorldImpl::ignore_collision(Collider& a, Collider& b, bool ignore) {
  // The key orders the two ids, so (a, b) and (b, a) are one entry. It is stored even for
  // colliders outside this world, which need no new filtering.
  const auto key = ignore_key(a.id(), b.id());
  if (ignore)
    ignored_.insert(key);
  else
    ignored_.erase(key);
  if (a.world_ == &owner_) refilter_collider(a.slot_);
  if (b.world_ == &owner_) refilter_collider(b.slot_);
}

bool WorldImpl::is_ignored(const Collider& a, const Collider& b) const {
  return ignored_.contains(ignore_key(a.id(), b.id()));
}

void WorldImpl::forget_ignores(const Collider& c) {
  if (ignored_.empty()) return;
  // Holds the generation as well, so a later object reusing the index does not match.
  const std::uint64_t me = pack(c.id());
  std::erase_if(ignored_, [me](const auto& k) { return k.first == me || k.second == me; });
}

bool WorldImpl::colliders_may_collide(std::uint32_t a, std::uint32_t b) const {
  const ColliderSlot& A = colliders_[a];
  const ColliderSlot& B = colliders_[b];
  if (!A.in_use || !B.in_use) return false;
  if (A.body != kNone && A.body == B.body) return false;
  if (((layer_masks_[A.layer] >> static_cast<unsigned>(B.layer)) & 1u) == 0) return false;
  // 0 is static, 1 kinematic, 2 dynamic. A trigger pair of kinds 0 and 1 passes, while two solids
  // of those kinds do not.
  const auto kind = [this](const ColliderSlot& s) {
    return s.body == kNone ? 0 : bodies_[s.body].kinematic ? 1 : 2;
  };
  const int ka = kind(A), kb = kind(B);
  if (A.trigger || B.trigger) {
    if (ka == 0 && kb == 0) return false;  // a trigger needs a body on one side
  } else if (ka != 2 && kb != 2) {
    return false;  // solids need something the solver can move
  }
  return ignored_.empty() || !ignored_.contains(ignore_key(A.owner.id(), B.owner.id()));
}

bool WorldImpl::objects_may_collide(const btCollisionObject* a, const btCollisionObject* b) const {
  // Objects without our tag or from another world are not ours to filter.
  if (world_of(a) != this || world_of(b) != this) return true;
  const auto colliders = [this](const btCollisionObject* o,
                                std::uint32_t& single) -> std::span<const std::uint32_t> {
    const auto idx = static_cast<std::uint32_t>(o->getUserIndex());
    if (o->getUserIndex2() == kColliderObject) {
      // The returned span points at the caller's variable, which has to outlive it.
      single = idx < colliders_.size() && colliders_[idx].object.get() == o ? idx : kNone;
      return single == kNone ? std::span<const std::uint32_t>{} : std::span<const std::uint32_t>{&single, 1};
    }
    // children matches the shape Bullet holds now; solids may already be ahead of it.
    if (idx < bodies_.size() && bodies_[idx].body.get() == o) return bodies_[idx].children;
    return {};
  };
  std::uint32_t sa = kNone, sb = kNone;
  const auto la = colliders(a, sa);
  const auto lb = colliders(b, sb);
  // One permitted pair lets the objects through; child_shapes_may_collide tells compound children
  // apart.
  for (const std::uint32_t x : la)
    for (const std::uint32_t y : lb)
      if (colliders_may_collide(x, y)) return true;
  return false;
}

std::uint32_t WorldImpl::collider_of_shape(const btCollisionShape* shape) const {
  if (!shape || shape->getUserIndex2() != kShapeTag || shape->getUserPointer() != this) return kNone;
  const int idx = shape->getUserIndex();
  if (idx < 0 || static_cast<std::size_t>(idx) >= colliders_.size()) return kNone;
  const ColliderSlot& s = colliders_[static_cast<std::size_t>(idx)];
  // A retired shape can keep its tag, so the pointer must match the one the slot holds now.
  return s.in_use && s.shape.shape.get() == shape ? static_cast<std::uint32_t>(idx) : kNone;
}

std::uint32_t WorldImpl::collider_at(const btCollisionObject* object, int child) const {
  if (world_of(object) != this) return kNone;
  const auto idx = static_cast<std::uint32_t>(object->getUserIndex());
  if (object->getUserIndex2() == kColliderObject) {
    return idx < colliders_.size() && colliders_[idx].in_use && colliders_[idx].object.get() == object
               ? idx
               : kNone;
  }
  if (idx >= bodies_.size() || bodies_[idx].body.get() != object) return kNone;
  const BodySlot& b = bodies_[idx];
  // Without a compound the child index does not matter; with one, -1 gives kNone.
  if (!b.compound) return b.children.empty() ? kNone : b.children[0];
  return child >= 0 && static_cast<std::size_t>(child) < b.children.size()
             ? b.children[static_cast<std::size_t>(child)]
             : kNone;
}

}  // namespace ks::physics_detail
