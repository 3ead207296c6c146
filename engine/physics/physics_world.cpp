/*
 * Builds and tears down the Bullet world behind PhysicsWorld, whose own methods mostly forward to
 * WorldImpl. install_physics creates one world per engine and registers it as both service and
 * physics stage; PhysicsWorld::of goes through it, so the first component to ask brings the world
 * into being. Bullet's parts hold plain pointers to one another, which fixes the order of
 * construction and destruction.
 */
#include "engine/physics/physics_world.h"

#include "engine/physics/world_helpers.h"

namespace ks {

namespace physics_detail {

// Each column of the world matrix is a local axis after rotation and scale, so its length is the
// scale on that axis. The sign is lost: a mirrored scale of -2 reads as 2.
glm::vec3 world_scale(const SceneObject& o) {
  const glm::mat4 m = o.transform().world_matrix();
  return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

// The Bullet transform carries only rotation and position. Scale has to be built into the shape
// itself, which is why build_shape takes it as a parameter.
btTransform collider_world_transform(const Collider& c) {
  const Transform& t = c.object().transform();
  return btTransform(to_bt(t.rotation()), to_bt(t.transform_point(c.center())));
}

// ------------------------------------------------------------------------------------------- set-up

namespace {
// Bullet's pools start at 4096 contact manifolds and pair algorithms, every block touched up front
// (4.4 MB). The busiest level peaks at 32 overlapping pairs and 43 manifolds; past the pool Bullet
// allocates from the heap, so a small pool only costs a rare allocation.
constexpr int kContactPool = 256;
}  // namespace

WorldImpl::WorldImpl(PhysicsWorld& owner, Engine& engine) : owner_(owner), engine_(engine) {
  recycle_bullet_memory();  // before Bullet's first block
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = kContactPool;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = kContactPool;
  // The pool sizes are read when the configuration is constructed, so they must be set before this
  // line. The dispatcher, broadphase and solver must in turn exist before the world that borrows
  // them.
  config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                     config_.get());
  world_->setGravity(to_bt(gravity_));
  // Static colliders sleep; we refresh their bounds when code moves them.
  world_->setForceUpdateAllAabbs(false);
  filter_ = std::make_unique<OverlapFilter>(*this);
  // The pair cache keeps a plain pointer to the filter, so filter_ must stay alive for as long as
  // the world can test pairs.
  world_->getPairCache()->setOverlapFilterCallback(filter_.get());
  // Bullet's material and compound-child hooks are process-wide; this layer owns them.
  gContactAddedCallback = &combine_materials;
  gCompoundChildShapePairCallback = &child_shapes_may_collide;
  gCompoundCompoundChildShapePairCallback = &child_shapes_may_collide;

  layer_masks_.fill(kAllLayers);
  // These are starting capacities, not limits; they spare reallocations while a level fills up.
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

// Joints go first because a Bullet constraint refers to its bodies, then colliders and bodies
// leave while world_ still exists. Each surviving component has its world_ cleared, since its
// destructor tests that pointer and would otherwise call into a destroyed world.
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
    // The object is tested separately from in_use, so one still held by a slot no longer in use is
    // taken out as well.
    if (c.object) world_->removeCollisionObject(c.object.get());
    if (Collider* owner = c.in_use ? c.owner.get() : nullptr) {
      owner->world_ = nullptr;
      owner->slot_ = kNone;
    }
  }
  for (auto& b : bodies_) {
    // Bullet gives a body a broadphase handle only while it is in the world, so a body that is
    // currently outside is not removed twice.
    if (b.body && b.body->getBroadphaseHandle()) world_->removeRigidBody(b.body.get());
    if (Rigidbody* owner = b.in_use ? b.owner.get() : nullptr) {
      owner->world_ = nullptr;
      // With body_ null, the component's getters fall back to stored values or the object's
      // transform instead of reading a freed body.
      owner->body_ = nullptr;
      owner->slot_ = kNone;
    }
  }
  bodies_.clear();
  colliders_.clear();
  retired_.clear();
  // The world goes before the parts it points to, and the configuration last because the
  // dispatcher uses it. This reverses the order of construction.
  world_.reset();
  solver_.reset();
  broadphase_.reset();
  dispatcher_.reset();
  config_.reset();
}

void WorldImpl::tag_shape(btCollisionShape& shape, std::uint32_t slot) {
  shape.setUserPointer(this);
  // Bullet's user index is a signed int, so kNone is mapped to -1 explicitly, which is also
  // Bullet's own value for an unset index.
  shape.setUserIndex(slot == kNone ? -1 : static_cast<int>(slot));
  shape.setUserIndex2(kShapeTag);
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
  // The null list asks for the nearest hit alone, handed back as the return value.
  return impl_->raycast(origin, direction, max_distance, layer_mask, include_triggers, nullptr);
}

std::vector<RaycastHit> PhysicsWorld::raycast_all(const glm::vec3& origin, const glm::vec3& direction,
                                                  float max_distance, std::uint32_t layer_mask,
                                                  bool include_triggers) {
  std::vector<RaycastHit> hits;
  // Here the hits arrive through the list and the returned single hit is not needed.
  impl_->raycast(origin, direction, max_distance, layer_mask, include_triggers, &hits);
  return hits;
}

std::size_t PhysicsWorld::body_count() const { return impl_->body_count(); }
std::size_t PhysicsWorld::collider_count() const { return impl_->collider_count(); }
std::size_t PhysicsWorld::joint_count() const { return impl_->joint_count(); }
std::uint64_t PhysicsWorld::step_count() const { return impl_->steps_; }

PhysicsWorld& install_physics(Engine& engine) {
  // Returning the existing world makes repeated calls harmless: components call this through
  // PhysicsWorld::of each time they are enabled.
  if (PhysicsWorld* existing = engine.service<PhysicsWorld>()) return *existing;
  PhysicsWorld& world = engine.add_service(std::make_unique<PhysicsWorld>(engine));
  // The stage is a plain pointer, so the engine must already own the world as a service.
  engine.set_physics_stage(&world);
  return world;
}

}  // namespace ks
