/*
 * Gives each joining rigid body a slot and a Bullet body, and builds that body's shape, mass and
 * motion limits from the colliders beneath it. add_body makes an empty-shaped body and lists it as
 * dirty; rebuild_body later assembles the parts and puts it into the Bullet world. remove_body
 * takes it out and hands its colliders to the next body up, or leaves them static. Slot numbers
 * link the tables to one another, and find_body_for settles which body a collider belongs to by
 * walking up the parents.
 */
#include "engine/physics/world_helpers.h"

namespace ks::physics_detail {

// ------------------------------------------------------------------------------------------- bodies

void WorldImpl::add_body(Rigidbody& rb) {
  KS_ASSERT(rb.world_ == nullptr, "body already in a world");
  const std::uint32_t slot = allocate(bodies_, free_bodies_);
  BodySlot& b = bodies_[slot];
  b.owner = rb;
  b.in_use = true;
  b.kinematic = rb.kinematic_;
  SceneObject& o = rb.object();
  b.synced = object_pose(o);
  b.com = rb.center_of_mass_set_ ? rb.center_of_mass_ : glm::vec3(0.0f);
  b.depth = depth_of(o);
  const btScalar mass = rb.kinematic_ ? 0.0f : rb.mass_;
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &empty_shape_,
                                                btVector3(0.1f, 0.1f, 0.1f) * mass);
  b.body = std::make_unique<btRigidBody>(info);
  btRigidBody& body = *b.body;
  body.setUserIndex(static_cast<int>(slot));
  body.setUserIndex2(kBodyObject);
  body.setUserPointer(this);
  const btTransform t = to_bt(b.synced) * btTransform(btQuaternion::getIdentity(), to_bt(b.com));
  body.setWorldTransform(t);
  body.setInterpolationWorldTransform(t);
  body.setLinearVelocity(to_bt(rb.velocity_));
  body.setAngularVelocity(to_bt(rb.angular_velocity_));
  rb.world_ = &owner_;
  rb.body_ = &body;
  rb.slot_ = slot;
  ++body_count_;
  write_order_stale_ = true;
  mark_dirty(slot);  // joins Bullet at the next flush, with its shape

  // Colliders below that now belong to this body move over.
  std::vector<const SceneObject*> stack{&o};
  while (!stack.empty()) {
    const SceneObject* x = stack.back();
    stack.pop_back();
    for (std::size_t i = 0; i < x->component_count(); ++i) {
      auto* c = dynamic_cast<Collider*>(&x->component(i));
      if (!c || c->world_ != &owner_) continue;
      const ColliderSlot& cs = colliders_[c->slot_];
      // Parked colliders are homed at the next flush anyway. The nearest body wins, so a collider
      // beneath a nested body stays with that one.
      if (cs.parked || cs.body == slot || find_body_for(c->object()) != slot) continue;
      unhome(c->slot_);
      home(c->slot_);
    }
    for (std::size_t i = 0; i < x->child_count(); ++i) stack.push_back(&x->child(i));
  }
}

void WorldImpl::remove_body(Rigidbody& rb) {
  const std::uint32_t slot = rb.slot_;
  KS_ASSERT(slot < bodies_.size() && bodies_[slot].owner == &rb, "body not in this world");
  // Constraints go before the body they hold.
  for (std::uint32_t j = 0; j < joints_.size(); ++j) {
    if (joints_[j].in_use && joints_[j].constraint &&
        (joints_[j].body == slot || joints_[j].connected == slot)) {
      unbuild_joint(j);
      joints_waiting_ = true;
    }
  }
  BodySlot& b = bodies_[slot];
  // There is no broadphase handle until the first rebuild adds the body, so one removed before
  // that has nothing to take out.
  if (b.body->getBroadphaseHandle()) {
    wake_around(*b.body);
    world_->removeRigidBody(b.body.get());
  }
  // A body that comes back starts at rest.
  rb.velocity_ = rb.angular_velocity_ = glm::vec3(0.0f);
  // Has to precede the homing below: find_body_for matches on world_, so from here it passes this
  // body by.
  rb.world_ = nullptr;
  rb.body_ = nullptr;
  rb.slot_ = kNone;
  // Copied because the slot is wiped before the loop that moves them.
  std::vector<std::uint32_t> movers = b.solids;
  movers.insert(movers.end(), b.triggers.begin(), b.triggers.end());
  b.body.reset();
  b.compound.reset();
  bodies_[slot] = BodySlot{};
  free_bodies_.push_back(slot);
  --body_count_;
  write_order_stale_ = true;

  for (const std::uint32_t c : movers) {
    ColliderSlot& cs = colliders_[c];
    cs.body = kNone;
    Collider* owner = cs.owner.get();
    if (!owner) continue;
    if (switching_off(owner->object())) {
      // Its own disable follows in this same pass; do not build a static collider just to drop it.
      if (cs.object) {
        world_->removeCollisionObject(cs.object.get());
        cs.object.reset();
      }
      retired_.push_back(std::move(cs.shape));
      cs.shape = {};
      cs.parked = true;
      parked_.push_back(c);
    } else {
      unhome(c);
      home(c);
    }
  }
}

void WorldImpl::mark_dirty(std::uint32_t body) {
  BodySlot& b = bodies_[body];
  if (b.dirty) return;
  b.dirty = true;
  dirty_.push_back(body);
}

// The factor works per world axis: a response of (2, 3, 4) with Y frozen becomes (2, 0, 4).
btVector3 WorldImpl::angular_response(const btRigidBody& body, const btVector3& torque) const {
  // Bullet's own torque path skips the angular factor; ours keeps frozen axes frozen.
  return (body.getInvInertiaTensorWorld() * torque) * body.getAngularFactor();
}

void WorldImpl::apply_motion_settings(std::uint32_t slot) {
  BodySlot& b = bodies_[slot];
  Rigidbody* rb = b.owner.get();
  if (!rb) return;
  btRigidBody& body = *b.body;
  int flags = body.getFlags();
  if (rb->use_gravity_) {
    body.setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(to_bt(gravity_));
  } else {
    // Without the flag, adding the body to the world or changing the world's gravity would give it
    // gravity again.
    body.setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(btVector3(0, 0, 0));
  }
  body.setDamping(drag_to_damping(rb->drag_), drag_to_damping(rb->angular_drag_));
  const std::uint8_t c = rb->constraints_;
  const btVector3 lin((c & kFreezePositionX) ? 0 : 1, (c & kFreezePositionY) ? 0 : 1,
                      (c & kFreezePositionZ) ? 0 : 1);
  const btVector3 ang((c & kFreezeRotationX) ? 0 : 1, (c & kFreezeRotationY) ? 0 : 1,
                      (c & kFreezeRotationZ) ? 0 : 1);
  body.setLinearFactor(lin);
  body.setAngularFactor(ang);
  // Read again because the gravity branch changed the flags; writing back the older value would
  // undo that.
  flags = body.getFlags();
  // The gyroscopic term would turn a body about a frozen axis.
  if (c & kFreezeRotation)
    body.setFlags(flags & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
  else
    body.setFlags(flags | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
  // The factors only filter later changes, so speed already present on a frozen axis is removed
  // here.
  body.setLinearVelocity(body.getLinearVelocity() * lin);
  body.setAngularVelocity(body.getAngularVelocity() * ang);
}

// Works in the order the results depend on: parts in the object's frame, centre of mass, shape
// around it, inertia, then back into the world. A body whose owner is gone just loses its dirty
// flag.
void WorldImpl::rebuild_body(std::uint32_t slot) {
  BodySlot& b = bodies_[slot];
  b.dirty = false;
  Rigidbody* rb = b.owner.get();
  if (!rb) return;
  btRigidBody& body = *b.body;
  const Pose pose = object_pose(rb->object());
  const btTransform frame = to_bt(pose);
  const btTransform to_object = frame.inverse();

  // Shared scratch; its order becomes the compound's child order, which the inertia loop and
  // collider_at rely on.
  parts_.clear();
  float total_volume = 0.0f;
  for (const std::uint32_t s : b.solids) {
    const ColliderSlot& cs = colliders_[s];
    const Collider* c = cs.owner.get();
    if (!c || !cs.shape.shape) continue;
    parts_.push_back({s, to_object * collider_world_transform(*c), cs.shape.volume});
    total_volume += cs.shape.volume;
  }
  glm::vec3 com(0.0f);
  if (rb->center_of_mass_set_) {
    com = rb->center_of_mass_;
  } else if (!parts_.empty()) {
    btVector3 sum(0, 0, 0);
    for (const Part& p : parts_) {
      // Weights by volume: volumes 1 and 3 at x = 0 and x = 4 put the centre at x = 3. When no
      // part has volume, they share equally instead of dividing by zero.
      const float w =
          total_volume > 0.0f ? p.volume / total_volume : 1.0f / static_cast<float>(parts_.size());
      sum += p.local.getOrigin() * w;
    }
    com = to_glm(sum);
  }
  rb->center_of_mass_ = com;
  const bool com_moved = com != b.com;
  b.com = com;
  const btTransform shift(btQuaternion::getIdentity(), to_bt(com));
  // Bullet places a body by its centre of mass. Parts move back by as much as the body moves
  // forward, so they stay put in the world: with com x = 3, a part at 4 becomes 1.
  const btTransform unshift = shift.inverse();

  if (body.getBroadphaseHandle()) world_->removeRigidBody(&body);  // drops pairs made with the old shape
  std::unique_ptr<btCompoundShape> old = std::move(b.compound);
  b.children.clear();
  btCollisionShape* shape = &empty_shape_;
  // A lone collider with no offset from the centre of mass and no turn against the object needs no
  // compound. A computed centre gives that zero offset, since it is the part's own origin.
  if (parts_.size() == 1 && is_identity(unshift * parts_[0].local)) {
    shape = colliders_[parts_[0].slot].shape.shape.get();
    b.children.push_back(parts_[0].slot);
  } else if (!parts_.empty()) {
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(parts_.size()));
    tag_shape(*b.compound, kNone);
    for (const Part& p : parts_) {
      b.compound->addChildShape(unshift * p.local, colliders_[p.slot].shape.shape.get());
      b.children.push_back(p.slot);
    }
    shape = b.compound.get();
  }
  body.setCollisionShape(shape);
  old.reset();

  // Mass properties. A compound's inertia is summed from its parts (Bullet's own uses the bounding box).
  const btScalar mass = rb->mass_;
  btVector3 inertia(0, 0, 0);
  if (b.children.empty() || shape->getShapeType() == EMPTY_SHAPE_PROXYTYPE) {
    // An empty shape gives no inertia, and zero would tell Bullet that the body cannot turn. A
    // mass of 2 gets 0.2 per axis.
    inertia = btVector3(1, 1, 1) * (0.1f * mass);
  } else if (!b.compound) {
    shape->calculateLocalInertia(mass, inertia);
  } else {
    btMatrix3x3 sum(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (int i = 0; i < b.compound->getNumChildShapes(); ++i) {
      const Part& p = parts_[static_cast<std::size_t>(i)];
      const float share =
          total_volume > 0.0f ? p.volume / total_volume : 1.0f / static_cast<float>(parts_.size());
      const btScalar m = mass * share;
      const btCollisionShape* child = b.compound->getChildShape(i);
      btVector3 local(0, 0, 0);
      if (child->getShapeType() != EMPTY_SHAPE_PROXYTYPE) child->calculateLocalInertia(m, local);
      const btTransform& ct = b.compound->getChildTransform(i);
      const btMatrix3x3& r = ct.getBasis();
      btMatrix3x3 diag(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
      // Turns the part's own inertia into the body's axes; the parallel-axis term then accounts
      // for its distance from the centre of mass. Mass 2 at (3, 0, 0) adds 0, 18 and 18 about x, y
      // and z.
      btMatrix3x3 rotated = r * diag * r.transpose();
      const btVector3 d = ct.getOrigin();
      const btScalar d2 = d.length2();
      btMatrix3x3 parallel(d2 - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(),
                           d2 - d.y() * d.y(), -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(),
                           d2 - d.z() * d.z());
      for (int row = 0; row < 3; ++row) sum[row] += rotated[row] + parallel[row] * m;
    }
    // Bullet takes a body's local inertia as three diagonal values, so the products of inertia
    // drop out here.
    inertia = btVector3(sum[0][0], sum[1][1], sum[2][2]);
  }

  int flags = (body.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK) &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.kinematic) {
    body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(0, btVector3(0, 0, 0));
    body.forceActivationState(DISABLE_DEACTIVATION);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
  } else {
    body.setCollisionFlags(flags);
    body.setMassProps(mass, inertia);
    // DISABLE_DEACTIVATION left from a kinematic spell would keep a dynamic body from ever
    // sleeping, and a plain setActivationState cannot leave it.
    if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
  }
  body.updateInertiaTensor();
  const btTransform t = frame * shift;
  body.setWorldTransform(t);
  body.setInterpolationWorldTransform(t);
  b.synced = pose;
  // Comes before addRigidBody, which reads the gravity flag set in here.
  apply_motion_settings(slot);
  world_->addRigidBody(&body);
  body.activate(true);
  // Triggers riding on the body filter by its kind; let the broadphase look at them again.
  for (const std::uint32_t s : b.triggers)
    if (colliders_[s].object) readd(*colliders_[s].object);
  // Bullet measures joint frames from the centre of mass, so constraints built around the old one
  // would hold the wrong points.
  if (com_moved) {
    for (std::uint32_t j = 0; j < joints_.size(); ++j) {
      if (joints_[j].in_use && joints_[j].constraint &&
          (joints_[j].body == slot || joints_[j].connected == slot)) {
        unbuild_joint(j);
        joints_waiting_ = true;
      }
    }
  }
}

// Starts at the object itself, so a body there beats one on a parent. Bodies outside this world
// are passed over.
std::uint32_t WorldImpl::find_body_for(const SceneObject& o) const {
  for (const SceneObject* x = &o; x; x = x->parent()) {
    for (std::size_t i = 0; i < x->component_count(); ++i) {
      auto* rb = dynamic_cast<const Rigidbody*>(&x->component(i));
      if (rb && rb->world_ == &owner_) return rb->slot_;
    }
  }
  return kNone;
}

}  // namespace ks::physics_detail
