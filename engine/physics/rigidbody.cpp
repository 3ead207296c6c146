/*
 * Keeps a body's settings and passes them to its Bullet body while it is in the world. A null
 * body_ means there is none: motion getters then use stored values, and forces are ignored.
 * Changes to mass, kinematic state or centre of mass mark the slot dirty for the world to process,
 * while gravity, drag and freeze flags go through apply_motion_settings. Pose targets and
 * continuous torques wait in the slot until the world uses them.
 */
#include "engine/physics/rigidbody.h"

#include "engine/core/scene_object.h"
#include "engine/physics/world_impl.h"

namespace ks {

using physics_detail::to_bt;
using physics_detail::to_glm;

Rigidbody::~Rigidbody() {
  if (world_) world_->impl().remove_body(*this);
}

void Rigidbody::on_enable() { PhysicsWorld::of(engine()).impl().add_body(*this); }

void Rigidbody::on_disable() {
  if (world_) world_->impl().remove_body(*this);
}

void Rigidbody::set_mass(float mass) {
  KS_ASSERT(mass > 0.0f, "a body's mass must be positive");
  mass_ = mass;
  if (world_) world_->impl().mark_dirty(slot_);
}

void Rigidbody::set_kinematic(bool kinematic) {
  if (kinematic == kinematic_) return;
  kinematic_ = kinematic;
  if (!world_) return;
  // The slot has its own copy of the flag, updated at once so that it agrees with the component
  // before the dirty slot is processed.
  world_->impl().body(slot_).kinematic = kinematic;
  world_->impl().mark_dirty(slot_);
}

void Rigidbody::set_use_gravity(bool use) {
  use_gravity_ = use;
  if (world_) world_->impl().apply_motion_settings(slot_);
}

void Rigidbody::set_drag(float drag) {
  // Negative drag would add speed instead of removing it, so it is clamped to zero.
  drag_ = std::max(drag, 0.0f);
  if (world_) world_->impl().apply_motion_settings(slot_);
}

void Rigidbody::set_angular_drag(float drag) {
  angular_drag_ = std::max(drag, 0.0f);
  if (world_) world_->impl().apply_motion_settings(slot_);
}

void Rigidbody::set_constraints(std::uint8_t flags) {
  constraints_ = flags;
  if (world_) world_->impl().apply_motion_settings(slot_);
}

void Rigidbody::set_max_angular_velocity(float radians_per_second) {
  max_angular_velocity_ = std::max(radians_per_second, 0.0f);
}

glm::vec3 Rigidbody::velocity() const { return body_ ? to_glm(body_->getLinearVelocity()) : velocity_; }

void Rigidbody::set_velocity(const glm::vec3& velocity) {
  if (!body_) {
    velocity_ = velocity;
    return;
  }
  // The linear factor masks frozen axes: with factor (1, 0, 1), a velocity of (3, 4, 0) becomes
  // (3, 0, 0). Out of the world the value is stored unmasked.
  body_->setLinearVelocity(to_bt(velocity) * body_->getLinearFactor());
  // Bullet does not move a sleeping body, so a new velocity needs a wake-up. Passing true makes
  // this work for kinematic bodies too.
  body_->activate(true);
}

glm::vec3 Rigidbody::angular_velocity() const {
  return body_ ? to_glm(body_->getAngularVelocity()) : angular_velocity_;
}

void Rigidbody::set_angular_velocity(const glm::vec3& velocity) {
  if (!body_) {
    angular_velocity_ = velocity;
    return;
  }
  body_->setAngularVelocity(to_bt(velocity) * body_->getAngularFactor());
  body_->activate(true);
}

glm::vec3 Rigidbody::point_velocity(const glm::vec3& world_point) const {
  if (!body_) return velocity_ + glm::cross(angular_velocity_, world_point - world_center_of_mass());
  // Despite its name, Bullet's function takes an offset from the centre of mass along world axes.
  // It adds the spin's share to the linear velocity: turning at (0, 0, 2), a point at offset (1,
  // 0, 0) gains (0, 2, 0).
  return to_glm(body_->getVelocityInLocalPoint(to_bt(world_point) - body_->getCenterOfMassPosition()));
}

void Rigidbody::add_force(const glm::vec3& force, ForceMode mode) {
  if (!body_ || kinematic_) return;
  switch (mode) {
    case ForceMode::Force:
      body_->applyCentralForce(to_bt(force));
      break;
    case ForceMode::Acceleration:
      // Bullet divides by mass when it applies a force, so multiplying first cancels it out: an
      // acceleration of 3 on a mass of 2 is passed as a force of 6. VelocityChange does the same
      // with an impulse.
      body_->applyCentralForce(to_bt(force * mass_));
      break;
    case ForceMode::Impulse:
      body_->applyCentralImpulse(to_bt(force));
      break;
    case ForceMode::VelocityChange:
      body_->applyCentralImpulse(to_bt(force * mass_));
      break;
  }
  body_->activate(true);
}

void Rigidbody::add_torque(const glm::vec3& torque, ForceMode mode) {
  if (!body_ || kinematic_) return;
  auto& world = world_->impl();
  physics_detail::BodySlot& b = world.body(slot_);
  switch (mode) {
    // Force and acceleration act over the next step; the world applies them with the freeze flags.
    case ForceMode::Force:
      // Torques add up over several calls before a step. Accelerations are kept in a separate sum
      // because they must not be scaled by inertia.
      b.pending_torque += torque;
      break;
    case ForceMode::Acceleration:
      b.pending_angular_accel += torque;
      break;
    case ForceMode::Impulse:
      // An impulse changes spin at once, by an amount that depends on the body's inertia;
      // angular_response works out that change.
      body_->setAngularVelocity(body_->getAngularVelocity() + world.angular_response(*body_, to_bt(torque)));
      break;
    case ForceMode::VelocityChange:
      // The value is already a change in angular velocity, so inertia plays no part and only the
      // angular factor is applied.
      body_->setAngularVelocity(body_->getAngularVelocity() + to_bt(torque) * body_->getAngularFactor());
      break;
  }
  body_->activate(true);
}

void Rigidbody::add_force_at_position(const glm::vec3& force, const glm::vec3& position, ForceMode mode) {
  if (!body_ || kinematic_) return;
  // Mass-independent modes become the force or impulse that gives that change to the whole body.
  glm::vec3 f = force;
  bool impulse = mode == ForceMode::Impulse;
  if (mode == ForceMode::Acceleration) f *= mass_;
  if (mode == ForceMode::VelocityChange) {
    f *= mass_;
    impulse = true;
  }
  // The force is split into a push through the centre of mass and a torque of arm × force: arm (1,
  // 0, 0) with force (0, 10, 0) gives torque (0, 0, 10). Both calls use Force or Impulse because f
  // already includes the mass, and passing the original mode would multiply by it again.
  const glm::vec3 arm = position - world_center_of_mass();
  add_force(f, impulse ? ForceMode::Impulse : ForceMode::Force);
  add_torque(glm::cross(arm, f), impulse ? ForceMode::Impulse : ForceMode::Force);
}

void Rigidbody::set_center_of_mass(const glm::vec3& local) {
  center_of_mass_ = local;
  center_of_mass_set_ = true;
  if (world_) world_->impl().mark_dirty(slot_);
}

void Rigidbody::reset_center_of_mass() {
  // Only the flag changes here; center_of_mass_ keeps its last value until the world works out a
  // new one.
  center_of_mass_set_ = false;
  if (world_) world_->impl().mark_dirty(slot_);
}

glm::vec3 Rigidbody::world_center_of_mass() const {
  if (body_) return to_glm(body_->getCenterOfMassPosition());
  const Transform& t = object().transform();
  // The offset is rotated but not scaled, as center_of_mass_ is kept in unscaled units.
  return t.position() + t.rotation() * center_of_mass_;
}

glm::vec3 Rigidbody::position() const {
  if (!body_) return object().transform().position();
  // Bullet places a body by its centre of mass, so the object's origin is found by stepping back
  // along the rotated offset. With the centre at (0, 3, 0), an offset of (0, 1, 0) and no
  // rotation, the origin is (0, 2, 0). The slot's offset is used because the component's may
  // already hold a newer setting.
  const glm::vec3 com = world_->impl().body(slot_).com;
  return to_glm(body_->getCenterOfMassPosition()) - to_glm(body_->getOrientation()) * com;
}

glm::quat Rigidbody::rotation() const {
  return body_ ? to_glm(body_->getOrientation()) : object().transform().rotation();
}

void Rigidbody::move_position(const glm::vec3& position) {
  if (!world_) {
    object().transform().set_position(position);
    return;
  }
  physics_detail::BodySlot& b = world_->impl().body(slot_);
  // The target is only recorded, so position() does not change yet and a later call before the
  // step replaces it. Position and rotation have separate flags, so either can be moved alone.
  b.move_position = position;
  b.move_pos = true;
}

void Rigidbody::move_rotation(const glm::quat& rotation) {
  if (!world_) {
    object().transform().set_rotation(rotation);
    return;
  }
  physics_detail::BodySlot& b = world_->impl().body(slot_);
  b.move_rotation = glm::normalize(rotation);
  b.move_rot = true;
}

bool Rigidbody::is_sleeping() const { return body_ && body_->getActivationState() == ISLAND_SLEEPING; }

void Rigidbody::sleep() {
  if (!body_ || kinematic_) return;
  // Velocities are cleared first so that the body does not resume its old motion when something
  // wakes it.
  body_->setLinearVelocity(btVector3(0, 0, 0));
  body_->setAngularVelocity(btVector3(0, 0, 0));
  body_->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::wake_up() {
  if (body_) body_->activate(true);
}

}  // namespace ks
