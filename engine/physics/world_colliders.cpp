/*
 * Gives each collider a slot and decides what stands for it in Bullet. home finds the body above
 * it and builds the shape: a solid with a body joins that body's parts and waits for the rebuild,
 * while triggers and bodyless solids get a collision object of their own at once. unhome undoes
 * this, and a changed shape goes through both. Changes that sleeping bodies must notice are noted
 * as boxes by wake_around; wake_noted later tests the bodies against a tree of those boxes and
 * clears them.
 */
#include "engine/physics/world_helpers.h"

namespace ks::physics_detail {

// ---------------------------------------------------------------------------------------- colliders

void WorldImpl::add_collider(Collider& c) {
  KS_ASSERT(c.world_ == nullptr, "collider already in a world");
  const std::uint32_t slot = allocate(colliders_, free_colliders_);
  ColliderSlot& s = colliders_[slot];
  s.owner = c;
  s.in_use = true;
  // Slots are reused, so contact pairs go by this rising number instead.
  s.seq = next_seq_++;
  s.trigger = c.trigger_;
  s.layer = clamp_layer(c.object().layer());
  s.friction = c.friction_;
  s.bounciness = c.bounciness_;
  c.world_ = &owner_;
  c.slot_ = slot;
  ++collider_count_;
  home(slot);
}

void WorldImpl::remove_collider(Collider& c) {
  const std::uint32_t slot = c.slot_;
  KS_ASSERT(slot < colliders_.size() && colliders_[slot].owner == &c, "collider not in this world");
  // Saved because clearing the slot loses it, and the pairs end only after the collider has left
  // the tables.
  const std::uint32_t seq = colliders_[slot].seq;
  unhome(slot);
  colliders_[slot] = ColliderSlot{};
  free_colliders_.push_back(slot);
  --collider_count_;
  c.world_ = nullptr;
  c.slot_ = kNone;
  end_pairs_of(seq);
}

void WorldImpl::home(std::uint32_t slot) {
  Collider* c = colliders_[slot].owner.get();
  KS_ASSERT(c != nullptr, "homing a collider that is gone");
  const std::uint32_t body = find_body_for(c->object());
  ShapeBuild shape = c->build_shape(world_scale(c->object()), body == kNone);
  // A build that yields nothing still gets a shape, so the code below never hands Bullet a null
  // one.
  if (!shape.shape) shape.shape = std::make_unique<btEmptyShape>();
  ColliderSlot& s = colliders_[slot];
  s.body = body;
  s.parked = false;
  s.shape = std::move(shape);
  tag_shape(*s.shape.shape, slot);
  if (body != kNone && !s.trigger) {
    bodies_[body].solids.push_back(slot);
    mark_dirty(body);
    return;
  }
  auto object = std::make_unique<btCollisionObject>();
  object->setCollisionShape(s.shape.shape.get());
  object->setUserIndex(static_cast<int>(slot));
  object->setUserIndex2(kColliderObject);
  object->setUserPointer(this);
  int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (s.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (body != kNone) {
    // A trigger riding on a body: its own object, kept on the body's pose every step.
    object->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    object->forceActivationState(DISABLE_DEACTIVATION);
    bodies_[body].triggers.push_back(slot);
  } else {
    object->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
    // Bullet skips pairs whose two sides both sleep, so a still collider costs no contact work
    // against sleeping bodies.
    object->forceActivationState(ISLAND_SLEEPING);
  }
  object->setWorldTransform(collider_world_transform(*c));
  s.synced = object_pose(c->object());
  // Stored before joining the world because objects_may_collide accepts an object only when its
  // slot holds it.
  s.object = std::move(object);
  world_->addCollisionObject(s.object.get());
  // New ground under sleeping bodies must be felt, and a new trigger around them must see them.
  if (body == kNone) wake_around(*s.object);
}

void WorldImpl::unhome(std::uint32_t slot) {
  ColliderSlot& s = colliders_[slot];
  if (s.object) {
    // Bodies resting on a static solid must wake and fall; the box is taken while the object still
    // exists.
    if (s.body == kNone && !s.trigger) wake_around(*s.object);
    world_->removeCollisionObject(s.object.get());
    s.object.reset();
  }
  if (s.body != kNone && bodies_[s.body].in_use) {
    BodySlot& b = bodies_[s.body];
    std::erase(s.trigger ? b.triggers : b.solids, slot);
    if (!s.trigger) {
      mark_dirty(s.body);
      b.body->activate(true);
    }
  }
  // The body's compound may still hold the shape until the next flush rebuilds it.
  if (s.shape.shape) retired_.push_back(std::move(s.shape));
  s.shape = {};
  s.body = kNone;
  s.parked = false;
}

// The slot and seq survive, so the collider's contact pairs keep their keys.
void WorldImpl::collider_shape_changed(Collider& c) {
  if (c.world_ != &owner_) return;
  unhome(c.slot_);
  home(c.slot_);
}

void WorldImpl::collider_material_changed(Collider& c) {
  if (c.world_ != &owner_) return;
  // No rebuild is needed: combine_materials reads these from the slot.
  colliders_[c.slot_].friction = c.friction_;
  colliders_[c.slot_].bounciness = c.bounciness_;
}

// Taking the object out drops its broadphase pairs, and putting it back makes the filter decide
// them afresh. One that has not joined yet is left alone.
void WorldImpl::readd(btCollisionObject& object) {
  if (!object.getBroadphaseHandle()) return;
  if (auto* body = btRigidBody::upcast(&object)) {
    world_->removeRigidBody(body);
    world_->addRigidBody(body);
    body->activate(true);
  } else {
    world_->removeCollisionObject(&object);
    world_->addCollisionObject(&object);
  }
  wake_around(object);
}

// A solid on a body has no object, so the whole body is filtered again; a parked collider has
// neither and is skipped.
void WorldImpl::refilter_collider(std::uint32_t slot) {
  ColliderSlot& s = colliders_[slot];
  if (s.object)
    readd(*s.object);
  else if (s.body != kNone)
    readd(*bodies_[s.body].body);
}

void WorldImpl::wake_around(const btCollisionObject& object) {
  btVector3 lo, hi;
  object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
  const btVector3 pad(kWakePad, kWakePad, kWakePad);
  wake_boxes_.push_back({lo - pad, hi + pad});
}

std::uint32_t WorldImpl::build_wake_tree(std::uint32_t begin, std::uint32_t end) {
  // Kept as an index: the recursive calls grow the vector, which would break a reference.
  const auto index = static_cast<std::uint32_t>(wake_tree_.size());
  wake_tree_.emplace_back();
  btVector3 lo = wake_boxes_[begin].lo, hi = wake_boxes_[begin].hi;
  for (std::uint32_t i = begin + 1; i < end; ++i) {
    lo.setMin(wake_boxes_[i].lo);
    hi.setMax(wake_boxes_[i].hi);
  }
  wake_tree_[index].lo = lo;
  wake_tree_[index].hi = hi;
  if (end - begin <= kWakeLeafBoxes) {
    wake_tree_[index].first = begin;
    wake_tree_[index].count = end - begin;
    return index;
  }
  // Halves along the longest side, by the boxes' centres.
  const int axis = (hi - lo).maxAxis();
  // Splitting by count ends even when the centres coincide: 10 boxes become 5 and 5, then 2 and 3
  // on each side, four leaves in all.
  const std::uint32_t mid = begin + (end - begin) / 2;
  std::nth_element(wake_boxes_.begin() + begin, wake_boxes_.begin() + mid, wake_boxes_.begin() + end,
                   [axis](const WakeBox& a, const WakeBox& b) {
                     return a.lo[axis] + a.hi[axis] < b.lo[axis] + b.hi[axis];
                   });
  const std::uint32_t left = build_wake_tree(begin, mid);
  const std::uint32_t right = build_wake_tree(mid, end);
  wake_tree_[index].left = left;
  wake_tree_[index].right = right;
  return index;
}

bool WorldImpl::meets_wake_box(const btVector3& lo, const btVector3& hi) const {
  const auto meets = [&](const btVector3& l, const btVector3& h) {
    return lo.x() <= h.x() && l.x() <= hi.x() && lo.y() <= h.y() && l.y() <= hi.y() && lo.z() <= h.z() &&
           l.z() <= hi.z();
  };
  // Halving keeps the depth under 40 for any number of boxes a world can hold.
  std::array<std::uint32_t, 64> stack;
  // An inner node takes one entry off and puts two on, so the stack grows by at most one per
  // level.
  std::size_t top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const WakeNode& n = wake_tree_[stack[--top]];
    if (!meets(n.lo, n.hi)) continue;
    if (n.count == 0) {
      stack[top++] = n.left;
      stack[top++] = n.right;
      continue;
    }
    for (std::uint32_t i = n.first; i < n.first + n.count; ++i)
      if (meets(wake_boxes_[i].lo, wake_boxes_[i].hi)) return true;
  }
  return false;
}

void WorldImpl::wake_noted() {
  if (wake_boxes_.empty()) return;
  wake_tree_.clear();
  build_wake_tree(0, static_cast<std::uint32_t>(wake_boxes_.size()));
  const btVector3 pad(kWakePad, kWakePad, kWakePad);
  for (BodySlot& b : bodies_) {
    if (!b.in_use || !b.body) continue;
    btRigidBody& body = *b.body;
    const btBroadphaseProxy* proxy = body.getBroadphaseHandle();
    if (!proxy || body.isStaticOrKinematicObject()) continue;
    // Both boxes are padded by 0.05, so a gap of up to 0.1 still wakes the body.
    if (meets_wake_box(proxy->m_aabbMin - pad, proxy->m_aabbMax + pad)) body.activate(true);
  }
  wake_boxes_.clear();
}

}  // namespace ks::physics_detail
