#include "engine/physics/physics_world.h"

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

namespace ks {

namespace physics_detail {

namespace {

// Tags our shapes carry in user index 2, so the global callbacks can trust the user pointer.
constexpr int kShapeTag = 0x6b730003;
constexpr btScalar kJointErp = 0.8f;

constexpr std::uint64_t pack(ObjectId id) {
  return (static_cast<std::uint64_t>(id.generation) << 32) | id.index;
}
std::pair<std::uint64_t, std::uint64_t> ignore_key(ObjectId a, ObjectId b) {
  const std::uint64_t x = pack(a), y = pack(b);
  return x < y ? std::pair{x, y} : std::pair{y, x};
}
int clamp_layer(int layer) { return layer >= 0 && layer < kLayerCount ? layer : 0; }

const WorldImpl* world_of(const btCollisionShape* shape) {
  return shape && shape->getUserIndex2() == kShapeTag ? static_cast<const WorldImpl*>(shape->getUserPointer())
                                                      : nullptr;
}
const WorldImpl* world_of(const btCollisionObject* object) {
  if (!object) return nullptr;
  const int tag = object->getUserIndex2();
  return tag == kBodyObject || tag == kColliderObject
             ? static_cast<const WorldImpl*>(object->getUserPointer())
             : nullptr;
}

// Compound children are filtered one by one: a body's colliders may sit on different layers.
bool child_shapes_may_collide(const btCollisionShape* a, const btCollisionShape* b) {
  const WorldImpl* w = world_of(a);
  if (!w) w = world_of(b);
  if (!w) return true;
  const std::uint32_t ca = w->collider_of_shape(a), cb = w->collider_of_shape(b);
  if (ca == kNone || cb == kNone) return true;
  return w->colliders_may_collide(ca, cb);
}

std::uint32_t collider_of_wrapper(const WorldImpl& w, const btCollisionObjectWrapper* wrap) {
  const std::uint32_t s = w.collider_of_shape(wrap->getCollisionShape());
  return s != kNone ? s : w.collider_at(wrap->getCollisionObject(), -1);
}

// Friction and bounciness per collider (compound children included). Friction mixes as the geometric mean,
// so a collider at zero slides freely on anything and two defaults keep their value; bounciness takes the
// livelier of the two.
bool combine_materials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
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
constexpr btScalar kWakePad = 0.05f;
constexpr std::uint32_t kWakeLeafBoxes = 4;

bool is_identity(const btTransform& t) {
  return t.getOrigin().length2() < 1e-10f && std::abs(std::abs(t.getRotation().w()) - 1.0f) < 1e-6f;
}

// Bullet damping d scales velocity by (1 - d)^dt; we want 1 / (1 + drag * dt) per fixed step.
btScalar drag_to_damping(float drag) {
  if (drag <= 0.0f) return 0.0f;
  const double dt = Time::kFixedDelta;
  return static_cast<btScalar>(1.0 - std::pow(1.0 / (1.0 + drag * dt), 1.0 / dt));
}

bool switching_off(const SceneObject& o) {
  for (const SceneObject* x = &o; x; x = x->parent())
    if (!x->active_in_hierarchy()) return true;
  return false;
}

int depth_of(const SceneObject& o) {
  int d = 0;
  for (const SceneObject* x = o.parent(); x; x = x->parent()) ++d;
  return d;
}

// Handlers are only called on objects that are still part of a running scene.
bool receives(const SceneObject& o) {
  return o.scene().live() && (o.active_in_hierarchy() || !o.destroy_pending());
}

glm::quat joint_basis(const glm::quat& object_rotation, const glm::vec3& axis, const glm::vec3& secondary) {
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

}  // namespace

glm::vec3 world_scale(const SceneObject& o) {
  const glm::mat4 m = o.transform().world_matrix();
  return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

btTransform collider_world_transform(const Collider& c) {
  const Transform& t = c.object().transform();
  return btTransform(to_bt(t.rotation()), to_bt(t.transform_point(c.center())));
}

// ------------------------------------------------------------------------------------------- set-up

WorldImpl::WorldImpl(PhysicsWorld& owner, Engine& engine) : owner_(owner), engine_(engine) {
  recycle_bullet_memory();  // before Bullet's first block
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                     config_.get());
  world_->setGravity(to_bt(gravity_));
  // Static colliders sleep; we refresh their bounds when code moves them.
  world_->setForceUpdateAllAabbs(false);
  filter_ = std::make_unique<OverlapFilter>(*this);
  world_->getPairCache()->setOverlapFilterCallback(filter_.get());
  // Bullet's material and compound-child hooks are process-wide; this layer owns them.
  gContactAddedCallback = &combine_materials;
  gCompoundChildShapePairCallback = &child_shapes_may_collide;
  gCompoundCompoundChildShapePairCallback = &child_shapes_may_collide;

  layer_masks_.fill(kAllLayers);
  constexpr std::size_t kReserve = 256;
  colliders_.reserve(kReserve);
  bodies_.reserve(kReserve);
  joints_.reserve(32);
  dirty_.reserve(kReserve);
  parked_.reserve(64);
  retired_.reserve(64);
  write_order_.reserve(kReserve);
  pairs_.reserve(kReserve * 2);
  next_pairs_.reserve(kReserve * 2);
  contacts_.reserve(kReserve * 2);
  exits_.reserve(kReserve);
  events_.reserve(kReserve * 2);
  receivers_.reserve(32);
  ending_.reserve(8);
  breaks_.reserve(8);
  parts_.reserve(16);
}

WorldImpl::~WorldImpl() {
  // Normally every component has left before the world goes; any that have not are cut loose here.
  for (std::uint32_t i = 0; i < joints_.size(); ++i) {
    if (!joints_[i].in_use) continue;
    unbuild_joint(i);
    if (Joint* j = joints_[i].owner.get()) {
      j->world_ = nullptr;
      j->slot_ = kNone;
    }
  }
  for (auto& c : colliders_) {
    if (c.object) world_->removeCollisionObject(c.object.get());
    if (Collider* owner = c.in_use ? c.owner.get() : nullptr) {
      owner->world_ = nullptr;
      owner->slot_ = kNone;
    }
  }
  for (auto& b : bodies_) {
    if (b.body && b.body->getBroadphaseHandle()) world_->removeRigidBody(b.body.get());
    if (Rigidbody* owner = b.in_use ? b.owner.get() : nullptr) {
      owner->world_ = nullptr;
      owner->body_ = nullptr;
      owner->slot_ = kNone;
    }
  }
  bodies_.clear();
  colliders_.clear();
  retired_.clear();
  world_.reset();
  solver_.reset();
  broadphase_.reset();
  dispatcher_.reset();
  config_.reset();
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

void WorldImpl::tag_shape(btCollisionShape& shape, std::uint32_t slot) {
  shape.setUserPointer(this);
  shape.setUserIndex(slot == kNone ? -1 : static_cast<int>(slot));
  shape.setUserIndex2(kShapeTag);
}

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
  if (b.body->getBroadphaseHandle()) {
    wake_around(*b.body);
    world_->removeRigidBody(b.body.get());
  }
  // A body that comes back starts at rest.
  rb.velocity_ = rb.angular_velocity_ = glm::vec3(0.0f);
  rb.world_ = nullptr;
  rb.body_ = nullptr;
  rb.slot_ = kNone;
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
  flags = body.getFlags();
  // The gyroscopic term would turn a body about a frozen axis.
  if (c & kFreezeRotation)
    body.setFlags(flags & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
  else
    body.setFlags(flags | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
  body.setLinearVelocity(body.getLinearVelocity() * lin);
  body.setAngularVelocity(body.getAngularVelocity() * ang);
}

void WorldImpl::rebuild_body(std::uint32_t slot) {
  BodySlot& b = bodies_[slot];
  b.dirty = false;
  Rigidbody* rb = b.owner.get();
  if (!rb) return;
  btRigidBody& body = *b.body;
  const Pose pose = object_pose(rb->object());
  const btTransform frame = to_bt(pose);
  const btTransform to_object = frame.inverse();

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
  const btTransform unshift = shift.inverse();

  if (body.getBroadphaseHandle()) world_->removeRigidBody(&body);  // drops pairs made with the old shape
  std::unique_ptr<btCompoundShape> old = std::move(b.compound);
  b.children.clear();
  btCollisionShape* shape = &empty_shape_;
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
      btMatrix3x3 rotated = r * diag * r.transpose();
      const btVector3 d = ct.getOrigin();
      const btScalar d2 = d.length2();
      btMatrix3x3 parallel(d2 - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(),
                           d2 - d.y() * d.y(), -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(),
                           d2 - d.z() * d.z());
      for (int row = 0; row < 3; ++row) sum[row] += rotated[row] + parallel[row] * m;
    }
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
    if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
  }
  body.updateInertiaTensor();
  const btTransform t = frame * shift;
  body.setWorldTransform(t);
  body.setInterpolationWorldTransform(t);
  b.synced = pose;
  apply_motion_settings(slot);
  world_->addRigidBody(&body);
  body.activate(true);
  // Triggers riding on the body filter by its kind; let the broadphase look at them again.
  for (const std::uint32_t s : b.triggers)
    if (colliders_[s].object) readd(*colliders_[s].object);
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

std::uint32_t WorldImpl::find_body_for(const SceneObject& o) const {
  for (const SceneObject* x = &o; x; x = x->parent()) {
    for (std::size_t i = 0; i < x->component_count(); ++i) {
      auto* rb = dynamic_cast<const Rigidbody*>(&x->component(i));
      if (rb && rb->world_ == &owner_) return rb->slot_;
    }
  }
  return kNone;
}

// ---------------------------------------------------------------------------------------- colliders

void WorldImpl::add_collider(Collider& c) {
  KS_ASSERT(c.world_ == nullptr, "collider already in a world");
  const std::uint32_t slot = allocate(colliders_, free_colliders_);
  ColliderSlot& s = colliders_[slot];
  s.owner = c;
  s.in_use = true;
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
    object->forceActivationState(ISLAND_SLEEPING);
  }
  object->setWorldTransform(collider_world_transform(*c));
  s.synced = object_pose(c->object());
  s.object = std::move(object);
  world_->addCollisionObject(s.object.get());
  // New ground under sleeping bodies must be felt, and a new trigger around them must see them.
  if (body == kNone) wake_around(*s.object);
}

void WorldImpl::unhome(std::uint32_t slot) {
  ColliderSlot& s = colliders_[slot];
  if (s.object) {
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

void WorldImpl::collider_shape_changed(Collider& c) {
  if (c.world_ != &owner_) return;
  unhome(c.slot_);
  home(c.slot_);
}

void WorldImpl::collider_material_changed(Collider& c) {
  if (c.world_ != &owner_) return;
  colliders_[c.slot_].friction = c.friction_;
  colliders_[c.slot_].bounciness = c.bounciness_;
}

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
    if (meets_wake_box(proxy->m_aabbMin - pad, proxy->m_aabbMax + pad)) body.activate(true);
  }
  wake_boxes_.clear();
}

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
  unbuild_joint(slot);
  joints_[slot] = JointSlot{};
  free_joints_.push_back(slot);
  --joint_count_;
  j.world_ = nullptr;
  j.slot_ = kNone;
}

void WorldImpl::joint_frames_changed(Joint& j) {
  j.frame_captured_ = false;
  if (j.world_ != &owner_) return;
  unbuild_joint(j.slot_);
  joints_waiting_ = true;
}

void WorldImpl::joint_settings_changed(Joint& j) {
  if (j.world_ != &owner_) return;
  JointSlot& js = joints_[j.slot_];
  if (!js.constraint) return;
  j.configure(*js.constraint);
  js.constraint->getRigidBodyA().activate(true);
  js.constraint->getRigidBodyB().activate(true);
}

btGeneric6DofSpring2Constraint* WorldImpl::joint_constraint(const Joint& j) const {
  return j.world_ == &owner_ ? joints_[j.slot_].constraint.get() : nullptr;
}

bool WorldImpl::build_joint(std::uint32_t slot) {
  Joint* joint = joints_[slot].owner.get();
  if (!joint || joint->broken_) return true;  // nothing to wait for
  Rigidbody* self = joint->object().get_component<Rigidbody>();
  if (!self || self->world_ != &owner_) return false;
  Rigidbody* other = joint->connected_.get();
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
  world_->removeConstraint(j.constraint.get());
  j.constraint.reset();
  j.feedback.reset();
  j.body = j.connected = kNone;
}

// ------------------------------------------------------------------------------------------ filters

void WorldImpl::set_layer_collision(int a, int b, bool collide) {
  KS_ASSERT(a >= 0 && a < kLayerCount && b >= 0 && b < kLayerCount, "layer out of range");
  const auto bit = [](int l) { return 1u << static_cast<unsigned>(l); };
  if (collide) {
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
  const std::uint64_t me = pack(c.id());
  std::erase_if(ignored_, [me](const auto& k) { return k.first == me || k.second == me; });
}

bool WorldImpl::colliders_may_collide(std::uint32_t a, std::uint32_t b) const {
  const ColliderSlot& A = colliders_[a];
  const ColliderSlot& B = colliders_[b];
  if (!A.in_use || !B.in_use) return false;
  if (A.body != kNone && A.body == B.body) return false;
  if (((layer_masks_[A.layer] >> static_cast<unsigned>(B.layer)) & 1u) == 0) return false;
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
  if (world_of(a) != this || world_of(b) != this) return true;
  const auto colliders = [this](const btCollisionObject* o,
                                std::uint32_t& single) -> std::span<const std::uint32_t> {
    const auto idx = static_cast<std::uint32_t>(o->getUserIndex());
    if (o->getUserIndex2() == kColliderObject) {
      single = idx < colliders_.size() && colliders_[idx].object.get() == o ? idx : kNone;
      return single == kNone ? std::span<const std::uint32_t>{} : std::span<const std::uint32_t>{&single, 1};
    }
    if (idx < bodies_.size() && bodies_[idx].body.get() == o) return bodies_[idx].children;
    return {};
  };
  std::uint32_t sa = kNone, sb = kNone;
  const auto la = colliders(a, sa);
  const auto lb = colliders(b, sb);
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
  if (!b.compound) return b.children.empty() ? kNone : b.children[0];
  return child >= 0 && static_cast<std::size_t>(child) < b.children.size()
             ? b.children[static_cast<std::size_t>(child)]
             : kNone;
}

// --------------------------------------------------------------------------------------------- step

void WorldImpl::flush() {
  for (std::size_t i = 0; i < parked_.size(); ++i) {
    const std::uint32_t s = parked_[i];
    if (colliders_[s].in_use && colliders_[s].parked) home(s);
  }
  parked_.clear();
  for (std::size_t i = 0; i < dirty_.size(); ++i) {
    const std::uint32_t b = dirty_[i];
    if (bodies_[b].in_use && bodies_[b].dirty) rebuild_body(b);
  }
  dirty_.clear();
  retired_.clear();
  if (joints_waiting_) {
    joints_waiting_ = false;
    for (std::uint32_t j = 0; j < joints_.size(); ++j)
      if (joints_[j].in_use && !joints_[j].constraint && !build_joint(j)) joints_waiting_ = true;
  }
}

void WorldImpl::run(float dt) {
  if (!(dt > 0.0f)) return;
  flush();
  push(dt);
  wake_noted();
  world_->stepSimulation(dt, 0);
  ++steps_;
  aabbs_stale_ = true;
  write_back();
  check_joint_breaks();
  scan_contacts();
  deliver();
}

void WorldImpl::push(float dt) {
  for (std::uint32_t slot = 0; slot < bodies_.size(); ++slot) {
    BodySlot& b = bodies_[slot];
    if (!b.in_use) continue;
    Rigidbody* rb = b.owner.get();
    if (!rb) continue;
    btRigidBody& body = *b.body;
    const btTransform shift(btQuaternion::getIdentity(), to_bt(b.com));
    const Pose now = object_pose(rb->object());
    const bool moved_by_code = !(now == b.synced);
    if (b.kinematic) {
      if (moved_by_code) {
        const btTransform t = to_bt(now) * shift;
        body.setWorldTransform(t);
        body.setInterpolationWorldTransform(t);
        b.synced = now;
      }
      if (b.move_pos || b.move_rot) {
        // Only the world transform moves: Bullet derives the kinematic velocity from the difference.
        const Pose target{b.move_pos ? b.move_position : now.position,
                          b.move_rot ? b.move_rotation : now.rotation};
        body.setWorldTransform(to_bt(target) * shift);
      }
      continue;
    }
    if (b.move_pos || b.move_rot || moved_by_code) {
      const Pose target{b.move_pos ? b.move_position : now.position,
                        b.move_rot ? b.move_rotation : now.rotation};
      const btTransform t = to_bt(target) * shift;
      body.setWorldTransform(t);
      body.setInterpolationWorldTransform(t);
      body.activate(true);
      b.move_pos = b.move_rot = false;
      b.synced = now;
    }
    if (b.pending_torque != glm::vec3(0.0f) || b.pending_angular_accel != glm::vec3(0.0f)) {
      const btVector3 dw = angular_response(body, to_bt(b.pending_torque * dt)) +
                           to_bt(b.pending_angular_accel * dt) * body.getAngularFactor();
      body.setAngularVelocity(body.getAngularVelocity() + dw);
      body.activate(true);
      b.pending_torque = b.pending_angular_accel = glm::vec3(0.0f);
    }
    const btScalar max_w = rb->max_angular_velocity_;
    if (body.getAngularVelocity().length2() > max_w * max_w)
      body.setAngularVelocity(body.getAngularVelocity().normalized() * max_w);
    b.velocity_before = to_glm(body.getLinearVelocity());
  }

  for (std::uint32_t slot = 0; slot < colliders_.size(); ++slot) {
    ColliderSlot& s = colliders_[slot];
    if (!s.in_use || s.parked) continue;
    Collider* c = s.owner.get();
    if (!c) continue;
    const int layer = clamp_layer(c->object().layer());
    if (layer != s.layer) {
      s.layer = layer;
      refilter_collider(slot);
    }
    if (!s.object) continue;
    const Pose now = object_pose(c->object());
    if (now == s.synced) continue;
    s.synced = now;
    if (s.body == kNone) {
      // A static collider moved by code: wake what rested on it, and what it moved into.
      wake_around(*s.object);
      s.object->setWorldTransform(collider_world_transform(*c));
      world_->updateSingleAabb(s.object.get());
      wake_around(*s.object);
    } else {
      s.object->setWorldTransform(collider_world_transform(*c));
    }
  }

  for (std::uint32_t j = 0; j < joints_.size(); ++j) {
    JointSlot& js = joints_[j];
    if (!js.constraint) continue;
    if (Joint* joint = js.owner.get()) joint->before_step(*js.constraint, dt);
  }
}

void WorldImpl::write_back() {
  if (write_order_stale_) {
    write_order_.clear();
    for (std::uint32_t i = 0; i < bodies_.size(); ++i)
      if (bodies_[i].in_use) write_order_.push_back(i);
    // Parents first: a child's world pose is written against its parent's new one.
    std::sort(write_order_.begin(), write_order_.end(), [this](std::uint32_t x, std::uint32_t y) {
      return bodies_[x].depth != bodies_[y].depth ? bodies_[x].depth < bodies_[y].depth : x < y;
    });
    write_order_stale_ = false;
  }
  for (const std::uint32_t slot : write_order_) {
    BodySlot& b = bodies_[slot];
    if (!b.in_use) continue;
    Rigidbody* rb = b.owner.get();
    if (!rb) continue;
    btRigidBody& body = *b.body;
    const btTransform unshift(btQuaternion::getIdentity(), to_bt(-b.com));
    if (b.kinematic) {
      b.velocity_before = to_glm(body.getLinearVelocity());
      if (!b.move_pos && !b.move_rot) continue;
      b.move_pos = b.move_rot = false;
    } else {
      const btScalar max_w = rb->max_angular_velocity_;
      if (body.getAngularVelocity().length2() > max_w * max_w)
        body.setAngularVelocity(body.getAngularVelocity().normalized() * max_w);
    }
    const btTransform t = body.getWorldTransform() * unshift;
    const Pose now{to_glm(t.getOrigin()), to_glm(t.getRotation())};
    // A sleeping body has not moved; writing it back would only cost time.
    if (!b.kinematic && !(now.position != b.synced.position || now.rotation != b.synced.rotation)) continue;
    Transform& tr = rb->object().transform();
    tr.set_position(now.position);
    tr.set_rotation(now.rotation);
    b.synced = object_pose(rb->object());
  }
  // Triggers ride on the poses just written.
  for (const std::uint32_t slot : write_order_) {
    const BodySlot& b = bodies_[slot];
    if (!b.in_use) continue;
    for (const std::uint32_t s : b.triggers) {
      ColliderSlot& cs = colliders_[s];
      const Collider* c = cs.owner.get();
      if (!c || !cs.object) continue;
      cs.object->setWorldTransform(collider_world_transform(*c));
      cs.synced = object_pose(c->object());
    }
  }
}

void WorldImpl::check_joint_breaks() {
  breaks_.clear();
  for (std::uint32_t slot = 0; slot < joints_.size(); ++slot) {
    JointSlot& js = joints_[slot];
    if (!js.constraint) continue;
    Joint* joint = js.owner.get();
    if (!joint) continue;
    const btRigidBody& self = js.constraint->getRigidBodyB();
    const btVector3 force = js.feedback->m_appliedForceBodyB;
    const btVector3 anchor = self.getWorldTransform() * js.constraint->getFrameOffsetB().getOrigin();
    // The solver reports torque about the centre of mass; the break limit is about the anchor.
    const btVector3 torque =
        js.feedback->m_appliedTorqueBodyB - (anchor - self.getCenterOfMassPosition()).cross(force);
    joint->current_force_ = to_glm(force);
    joint->current_torque_ = to_glm(torque);
    const float f = force.length(), t = torque.length();
    if (f > joint->break_force_ || t > joint->break_torque_) {
      unbuild_joint(slot);
      joint->broken_ = true;
      breaks_.push_back({Ref<Joint>(joint), f});
    }
  }
}

void WorldImpl::scan_contacts() {
  contacts_.clear();
  const int manifolds = dispatcher_->getNumManifolds();
  for (int m = 0; m < manifolds; ++m) {
    const btPersistentManifold* manifold = dispatcher_->getManifoldByIndexInternal(m);
    const int n = manifold->getNumContacts();
    if (n == 0) continue;
    const btCollisionObject* o0 = manifold->getBody0();
    const btCollisionObject* o1 = manifold->getBody1();
    for (int p = 0; p < n; ++p) {
      const btManifoldPoint& pt = manifold->getContactPoint(p);
      if (pt.getDistance() > kTouchMargin) continue;
      const std::uint32_t a = collider_at(o0, pt.m_index0);
      const std::uint32_t b = collider_at(o1, pt.m_index1);
      if (a == kNone || b == kNone || a == b) continue;
      if (!colliders_may_collide(a, b)) continue;  // filters changed since Bullet made this manifold
      const bool a_low = colliders_[a].seq < colliders_[b].seq;
      const std::uint32_t lo = a_low ? a : b, hi = a_low ? b : a;
      const std::uint64_t key = (static_cast<std::uint64_t>(colliders_[lo].seq) << 32) | colliders_[hi].seq;
      if (contacts_.empty() || contacts_.back().key != key) {
        ContactRecord& r = contacts_.emplace_back();
        r.key = key;
        r.slot = {lo, hi};
      }
      ContactRecord& r = contacts_.back();
      // Bullet's normal points from body 1 toward body 0; we give it as seen by the lower collider.
      const glm::vec3 normal = to_glm(pt.m_normalWorldOnB) * (a_low ? 1.0f : -1.0f);
      if (r.count < Collision::kMaxContacts)
        r.points[r.count++] = {to_glm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f), normal,
                               static_cast<float>(pt.getDistance())};
      r.impulse += normal * static_cast<float>(pt.getAppliedImpulse());
    }
  }
  std::sort(contacts_.begin(), contacts_.end(),
            [](const ContactRecord& x, const ContactRecord& y) { return x.key < y.key; });
  // One record per pair: a compound meets another collider through several manifolds.
  std::size_t w = 0;
  for (std::size_t r = 0; r < contacts_.size(); ++r) {
    if (w > 0 && contacts_[w - 1].key == contacts_[r].key) {
      ContactRecord& into = contacts_[w - 1];
      for (std::uint32_t i = 0; i < contacts_[r].count && into.count < Collision::kMaxContacts; ++i)
        into.points[into.count++] = contacts_[r].points[i];
      into.impulse += contacts_[r].impulse;
    } else {
      if (w != r) contacts_[w] = contacts_[r];
      ++w;
    }
  }
  contacts_.resize(w);

  // Compare with the pairs that touched after the last step.
  next_pairs_.clear();
  exits_.clear();
  events_.clear();
  std::size_t i = 0, j = 0;
  while (i < pairs_.size() || j < contacts_.size()) {
    if (i < pairs_.size() && pairs_[i].dead) {
      ++i;
      continue;
    }
    if (j >= contacts_.size() || (i < pairs_.size() && pairs_[i].key < contacts_[j].key)) {
      exits_.push_back(pairs_[i++]);
      events_.push_back({false, static_cast<std::uint32_t>(exits_.size() - 1), 0});
    } else if (i >= pairs_.size() || contacts_[j].key < pairs_[i].key) {
      const ContactRecord& c = contacts_[j];
      PairRecord& p = next_pairs_.emplace_back();
      p.key = c.key;
      p.slot = c.slot;
      for (int s = 0; s < 2; ++s) {
        const ColliderSlot& cs = colliders_[c.slot[static_cast<std::size_t>(s)]];
        p.collider[static_cast<std::size_t>(s)] = cs.owner;
        if (cs.body != kNone) p.body[static_cast<std::size_t>(s)] = bodies_[cs.body].owner;
      }
      p.trigger = colliders_[c.slot[0]].trigger || colliders_[c.slot[1]].trigger;
      events_.push_back(
          {true, static_cast<std::uint32_t>(next_pairs_.size() - 1), static_cast<std::uint32_t>(j)});
      ++j;
    } else {
      next_pairs_.push_back(pairs_[i++]);
      ++j;
    }
  }
  std::swap(pairs_, next_pairs_);
}

void WorldImpl::deliver() {
  for (std::size_t k = 0; k < breaks_.size(); ++k) {
    Joint* joint = breaks_[k].joint.get();
    if (!joint) continue;
    joint->on_joint_break(breaks_[k].force);
    if (Joint* still = breaks_[k].joint.get()) engine_.destroy(*still);
  }
  // Handlers may add or remove colliders: removals mark pairs dead (and send their exits at once), so each
  // event checks its pair again before going out.
  for (std::size_t k = 0; k < events_.size(); ++k) {
    const PendingEvent e = events_[k];
    if (!e.enter) {
      const PairRecord& p = exits_[e.index];
      for (int side = 0; side < 2; ++side)
        if (p.entered[static_cast<std::size_t>(side)]) deliver_side(p, side, false, nullptr);
      continue;
    }
    for (int side = 0; side < 2; ++side) {
      PairRecord& p = pairs_[e.index];
      if (p.dead) break;
      p.entered[static_cast<std::size_t>(side)] = true;
      deliver_side(p, side, true, &contacts_[e.contact]);
    }
  }
}

void WorldImpl::end_pairs_of(std::uint32_t seq) {
  // An exit handler may remove more colliders, nesting this call: each call keeps its pairs on top of
  // the shared stack and works on copies, as nested calls may move it.
  const StackTop top(ending_);
  for (PairRecord& p : pairs_) {
    if (p.dead || ((p.key >> 32) != seq && (p.key & 0xffffffffu) != seq)) continue;
    p.dead = true;
    if (p.entered[0] || p.entered[1]) ending_.push_back(p);
  }
  for (std::size_t i = top.base, n = ending_.size(); i < n; ++i) {
    const PairRecord p = ending_[i];
    for (int side = 0; side < 2; ++side)
      if (p.entered[static_cast<std::size_t>(side)]) deliver_side(p, side, false, nullptr);
  }
}

glm::vec3 WorldImpl::velocity_of(const Ref<Rigidbody>& body, bool before_step) const {
  const Rigidbody* rb = body.get();
  if (!rb || !rb->body_) return glm::vec3(0.0f);
  return before_step ? bodies_[rb->slot_].velocity_before : to_glm(rb->body_->getLinearVelocity());
}

void WorldImpl::deliver_side(const PairRecord& pair, int side, bool enter, const ContactRecord* contact) {
  const auto me = static_cast<std::size_t>(side), them = static_cast<std::size_t>(1 - side);
  Collider* self = pair.collider[me].get();
  if (!self) return;
  SceneObject* objects[2] = {&self->object(), nullptr};
  if (Rigidbody* rb = pair.body[me].get(); rb && &rb->object() != objects[0]) objects[1] = &rb->object();

  Collision collision;
  if (!pair.trigger) {
    if (contact) {
      collision.contact_count = contact->count;
      for (std::uint32_t i = 0; i < contact->count; ++i) {
        collision.points[i] = contact->points[i];
        if (side == 1) collision.points[i].normal = -collision.points[i].normal;
      }
      collision.impulse = side == 0 ? contact->impulse : -contact->impulse;
    }
    collision.relative_velocity = velocity_of(pair.body[them], enter) - velocity_of(pair.body[me], enter);
  }
  // Collect the receivers first: a handler may add components or objects. A handler that removes a
  // collider nests this call, whose receivers stack above these: read them by index.
  for (SceneObject* o : objects) {
    if (!o || !receives(*o)) continue;
    const StackTop top(receivers_);
    for (std::size_t i = 0; i < o->component_count(); ++i) receivers_.emplace_back(&o->component(i));
    for (std::size_t k = top.base, n = receivers_.size(); k < n; ++k) {
      Component* c = receivers_[k].get();
      if (!c || !c->enabled()) continue;
      Collider* other = pair.collider[them].get();
      if (!other) return;
      if (pair.trigger) {
        if (enter)
          HookCaller::trigger_enter(*c, *other);
        else
          HookCaller::trigger_exit(*c, *other);
        continue;
      }
      collision.collider = other;
      collision.rigidbody = pair.body[them].get();
      collision.this_collider = pair.collider[me].get();
      if (enter)
        HookCaller::collision_enter(*c, collision);
      else
        HookCaller::collision_exit(*c, collision);
    }
  }
}

// ------------------------------------------------------------------------------------------ queries

namespace {

// Exact ray tests in a shape's own frame, for the ray p + t d with t in [0, 1]. Bullet's convex casts are
// iterative and lose the ground under a wheel on a long box, so our primitives are intersected directly.
// A ray starting inside a shape does not hit it.
struct ShapeHit {
  btScalar t;
  btVector3 normal;  // local
};

std::optional<ShapeHit> ray_box(const btVector3& p, const btVector3& d, const btVector3& half) {
  btScalar enter = 0, leave = 1;
  int axis = -1;
  btScalar sign = 0;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-12f) {
      if (p[i] < -half[i] || p[i] > half[i]) return std::nullopt;
      continue;
    }
    btScalar t0 = (-half[i] - p[i]) / d[i], t1 = (half[i] - p[i]) / d[i];
    btScalar face = -1;
    if (t0 > t1) {
      std::swap(t0, t1);
      face = 1;
    }
    if (t0 > enter) {
      enter = t0;
      axis = i;
      sign = face;
    }
    leave = std::min(leave, t1);
    if (enter > leave) return std::nullopt;
  }
  if (axis < 0) return std::nullopt;  // started inside
  btVector3 n(0, 0, 0);
  n[axis] = sign;
  return ShapeHit{enter, n};
}

std::optional<ShapeHit> ray_sphere(const btVector3& p, const btVector3& d, btScalar r) {
  const btScalar a = d.length2(), b = p.dot(d), c = p.length2() - r * r;
  if (c <= 0 || a <= 0) return std::nullopt;
  const btScalar disc = b * b - a * c;
  if (disc < 0) return std::nullopt;
  const btScalar t = (-b - std::sqrt(disc)) / a;
  if (t < 0 || t > 1) return std::nullopt;
  return ShapeHit{t, (p + d * t).normalized()};
}

std::optional<ShapeHit> ray_capsule(const btVector3& p, const btVector3& d, int axis, btScalar r,
                                    btScalar half) {
  const btScalar along = std::clamp(p[axis], -half, half);
  btVector3 nearest(0, 0, 0);
  nearest[axis] = along;
  if ((p - nearest).length2() <= r * r) return std::nullopt;  // started inside
  std::optional<ShapeHit> best;
  // The round side: the infinite cylinder, kept where it lies between the caps.
  btVector3 pp = p, dd = d;
  pp[axis] = 0;
  dd[axis] = 0;
  const btScalar a = dd.length2(), b = pp.dot(dd), c = pp.length2() - r * r;
  if (a > 1e-12f && b * b - a * c >= 0) {
    const btScalar t = (-b - std::sqrt(b * b - a * c)) / a;
    const btScalar h = p[axis] + d[axis] * t;
    if (t >= 0 && t <= 1 && h >= -half && h <= half) best = ShapeHit{t, (pp + dd * t).normalized()};
  }
  for (const btScalar end : {-half, half}) {
    btVector3 centre(0, 0, 0);
    centre[axis] = end;
    if (auto cap = ray_sphere(p - centre, d, r); cap && (!best || cap->t < best->t)) best = cap;
  }
  return best;
}

// Anything else (meshes, hulls) goes through Bullet; its triangle test is exact.
class SingleShapeCallback final : public btCollisionWorld::RayResultCallback {
 public:
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    normal = normal_in_world ? r.m_hitNormalLocal
                             : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hit = true;
    return r.m_hitFraction;
  }
  btVector3 normal{0, 0, 0};
  bool hit = false;
};

}  // namespace

std::optional<RaycastHit> WorldImpl::raycast(const glm::vec3& origin, const glm::vec3& direction,
                                             float max_distance, std::uint32_t mask, bool triggers,
                                             std::vector<RaycastHit>* all) {
  const float len = glm::length(direction);
  if (!(len > 1e-8f) || !(max_distance > 0.0f)) return std::nullopt;
  flush();
  if (aabbs_stale_) {
    // Bounds are refreshed at the start of a step; the step itself moved the bodies since.
    world_->updateAabbs();
    aabbs_stale_ = false;
  }
  constexpr float kFar = 1.0e5f;
  const float distance = std::min(max_distance, kFar);
  const glm::vec3 dir = direction / len;
  const btVector3 from = to_bt(origin), to = to_bt(origin + dir * distance);

  // Walks the broadphase along the ray and tests each candidate collider exactly.
  class Walker final : public btBroadphaseRayCallback {
   public:
    Walker(const WorldImpl& w, const btVector3& from, const btVector3& to, std::uint32_t mask, bool triggers,
           std::vector<RayHit>* collect)
        : w_(w), from_(from), to_(to), mask_(mask), triggers_(triggers), collect_(collect) {
      const btVector3 dir = (to - from).normalized();
      for (int i = 0; i < 3; ++i) {
        m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        m_signs[i] = m_rayDirectionInverse[i] < 0 ? 1u : 0u;
      }
      length_ = (to - from).length();
      m_lambda_max = length_;
    }
    bool process(const btBroadphaseProxy* proxy) override {
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (world_of(o) != &w_) return true;
      const btCollisionShape* shape = o->getCollisionShape();
      if (shape->isCompound()) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
          const std::uint32_t s = w_.collider_at(o, i);
          if (s != kNone && passes(s))
            test(*o, *compound->getChildShape(i), o->getWorldTransform() * compound->getChildTransform(i), s);
        }
      } else if (const std::uint32_t s = w_.collider_at(o, -1); s != kNone && passes(s)) {
        test(*o, *shape, o->getWorldTransform(), s);
      }
      return true;
    }
    RayHit best{kNone, 1, btVector3(0, 0, 0)};

   private:
    bool passes(std::uint32_t slot) const {
      // The object's layer now, not the copy the last step took: code may have just changed it.
      const ColliderSlot& s = w_.collider(slot);
      const Collider* c = s.owner.get();
      const int layer = c ? clamp_layer(c->object().layer()) : s.layer;
      return ((mask_ >> static_cast<unsigned>(layer)) & 1u) != 0 && (triggers_ || !s.trigger);
    }
    void test(const btCollisionObject& o, const btCollisionShape& shape, const btTransform& at,
              std::uint32_t slot) {
      const btTransform inv = at.inverse();
      const btVector3 p = inv * from_, d = inv.getBasis() * (to_ - from_);
      std::optional<ShapeHit> h;
      switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
          h = ray_box(p, d, static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin());
          break;
        case SPHERE_SHAPE_PROXYTYPE:
          h = ray_sphere(p, d, static_cast<const btSphereShape&>(shape).getRadius());
          break;
        case CAPSULE_SHAPE_PROXYTYPE: {
          const auto& c = static_cast<const btCapsuleShape&>(shape);
          h = ray_capsule(p, d, c.getUpAxis(), c.getRadius(), c.getHalfHeight());
          break;
        }
        case EMPTY_SHAPE_PROXYTYPE:
          return;
        default: {
          SingleShapeCallback cb;
          cb.m_closestHitFraction = collect_ ? 1 : best.fraction;
          btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from_),
                                          btTransform(btQuaternion::getIdentity(), to_),
                                          const_cast<btCollisionObject*>(&o), &shape, at, cb);
          if (cb.hit) add(slot, cb.m_closestHitFraction, cb.normal);
          return;
        }
      }
      if (h) add(slot, h->t, at.getBasis() * h->normal);
    }
    void add(std::uint32_t slot, btScalar fraction, const btVector3& normal) {
      if (collect_) {
        collect_->push_back({slot, fraction, normal});
        return;
      }
      if (best.slot != kNone && fraction >= best.fraction) return;
      best = {slot, fraction, normal};
      m_lambda_max = fraction * length_;  // nothing farther can win now
    }

    const WorldImpl& w_;
    btVector3 from_, to_;
    btScalar length_ = 0;
    std::uint32_t mask_;
    bool triggers_;
    std::vector<RayHit>* collect_;
  };

  ray_hits_.clear();
  Walker walker(*this, from, to, mask, triggers, all ? &ray_hits_ : nullptr);
  broadphase_->rayTest(from, to, walker);
  const auto make = [&](const RayHit& h) {
    const ColliderSlot& s = colliders_[h.slot];
    RaycastHit hit;
    hit.distance = distance * static_cast<float>(h.fraction);
    hit.point = origin + dir * hit.distance;
    hit.normal = glm::normalize(to_glm(h.normal));
    hit.collider = s.owner.get();
    hit.body = s.body != kNone ? bodies_[s.body].owner.get() : nullptr;
    return hit;
  };
  if (all) {
    std::sort(ray_hits_.begin(), ray_hits_.end(),
              [](const RayHit& x, const RayHit& y) { return x.fraction < y.fraction; });
    for (const RayHit& h : ray_hits_) all->push_back(make(h));
    if (all->empty()) return std::nullopt;
    return all->front();
  }
  if (walker.best.slot == kNone) return std::nullopt;
  return make(walker.best);
}

}  // namespace physics_detail

// -------------------------------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld(Engine& engine)
    : impl_(std::make_unique<physics_detail::WorldImpl>(*this, engine)) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::of(Engine& engine) { return install_physics(engine); }

void PhysicsWorld::run(float dt) { impl_->run(dt); }

glm::vec3 PhysicsWorld::gravity() const { return impl_->gravity_; }

void PhysicsWorld::set_gravity(const glm::vec3& gravity) { impl_->set_gravity(gravity); }

void PhysicsWorld::set_layer_collision(int a, int b, bool collide) {
  impl_->set_layer_collision(a, b, collide);
}
bool PhysicsWorld::layers_collide(int a, int b) const { return impl_->layers_collide(a, b); }
void PhysicsWorld::ignore_collision(Collider& a, Collider& b, bool ignore) {
  impl_->ignore_collision(a, b, ignore);
}
bool PhysicsWorld::is_collision_ignored(const Collider& a, const Collider& b) const {
  return impl_->is_ignored(a, b);
}

std::optional<RaycastHit> PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& direction,
                                                float max_distance, std::uint32_t layer_mask,
                                                bool include_triggers) {
  return impl_->raycast(origin, direction, max_distance, layer_mask, include_triggers, nullptr);
}

std::vector<RaycastHit> PhysicsWorld::raycast_all(const glm::vec3& origin, const glm::vec3& direction,
                                                  float max_distance, std::uint32_t layer_mask,
                                                  bool include_triggers) {
  std::vector<RaycastHit> hits;
  impl_->raycast(origin, direction, max_distance, layer_mask, include_triggers, &hits);
  return hits;
}

std::size_t PhysicsWorld::body_count() const { return impl_->body_count(); }
std::size_t PhysicsWorld::collider_count() const { return impl_->collider_count(); }
std::size_t PhysicsWorld::joint_count() const { return impl_->joint_count(); }
std::uint64_t PhysicsWorld::step_count() const { return impl_->steps_; }

PhysicsWorld& install_physics(Engine& engine) {
  if (PhysicsWorld* existing = engine.service<PhysicsWorld>()) return *existing;
  PhysicsWorld& world = engine.add_service(std::make_unique<PhysicsWorld>(engine));
  engine.set_physics_stage(&world);
  return world;
}

}  // namespace ks
