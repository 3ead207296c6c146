#pragma once
// Inside the physics world: the slot tables that own every Bullet object, contact-pair tracking, filters.
// Only engine/physics includes this header; other modules use the components and physics_world.h.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/handle.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

class btGeneric6DofSpring2Constraint;

namespace ks::physics_detail {

inline constexpr std::uint32_t kNone = UINT32_MAX;
// Bullet user index 2 of our collision objects says which table user index 1 points into.
inline constexpr int kBodyObject = 0x6b730001;
inline constexpr int kColliderObject = 0x6b730002;
// Manifold points farther apart than this do not count as touching.
inline constexpr float kTouchMargin = 0.01f;

inline btVector3 to_bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 to_glm(const btVector3& v) {
  return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
inline btQuaternion to_bt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat to_glm(const btQuaternion& q) {
  return glm::quat(static_cast<float>(q.w()), static_cast<float>(q.x()), static_cast<float>(q.y()),
                   static_cast<float>(q.z()));
}

/// A force at `arm` from the centre of mass, over the next step of `dt`. The turning part goes straight to
/// the angular velocity with the angular factor applied, which Bullet's own torque path skips.
inline void apply_force_at(btRigidBody& body, const btVector3& force, const btVector3& arm, float dt) {
  body.applyCentralForce(force);
  const btVector3 torque = arm.cross(force * body.getLinearFactor());
  body.setAngularVelocity(body.getAngularVelocity() +
                          (body.getInvInertiaTensorWorld() * torque * dt) * body.getAngularFactor());
}

struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  friend bool operator==(const Pose&, const Pose&) = default;
};
inline Pose object_pose(const SceneObject& o) { return {o.transform().position(), o.transform().rotation()}; }
inline btTransform to_bt(const Pose& p) { return btTransform(to_bt(p.rotation), to_bt(p.position)); }
/// Length of each world axis of the object (its lossy scale).
glm::vec3 world_scale(const SceneObject& o);
/// Where a collider's shape sits in the world: its object's pose moved to the (scaled) center.
btTransform collider_world_transform(const Collider& c);

struct ColliderSlot {
  Ref<Collider> owner;
  std::uint32_t seq = 0;       // order of joining; contact pairs are keyed and ordered by it
  std::uint32_t body = kNone;  // the body slot it belongs to
  int layer = 0;
  float friction = 0.6f;
  float bounciness = 0.0f;
  bool trigger = false;
  bool in_use = false;
  bool parked = false;  // its hierarchy was switching off when its body left; homed again at the next flush
  ShapeBuild shape;
  std::unique_ptr<btCollisionObject> object;  // static colliders and triggers have their own object
  Pose synced;                                // the object pose last pushed into `object`
  std::uint64_t synced_stamp = 0;             // its transform's world stamp when last compared
};

struct BodySlot {
  Ref<Rigidbody> owner;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<std::uint32_t> solids;    // solid colliders, in joining order
  std::vector<std::uint32_t> children;  // what the Bullet shape holds, by child index, as last built
  std::vector<std::uint32_t> triggers;  // trigger colliders riding on this body
  glm::vec3 com{0.0f};                  // centre of mass in the object's unscaled frame
  Pose synced;                          // the object pose last written or pushed
  glm::vec3 velocity_before{0.0f};      // linear velocity at the start of the last step
  glm::vec3 pending_torque{0.0f};       // Force-mode torque for the next step
  glm::vec3 pending_angular_accel{0.0f};
  glm::vec3 move_position{0.0f};
  glm::quat move_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  int depth = 0;
  bool kinematic = false;
  bool move_pos = false;
  bool move_rot = false;
  bool in_use = false;
  bool dirty = false;
};

struct JointSlot {
  Ref<Joint> owner;
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
  std::unique_ptr<btJointFeedback> feedback;
  std::uint32_t body = kNone;       // while built
  std::uint32_t connected = kNone;  // kNone: the world
  bool in_use = false;
};

/// A pair of colliders that touch (or overlap, for triggers), from its enter to its exit.
struct PairRecord {
  std::uint64_t key = 0;  // lower seq << 32 | higher seq
  std::array<std::uint32_t, 2> slot{};
  std::array<Ref<Collider>, 2> collider;
  std::array<Ref<Rigidbody>, 2> body;
  std::array<bool, 2> entered{};
  bool trigger = false;
  bool dead = false;  // ended by a collider leaving; skipped and dropped at the next scan
};

/// A touching pair found in this step's manifolds, seen from slot[0] (the lower seq).
struct ContactRecord {
  std::uint64_t key = 0;
  std::array<std::uint32_t, 2> slot{};
  std::array<ContactPoint, Collision::kMaxContacts> points{};
  std::uint32_t count = 0;
  glm::vec3 impulse{0.0f};
};

struct PendingEvent {
  bool enter = false;
  std::uint32_t index = 0;    // enter: into pairs_; exit: into exits_
  std::uint32_t contact = 0;  // enter: into contacts_
};

class WorldImpl {
 public:
  WorldImpl(PhysicsWorld& owner, Engine& engine);
  ~WorldImpl();
  WorldImpl(const WorldImpl&) = delete;
  WorldImpl& operator=(const WorldImpl&) = delete;

  void run(float dt);

  // --- bodies ---
  void add_body(Rigidbody& rb);
  void remove_body(Rigidbody& rb);
  /// Mass, kinematic or centre of mass changed: rebuilt before the next step or query.
  void mark_dirty(std::uint32_t body);
  /// Gravity, drag and freeze flags, applied at once.
  void apply_motion_settings(std::uint32_t body);
  [[nodiscard]] BodySlot& body(std::uint32_t slot) { return bodies_[slot]; }
  /// Δω from a torque (world), respecting frozen rotation axes.
  [[nodiscard]] btVector3 angular_response(const btRigidBody& body, const btVector3& torque) const;

  // --- colliders ---
  void add_collider(Collider& c);
  void remove_collider(Collider& c);
  void collider_shape_changed(Collider& c);
  void collider_material_changed(Collider& c);

  // --- joints ---
  void add_joint(Joint& j);
  void remove_joint(Joint& j);
  void joint_frames_changed(Joint& j);
  void joint_settings_changed(Joint& j);
  [[nodiscard]] btGeneric6DofSpring2Constraint* joint_constraint(const Joint& j) const;

  // --- filters and queries ---
  void set_layer_collision(int a, int b, bool collide);
  [[nodiscard]] bool layers_collide(int a, int b) const;
  void ignore_collision(Collider& a, Collider& b, bool ignore);
  [[nodiscard]] bool is_ignored(const Collider& a, const Collider& b) const;
  /// Drops the pairwise ignores of a collider being destroyed.
  void forget_ignores(const Collider& c);
  void set_gravity(const glm::vec3& gravity);
  std::optional<RaycastHit> raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance,
                                    std::uint32_t mask, bool triggers, std::vector<RaycastHit>* all);

  /// Whether two colliders may touch: different bodies, layers that collide, not ignored, and something
  /// that can move (a dynamic body for solids, any body for triggers).
  [[nodiscard]] bool colliders_may_collide(std::uint32_t a, std::uint32_t b) const;
  [[nodiscard]] bool objects_may_collide(const btCollisionObject* a, const btCollisionObject* b) const;
  /// The collider slot of one of our shapes, or kNone.
  [[nodiscard]] std::uint32_t collider_of_shape(const btCollisionShape* shape) const;
  /// The collider slot behind a collision object (and compound child index), or kNone.
  [[nodiscard]] std::uint32_t collider_at(const btCollisionObject* object, int child) const;
  [[nodiscard]] const ColliderSlot& collider(std::uint32_t slot) const { return colliders_[slot]; }
  [[nodiscard]] std::size_t body_count() const { return body_count_; }
  [[nodiscard]] std::size_t collider_count() const { return collider_count_; }
  [[nodiscard]] std::size_t joint_count() const { return joint_count_; }

  PhysicsWorld& owner_;
  Engine& engine_;
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::unique_ptr<btOverlapFilterCallback> filter_;
  btEmptyShape empty_shape_;
  glm::vec3 gravity_{0.0f, -9.81f, 0.0f};
  std::uint64_t steps_ = 0;

 private:
  template <class T>
  static std::uint32_t allocate(std::vector<T>& slots, std::vector<std::uint32_t>& free);
  void flush();
  void home(std::uint32_t slot);
  void unhome(std::uint32_t slot);
  std::uint32_t find_body_for(const SceneObject& o) const;
  void rebuild_body(std::uint32_t slot);
  void readd(btCollisionObject& object);
  void refilter_collider(std::uint32_t slot);
  /// Notes that sleeping bodies around `object` (as it is now) must wake; they do before the next step.
  void wake_around(const btCollisionObject& object);
  /// Wakes every dynamic body whose box meets a noted one. One pass over the bodies against a tree of the
  /// boxes: the cost grows with bodies plus boxes, never with the statics packed around a box (stacked
  /// pickups each testing the broadphase met all the others, every step).
  void wake_noted();
  [[nodiscard]] bool meets_wake_box(const btVector3& lo, const btVector3& hi) const;
  std::uint32_t build_wake_tree(std::uint32_t begin, std::uint32_t end);
  void tag_shape(btCollisionShape& shape, std::uint32_t slot);
  void end_pairs_of(std::uint32_t seq);
  bool build_joint(std::uint32_t slot);
  void unbuild_joint(std::uint32_t slot);
  void push(float dt);
  void write_back();
  void check_joint_breaks();
  void scan_contacts();
  void deliver();
  void deliver_side(const PairRecord& pair, int side, bool enter, const ContactRecord* contact);
  [[nodiscard]] glm::vec3 velocity_of(const Ref<Rigidbody>& body, bool before_step) const;

  std::vector<ColliderSlot> colliders_;
  std::vector<std::uint32_t> free_colliders_;
  std::vector<BodySlot> bodies_;
  std::vector<std::uint32_t> free_bodies_;
  std::vector<JointSlot> joints_;
  std::vector<std::uint32_t> free_joints_;
  std::uint32_t next_seq_ = 1;
  std::size_t collider_count_ = 0, body_count_ = 0, joint_count_ = 0;

  std::vector<std::uint32_t> dirty_;
  std::vector<std::uint32_t> parked_;
  std::vector<ShapeBuild> retired_;         // shapes a body's compound may still hold until the next flush
  std::vector<std::uint32_t> write_order_;  // bodies, parents before children
  bool write_order_stale_ = false;
  bool joints_waiting_ = false;
  bool aabbs_stale_ = false;

  std::array<std::uint32_t, kLayerCount> layer_masks_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> ignored_;

  std::vector<PairRecord> pairs_;       // touching now, sorted by key
  std::vector<PairRecord> next_pairs_;  // built during the scan, then swapped in
  std::vector<ContactRecord> contacts_;
  std::vector<PairRecord> exits_;
  std::vector<PendingEvent> events_;
  // Stacks shared by nested event deliveries (a handler removing a collider sends its exits at once).
  std::vector<Ref<Component>> receivers_;  // the components an event goes to
  std::vector<PairRecord> ending_;         // pairs ended by a removed collider
  struct Break {
    Ref<Joint> joint;
    float force;
  };
  std::vector<Break> breaks_;
  struct Part {
    std::uint32_t slot;
    btTransform local;
    float volume;
  };
  std::vector<Part> parts_;
  struct RayHit {
    std::uint32_t slot;
    btScalar fraction;
    btVector3 normal;
  };
  std::vector<RayHit> ray_hits_;
  struct WakeBox {
    btVector3 lo, hi;
  };
  std::vector<WakeBox> wake_boxes_;  // noted since the last step, padded
  struct WakeNode {
    btVector3 lo, hi;
    std::uint32_t first = 0, count = 0;  // a leaf's boxes; count 0: an inner node
    std::uint32_t left = 0, right = 0;
  };
  std::vector<WakeNode> wake_tree_;  // rebuilt from wake_boxes_ each step that has some; [0] is the root
};

}  // namespace ks::physics_detail
