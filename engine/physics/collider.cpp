/*
 * Ties a collider's life to the physics world: enabling adds it, disabling or destruction takes it
 * out. While world_ is set, the setters pass their changes on to the world; otherwise they just
 * store the value.
 */
#include "engine/physics/collider.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/physics/world_impl.h"

namespace ks {

ShapeBuild::ShapeBuild() = default;
ShapeBuild::ShapeBuild(ShapeBuild&&) noexcept = default;
ShapeBuild& ShapeBuild::operator=(ShapeBuild&& other) noexcept {
  // The shape goes before the triangles it points into.
  shape = std::move(other.shape);
  mesh = std::move(other.mesh);
  volume = other.volume;
  return *this;
}
// Members are destroyed in reverse order, which would free the mesh before the shape that points
// into it, so the shape is reset first.
ShapeBuild::~ShapeBuild() { shape.reset(); }

SceneObject& Collision::object() const { return collider->object(); }

Collider::~Collider() {
  if (world_) world_->impl().remove_collider(*this);
}

void Collider::on_enable() { PhysicsWorld::of(engine()).impl().add_collider(*this); }

void Collider::on_disable() {
  if (world_) world_->impl().remove_collider(*this);
}

void Collider::on_destroy() {
  if (PhysicsWorld* w = engine().service<PhysicsWorld>()) w->impl().forget_ignores(*this);
}

void Collider::set_trigger(bool trigger) {
  if (trigger == trigger_) return;
  trigger_ = trigger;
  if (!world_) return;
  auto& w = world_->impl();
  // trigger_ already holds the new value here, so the collider rejoins as what it has become.
  w.remove_collider(*this);
  w.add_collider(*this);
}

void Collider::set_center(const glm::vec3& center) {
  center_ = center;
  shape_changed();
}

void Collider::set_friction(float friction) {
  friction_ = std::max(friction, 0.0f);
  if (world_) world_->impl().collider_material_changed(*this);
}

void Collider::set_bounciness(float bounciness) {
  bounciness_ = std::clamp(bounciness, 0.0f, 1.0f);
  if (world_) world_->impl().collider_material_changed(*this);
}

Rigidbody* Collider::attached_rigidbody() const {
  if (world_) {
    const auto& slot = world_->impl().collider(slot_);
    return slot.body == physics_detail::kNone ? nullptr : world_->impl().body(slot.body).owner.get();
  }
  // Outside a world there is no slot to ask, so walk up from the collider's own object; the first
  // enabled body met is the nearest.
  for (const SceneObject* o = &object(); o; o = o->parent())
    for (Rigidbody* rb : o->get_components<Rigidbody>())
      if (rb->enabled()) return rb;
  return nullptr;
}

int Collider::layer() const { return object().layer(); }

void Collider::refresh() { shape_changed(); }

void Collider::shape_changed() {
  if (world_) world_->impl().collider_shape_changed(*this);
}

}  // namespace ks
