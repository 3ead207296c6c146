/*
 * Answers ray queries by letting the broadphase propose colliders along the ray and then testing
 * each candidate in its own local frame. Boxes, spheres and capsules use the closed-form tests
 * below, and other shapes go through Bullet's single-object ray test. Hits are passed around as
 * fractions of the whole ray, which keeps them comparable between shapes, and become distances and
 * points only at the end. A query first flushes pending changes and refreshes stale bounds, so it
 * sees the world as code left it.
 */
#include "engine/physics/world_helpers.h"

namespace ks::physics_detail {

// ------------------------------------------------------------------------------------------ queries

namespace {

// Exact ray tests in a shape's own frame, for the ray p + t d with t in [0, 1]. Bullet's convex casts are
// iterative and lose the ground under a wheel on a long box, so our primitives are intersected directly.
// A ray starting inside a shape does not hit it.
struct ShapeHit {
  // Fraction of the ray, not a distance: 0 is the start and 1 the end.
  btScalar t;
  btVector3 normal;  // local
};

// Clips the ray against the three pairs of faces, keeping the latest entry and the earliest exit.
// For half extents of 1, p = (-3, 0, 0) and d = (10, 0, 0), the x faces give 0.2 and 0.4, so the
// hit is at t = 0.2 with normal (-1, 0, 0).
std::optional<ShapeHit> ray_box(const btVector3& p, const btVector3& d, const btVector3& half) {
  btScalar enter = 0, leave = 1;
  int axis = -1;
  btScalar sign = 0;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to these faces can't cross them: it misses if it starts outside them, and
    // otherwise this axis sets no limit. Skipping it also avoids dividing by almost zero.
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
    // The strict comparison with a start value of 0 leaves axis at -1 when no face is entered
    // after the ray's start.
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

// Solves the quadratic for the nearer crossing. With p = (0, 0, 5), d = (0, 0, -10) and r = 1, a =
// 100, b = -50 and c = 24, so disc = 100 and t = (50 - 10) / 100 = 0.4.
std::optional<ShapeHit> ray_sphere(const btVector3& p, const btVector3& d, btScalar r) {
  const btScalar a = d.length2(), b = p.dot(d), c = p.length2() - r * r;
  // A non-positive c means the ray starts inside or on the sphere; a zero-length ray would divide
  // by zero below.
  if (c <= 0 || a <= 0) return std::nullopt;
  const btScalar disc = b * b - a * c;
  if (disc < 0) return std::nullopt;
  const btScalar t = (-b - std::sqrt(disc)) / a;
  if (t < 0 || t > 1) return std::nullopt;
  return ShapeHit{t, (p + d * t).normalized()};
}

std::optional<ShapeHit> ray_capsule(const btVector3& p, const btVector3& d, int axis, btScalar r,
                                    btScalar half) {
  // The closest point on the capsule's inner segment; the start is inside when it lies within r of
  // that point.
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
  // When the ray runs along the axis, a is near zero and the side can't be hit, which leaves only
  // the caps.
  if (a > 1e-12f && b * b - a * c >= 0) {
    const btScalar t = (-b - std::sqrt(b * b - a * c)) / a;
    const btScalar h = p[axis] + d[axis] * t;
    if (t >= 0 && t <= 1 && h >= -half && h <= half) best = ShapeHit{t, (pp + dd * t).normalized()};
  }
  // Each cap is tested as a full sphere. The nearest hit wins, so a sphere surface buried in the
  // cylinder loses to the side the ray crossed first.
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
  // Keeps the nearest hit; returning its fraction lets Bullet clip the rest of the test to it.
  // Bullet reports some normals in the shape's frame, and those are rotated into the world here.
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

// Returns the nearest hit, or nothing. With a list given, it also appends the hits found, sorted
// by distance.
std::optional<RaycastHit> WorldImpl::raycast(const glm::vec3& origin, const glm::vec3& direction,
                                             float max_distance, std::uint32_t mask, bool triggers,
                                             std::vector<RaycastHit>* all) {
  const float len = glm::length(direction);
  // Written as negated comparisons so that NaN is rejected along with zero lengths.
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
    // Fills the fields of Bullet's ray callback that its bounding-volume tree reads. The direction
    // is normalized there, so m_lambda_max is a length in world units and not a fraction.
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
    // The slot, not the fraction, tells whether anything was hit, so a hit at exactly 1 still
    // counts.
    RayHit best{kNone, 1, btVector3(0, 0, 0)};

   private:
    bool passes(std::uint32_t slot) const {
      // The object's layer now, not the copy the last step took: code may have just changed it.
      const ColliderSlot& s = w_.collider(slot);
      const Collider* c = s.owner.get();
      // The mask holds one bit per layer: layer 3 passes when bit 3, value 8, is set.
      const int layer = c ? clamp_layer(c->object().layer()) : s.layer;
      return ((mask_ >> static_cast<unsigned>(layer)) & 1u) != 0 && (triggers_ || !s.trigger);
    }
    void test(const btCollisionObject& o, const btCollisionShape& shape, const btTransform& at,
              std::uint32_t slot) {
      const btTransform inv = at.inverse();
      // The start point takes the full inverse transform, but the direction only its rotation.
      // Neither scales lengths, so t means the same in local and world space.
      const btVector3 p = inv * from_, d = inv.getBasis() * (to_ - from_);
      std::optional<ShapeHit> h;
      switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
          // Bullet stores box extents reduced by the collision margin; this call gives back the
          // full size.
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
          // Starting from the best hit so far lets Bullet drop farther triangles early. When
          // collecting, a hit behind another collider still counts, so the full ray is used.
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
    // When collecting, m_lambda_max stays at full length so the walk reaches the colliders behind.
    // Otherwise it shrinks with each better hit: a fraction of 0.2 on a ray of 50 limits the walk
    // to 10.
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
    // Distance is in world units whatever the length of the direction passed in, because dir was
    // normalized: fraction 0.2 of 50 gives 10.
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

}  // namespace ks::physics_detail
