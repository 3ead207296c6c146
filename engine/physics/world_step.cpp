/*
 * Advances the simulation by one step and reports what happened in it. A step applies pending
 * structural changes, copies scene poses and queued moves into Bullet, simulates, and writes the
 * resulting poses back. Only then are joint breaks and contact changes gathered into lists, and
 * user handlers run last, from those lists. Each slot's synced pose is the shared reference that
 * tells a change made by code from one made by the simulation. Since handlers may remove colliders
 * or destroy components, delivery works through Refs, copies and indices, and checks again before
 * each call.
 */
#include <optional>

#include "engine/physics/world_helpers.h"

namespace ks::physics_detail {

// --------------------------------------------------------------------------------------------- step

void WorldImpl::flush() {
  // Queued slots may since have been freed, handled or queued twice, so each is checked again.
  // Parked colliders go before dirty bodies, so a body marked dirty while one is being homed is
  // still rebuilt in this flush.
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
    // Cleared before the loop so that it ends up set only if some joint still lacks a body; that
    // joint is then tried at the next flush.
    joints_waiting_ = false;
    for (std::uint32_t j = 0; j < joints_.size(); ++j)
      if (joints_[j].in_use && !joints_[j].constraint && !build_joint(j)) joints_waiting_ = true;
  }
}

void WorldImpl::run(float dt) {
  // Zero, negative and NaN time steps do nothing.
  if (!(dt > 0.0f)) return;
  flush();
  push(dt);
  wake_noted();
  // With zero substeps allowed, Bullet takes exactly one step of length dt, without its own
  // fixed-step accumulator or interpolation.
  world_->stepSimulation(dt, 0);
  ++steps_;
  aabbs_stale_ = true;
  write_back();
  check_joint_breaks();
  scan_contacts();
  // Handlers run only after poses, joint forces and contacts are all recorded, so changes they
  // make can't disturb the scan.
  deliver();
}

// Copies scene state into Bullet before the step: bodies first, then colliders, then the joints'
// own per-step work.
void WorldImpl::push(float dt) {
  // Nothing below moves a scene object, and bodies and colliders share parents: each transform is
  // checked against its locals once.
  std::optional<Transform::ReadScope> reading(std::in_place);
  for (std::uint32_t slot = 0; slot < bodies_.size(); ++slot) {
    BodySlot& b = bodies_[slot];
    if (!b.in_use) continue;
    Rigidbody* rb = b.owner.get();
    if (!rb) continue;
    btRigidBody& body = *b.body;
    // Bullet places a body at its centre of mass. With com = (0, 1, 0) and an unrotated object at
    // (5, 0, 0), the body goes to (5, 1, 0).
    const btTransform shift(btQuaternion::getIdentity(), to_bt(b.com));
    const Pose now = object_pose(rb->object());
    // synced holds the pose both sides last agreed on, so any difference must come from code
    // outside the simulation.
    const bool moved_by_code = !(now == b.synced);
    if (b.kinematic) {
      if (moved_by_code) {
        const btTransform t = to_bt(now) * shift;
        body.setWorldTransform(t);
        // Bullet measures kinematic velocity from the interpolation transform to the world
        // transform. Setting both makes this a teleport that adds no velocity.
        body.setInterpolationWorldTransform(t);
        b.synced = now;
      }
      if (b.move_pos || b.move_rot) {
        // Only the world transform moves: Bullet derives the kinematic velocity from the difference.
        const Pose target{b.move_pos ? b.move_position : now.position,
                          b.move_rot ? b.move_rotation : now.rotation};
        // The move flags stay set here because write_back needs them to know that the object must
        // follow. Moving 0.1 units in a step of 0.02 gives the body a velocity of 5.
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
      // Stores the object's current pose, not the target, so that write_back sees a difference and
      // moves the object. After a move from x = 0 to x = 3, synced stays at 0 while the body is at
      // 3.
      b.synced = now;
    }
    // Queued torque and angular acceleration act for this one step and are then cleared. An
    // acceleration of 10 over a step of 0.02 adds 0.2 to the angular velocity, scaled per axis by
    // the angular factor.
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
    // Kept for collision reports, because the solver is about to change it. Kinematic bodies get
    // theirs in write_back, as Bullet works out their velocity during the step.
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
    // A collider with no collision object of its own has no transform to update here; its layer
    // change has already been handled above.
    if (!s.object) continue;
    // Most colliders never move: their world stamp says so without working the pose out.
    const std::uint64_t stamp = c->object().transform().world_stamp();
    if (stamp == s.synced_stamp) continue;
    s.synced_stamp = stamp;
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

  // The read scope covers only the loops above and ends before the joints' before_step hooks are
  // called.
  reading.reset();
  for (std::uint32_t j = 0; j < joints_.size(); ++j) {
    JointSlot& js = joints_[j];
    if (!js.constraint) continue;
    if (Joint* joint = js.owner.get()) joint->before_step(*js.constraint, dt);
  }
}

void WorldImpl::write_back() {
  // The order is rebuilt only when marked stale. Equal depths fall back to the slot number, which
  // keeps the order the same on every run.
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
      // A kinematic body is driven by code, so its object needs writing only after a queued move.
      // The flags left set by push are used up here.
      if (!b.move_pos && !b.move_rot) continue;
      b.move_pos = b.move_rot = false;
    } else {
      const btScalar max_w = rb->max_angular_velocity_;
      // Limited again because the solver may have added spin since push.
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
    // Read back instead of storing now: going through the parent's transform can round the values,
    // and the exact comparison in push would take that for a move made by code.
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
      // Recording the new pose keeps the next push from treating the trigger as moved by code.
      cs.synced = object_pose(c->object());
    }
  }
}

// Our body is Bullet's B, so the B side of the feedback is the load on the joint's own body.
void WorldImpl::check_joint_breaks() {
  breaks_.clear();
  for (std::uint32_t slot = 0; slot < joints_.size(); ++slot) {
    JointSlot& js = joints_[slot];
    if (!js.constraint) continue;
    Joint* joint = js.owner.get();
    if (!joint) continue;
    const btRigidBody& self = js.constraint->getRigidBodyB();
    // Copied by value because unbuild_joint frees the feedback. The shift to the anchor works like
    // this: with the anchor 2 units along x from the centre of mass and a force of (0, 10, 0), the
    // cross product is (0, 0, 20), so a reported torque of (0, 0, 20) becomes zero.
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
      // Keeps build_joint from making the constraint again before deliver destroys the joint. The
      // break is stored as a Ref, as an earlier handler may destroy the joint first.
      joint->broken_ = true;
      breaks_.push_back({Ref<Joint>(joint), f});
    }
  }
}

// Condenses Bullet's manifolds into one record per touching collider pair, then compares them with
// the previous pairs to find enters and exits.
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
      // Bullet also keeps points whose surfaces are still slightly apart, and those don't count as
      // touching.
      if (pt.getDistance() > kTouchMargin) continue;
      const std::uint32_t a = collider_at(o0, pt.m_index0);
      const std::uint32_t b = collider_at(o1, pt.m_index1);
      if (a == kNone || b == kNone || a == b) continue;
      if (!colliders_may_collide(a, b)) continue;  // filters changed since Bullet made this manifold
      const bool a_low = colliders_[a].seq < colliders_[b].seq;
      const std::uint32_t lo = a_low ? a : b, hi = a_low ? b : a;
      // Putting the lower seq in the high half gives a pair one key whichever way Bullet orders
      // its bodies: seq 3 and 7 always give (3 << 32) | 7.
      const std::uint64_t key = (static_cast<std::uint64_t>(colliders_[lo].seq) << 32) | colliders_[hi].seq;
      // Only the latest record is compared, so one pair can end up in several records; the sort
      // and merge below join them.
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
      // Points beyond kMaxContacts are dropped from the list, but their impulse still counts.
      r.impulse += normal * static_cast<float>(pt.getAppliedImpulse());
    }
  }
  std::sort(contacts_.begin(), contacts_.end(),
            [](const ContactRecord& x, const ContactRecord& y) { return x.key < y.key; });
  // One record per pair: a compound meets another collider through several manifolds.
  std::size_t w = 0;
  // Merges in place: w never passes r, so no unread record is overwritten.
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
  // Walks two lists sorted by key. With old pairs 1 and 2 and contacts 2 and 3, pair 1 exits, 2
  // carries on without an event and 3 enters. New pairs are appended in key order, which keeps the
  // list sorted for the next step.
  std::size_t i = 0, j = 0;
  while (i < pairs_.size() || j < contacts_.size()) {
    // A dead pair had its exits sent when its collider was removed, so it is dropped without an
    // event.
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
        // Refs are kept besides the slots because a collider may be gone by the time its exit is
        // sent.
        p.collider[static_cast<std::size_t>(s)] = cs.owner;
        if (cs.body != kNone) p.body[static_cast<std::size_t>(s)] = bodies_[cs.body].owner;
      }
      p.trigger = colliders_[c.slot[0]].trigger || colliders_[c.slot[1]].trigger;
      events_.push_back(
          {true, static_cast<std::uint32_t>(next_pairs_.size() - 1), static_cast<std::uint32_t>(j)});
      ++j;
    } else {
      // Copying the old record preserves its entered flags, which later decide who gets the exit.
      next_pairs_.push_back(pairs_[i++]);
      ++j;
    }
  }
  // Enter events hold indices into next_pairs_; after the swap these refer to pairs_, where
  // deliver looks them up.
  std::swap(pairs_, next_pairs_);
}

void WorldImpl::deliver() {
  for (std::size_t k = 0; k < breaks_.size(); ++k) {
    Joint* joint = breaks_[k].joint.get();
    if (!joint) continue;
    joint->on_joint_break(breaks_[k].force);
    // Looked up again because the handler may already have destroyed the joint.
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
      // Set before the handler runs, so if that handler removes a collider, end_pairs_of still
      // sends this side its matching exit.
      p.entered[static_cast<std::size_t>(side)] = true;
      deliver_side(p, side, true, &contacts_[e.contact]);
    }
  }
}

// Sends the outstanding exits for a collider, found by its seq in either half of the pair key.
void WorldImpl::end_pairs_of(std::uint32_t seq) {
  // An exit handler may remove more colliders, nesting this call: each call keeps its pairs on top of
  // the shared stack and works on copies, as nested calls may move it.
  const StackTop top(ending_);
  for (PairRecord& p : pairs_) {
    if (p.dead || ((p.key >> 32) != seq && (p.key & 0xffffffffu) != seq)) continue;
    // Marked before any handler runs, so a nested call can't send the same exits twice.
    p.dead = true;
    if (p.entered[0] || p.entered[1]) ending_.push_back(p);
  }
  // The end is fixed before the first handler, so entries pushed by nested calls are not taken for
  // this call's own.
  for (std::size_t i = top.base, n = ending_.size(); i < n; ++i) {
    const PairRecord p = ending_[i];
    for (int side = 0; side < 2; ++side)
      if (p.entered[static_cast<std::size_t>(side)]) deliver_side(p, side, false, nullptr);
  }
}

// Returns zero when there is no live body, so a static collider counts as standing still.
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
  // The body's object also receives the event, unless it is the collider's own object, which would
  // then be told twice.
  if (Rigidbody* rb = pair.body[me].get(); rb && &rb->object() != objects[0]) objects[1] = &rb->object();

  Collision collision;
  if (!pair.trigger) {
    if (contact) {
      collision.contact_count = contact->count;
      for (std::uint32_t i = 0; i < contact->count; ++i) {
        collision.points[i] = contact->points[i];
        // Normals and impulse are stored for side 0, the lower seq, so side 1 gets them reversed.
        if (side == 1) collision.points[i].normal = -collision.points[i].normal;
      }
      collision.impulse = side == 0 ? contact->impulse : -contact->impulse;
    }
    // Enters use the velocities from before the step, since the solver has already cancelled the
    // approach. A ball falling at -5 onto a static floor sees 0 - (-5) = 5. Exits use the current
    // velocities.
    collision.relative_velocity = velocity_of(pair.body[them], enter) - velocity_of(pair.body[me], enter);
  }
  // Collect the receivers first: a handler may add components or objects. A handler that removes a
  // collider nests this call, whose receivers stack above these: read them by index.
  for (SceneObject* o : objects) {
    if (!o || !receives(*o)) continue;
    const StackTop top(receivers_);
    for (std::size_t i = 0; i < o->component_count(); ++i) receivers_.emplace_back(&o->component(i));
    for (std::size_t k = top.base, n = receivers_.size(); k < n; ++k) {
      // An earlier handler may have destroyed or disabled this component.
      Component* c = receivers_[k].get();
      if (!c || !c->enabled()) continue;
      Collider* other = pair.collider[them].get();
      // Once the other collider is gone there is nothing left to report, so the remaining
      // receivers are skipped as well.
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

}  // namespace ks::physics_detail
