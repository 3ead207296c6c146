/*
 * Turns Joint objects into Bullet six-axis spring constraints and takes them down again. Adding a
 * joint only claims a slot and sets joints_waiting_; the constraint appears when a flush calls
 * build_joint, which may report that a body is not ready and be tried again later. A frame change
 * tears the constraint down and queues a rebuild, while a settings change goes straight to the
 * live constraint. A slot in use but without a constraint is therefore a normal state, and code
 * that touches one has to check for it.
 */
#include "engine/physics/world_helpers.h"

namespace ks::physics_detail {

// ------------------------------------------------------------------------------------------- joints

void WorldImpl::add_joint(Joint& j) {
  KS_ASSERT(j.world_ == nullptr, "joint already in a world");
  const std::uint32_t slot = allocate(joints_, free_joints_);
  joints_[slot].owner = j;
  joints_[slot].in_use = true;
  j.world_ = &owner_;
  j.slot_ = slot;
  ++joint_count_;
  joints_waiting_ = true;  // built at the next flush, once both bodies are settled
}

void WorldImpl::remove_joint(Joint& j) {
  const std::uint32_t slot = j.slot_;
  KS_ASSERT(slot < joints_.size() && joints_[slot].owner == &j, "joint not in this world");
  // The constraint must leave the Bullet world before the slot is reset, because the reset
  // destroys it while the world would still hold its raw pointer.
  unbuild_joint(slot);
  joints_[slot] = JointSlot{};
  free_joints_.push_back(slot);
  --joint_count_;
  j.world_ = nullptr;
  j.slot_ = kNone;
}

void WorldImpl::joint_frames_changed(Joint& j) {
  // Cleared even for a joint outside this world, so that its next build captures fresh frames
  // instead of reusing the old ones.
  j.frame_captured_ = false;
  if (j.world_ != &owner_) return;
  unbuild_joint(j.slot_);
  joints_waiting_ = true;
}

void WorldImpl::joint_settings_changed(Joint& j) {
  if (j.world_ != &owner_) return;
  JointSlot& js = joints_[j.slot_];
  // An unbuilt joint needs nothing here, since build_joint calls configure itself.
  if (!js.constraint) return;
  j.configure(*js.constraint);
  // Bullet does not solve sleeping bodies, so without this the new settings would have no effect
  // until something else woke them.
  js.constraint->getRigidBodyA().activate(true);
  js.constraint->getRigidBodyB().activate(true);
}

btGeneric6DofSpring2Constraint* WorldImpl::joint_constraint(const Joint& j) const {
  return j.world_ == &owner_ ? joints_[j.slot_].constraint.get() : nullptr;
}

// Returns false when a needed body is missing or not in this world, which makes flush keep the
// joint waiting. True means it was built or there is no point in retrying.
bool WorldImpl::build_joint(std::uint32_t slot) {
  Joint* joint = joints_[slot].owner.get();
  if (!joint || joint->broken_) return true;  // nothing to wait for
  Rigidbody* self = joint->object().get_component<Rigidbody>();
  if (!self || self->world_ != &owner_) return false;
  Rigidbody* other = joint->connected_.get();
  // A set id that resolves to no body means the joint must wait; an empty id means it is attached
  // to the world, through Bullet's shared fixed body.
  const bool wants_other = joint->connected_.id() != ObjectId{};
  if (wants_other && (!other || other->world_ != &owner_)) return false;
  if (other == self) {
    engine_.log().error("Joint on " + joint->object().path() + " is connected to its own body");
    return true;
  }
  btRigidBody& rb_self = *bodies_[self->slot_].body;
  btRigidBody& rb_other = other ? *bodies_[other->slot_].body : btTypedConstraint::getFixedBody();

  SceneObject& o = joint->object();
  const glm::vec3 anchor = o.transform().transform_point(joint->anchor_);
  const glm::quat basis = joint_basis(o.transform().rotation(), joint->axis_, joint->secondary_axis());
  const btTransform frame_world(to_bt(basis), to_bt(anchor));
  const btTransform other_pose = other ? to_bt(object_pose(other->object())) : btTransform::getIdentity();
  if (!joint->frame_captured_) {
    btTransform connected = frame_world;
    if (!joint->auto_connected_) {
      const glm::vec3 p = other ? other->object().transform().transform_point(joint->connected_anchor_)
                                : joint->connected_anchor_;
      connected.setOrigin(to_bt(p));
    } else {
      joint->connected_anchor_ = other ? other->object().transform().inverse_transform_point(anchor) : anchor;
    }
    // Stored relative to the connected object's pose, not to its Bullet body, whose origin is the
    // centre of mass, so a rebuild finds the same frame after that centre shifts. With the other
    // object unrotated at x = 10 and the anchor at x = 12, the captured position is x = 2.
    const btTransform rel = other_pose.inverse() * connected;
    joint->captured_position_ = to_glm(rel.getOrigin());
    joint->captured_rotation_ = to_glm(rel.getRotation());
    joint->frame_captured_ = true;
  }
  const btTransform connected_world =
      other_pose * btTransform(to_bt(joint->captured_rotation_), to_bt(joint->captured_position_));
  const btTransform frame_self = rb_self.getWorldTransform().inverse() * frame_world;
  const btTransform frame_other = rb_other.getWorldTransform().inverse() * connected_world;

  // The connected body is Bullet's A and ours is B, so angles read as ours relative to the connected one.
  auto constraint =
      std::make_unique<btGeneric6DofSpring2Constraint>(rb_other, rb_self, frame_other, frame_self);
  auto feedback = std::make_unique<btJointFeedback>();
  // btVector3 does not zero itself; a joint whose island sleeps before its first solve must read zero.
  feedback->m_appliedForceBodyA = feedback->m_appliedForceBodyB = btVector3(0, 0, 0);
  feedback->m_appliedTorqueBodyA = feedback->m_appliedTorqueBodyB = btVector3(0, 0, 0);
  constraint->setJointFeedback(feedback.get());
  constraint->enableFeedback(true);
  // Pull drift back harder than Bullet's default (0.2 a step): joints in this game carry fast bodies.
  for (int axis = 0; axis < 6; ++axis) constraint->setParam(BT_CONSTRAINT_STOP_ERP, kJointErp, axis);
  joint->configure(*constraint);
  world_->addConstraint(constraint.get(), !joint->enable_collision_);
  if (!joint->enable_collision_ && other && rb_self.getBroadphaseHandle() && rb_other.getBroadphaseHandle()) {
    // Contacts made before the joint existed would linger in the pair's manifold.
    if (btBroadphasePair* pair =
            world_->getPairCache()->findPair(rb_self.getBroadphaseHandle(), rb_other.getBroadphaseHandle()))
      world_->getPairCache()->cleanOverlappingPair(*pair, dispatcher_.get());
  }
  JointSlot& js = joints_[slot];
  // Moving the unique_ptrs leaves both objects at their addresses, so the feedback pointer handed
  // to the constraint stays valid.
  js.constraint = std::move(constraint);
  js.feedback = std::move(feedback);
  js.body = self->slot_;
  js.connected = other ? other->slot_ : kNone;
  rb_self.activate(true);
  if (other) rb_other.activate(true);
  return true;
}

void WorldImpl::unbuild_joint(std::uint32_t slot) {
  JointSlot& j = joints_[slot];
  if (!j.constraint) return;
  j.constraint->getRigidBodyA().activate(true);
  j.constraint->getRigidBodyB().activate(true);
  // The order matters: first out of the world, then the constraint, and last the feedback it
  // points to.
  world_->removeConstraint(j.constraint.get());
  j.constraint.reset();
  j.feedback.reset();
  j.body = j.connected = kNone;
}

}  // namespace ks::physics_detail
