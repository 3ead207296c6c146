/*
 * Moves an object along a smooth curve through its points and can turn it toward a second curve of
 * look targets. on_update() advances time_, and show() samples both curves at that time and writes
 * the transform. Each segment gets an equal share of duration, whatever its length.
 */
#include "engine/render/path_animator.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

namespace ks {

void PathAnimator::play() { playing_ = true; }
void PathAnimator::pause() { playing_ = false; }

void PathAnimator::rewind_and_show() {
  time_ = 0.0f;
  show();
}

void PathAnimator::on_start() {
  // Replaces whatever play() or pause() set before the start; show() places the object even when
  // it stays paused.
  playing_ = play_on_start;
  show();
}

void PathAnimator::on_update() {
  if (!playing_) return;
  time_ += engine().time().delta_time();
  if (duration <= 0.0f) {
    time_ = 0.0f;
  } else if (loop) {
    // Keeps the overshoot: 4.1 s on a 4 s loop continues at 0.1.
    time_ = std::fmod(time_, duration);
  } else if (time_ >= duration) {
    // Pinned to the end so the last frame shows the final point exactly.
    time_ = duration;
    playing_ = false;
  }
  show();
}

template <class Get>
glm::vec3 PathAnimator::sample(float t, Get get) const {
  const int n = static_cast<int>(points.size());
  if (n == 0) return object().transform().position();
  if (n == 1 || duration <= 0.0f) return get(points.front());
  // A loop has one more segment, from the last point back to the first.
  const int segments = loop ? n : n - 1;
  // fmod keeps the sign of t, so duration is added below zero: -1 on a 4 s loop becomes 3.
  float u = std::clamp(loop ? std::fmod(t, duration) + (t < 0.0f ? duration : 0.0f) : t, 0.0f, duration);
  u = u / duration * static_cast<float>(segments);
  // At the very end u equals segments; the limit keeps the last segment with s = 1, which gives
  // its end point.
  const int i = std::min(static_cast<int>(u), segments - 1);
  const float s = u - static_cast<float>(i);
  auto at = [&](int k) -> glm::vec3 {
    // Neighbours wrap on a loop (-1 of 4 points is 3); on an open path the end points repeat.
    k = loop ? ((k % n) + n) % n : std::clamp(k, 0, n - 1);
    return get(points[static_cast<std::size_t>(k)]);
  };
  // Uniform Catmull-Rom: passes through every point with a continuous tangent.
  const glm::vec3 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
  const float s2 = s * s, s3 = s2 * s;
  return 0.5f * ((2.0f * p1) + (-p0 + p2) * s + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * s2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * s3);
}

glm::vec3 PathAnimator::position_at(float t) const {
  return sample(t, [](const Point& p) { return p.position; });
}

glm::vec3 PathAnimator::look_target_at(float t) const {
  return sample(t, [](const Point& p) { return p.look_at; });
}

void PathAnimator::show() {
  if (points.empty()) return;
  Transform& tr = object().transform();
  const glm::vec3 at = position_at(time_);
  tr.set_position(at);
  if (!look) return;
  const glm::vec3 target = look_target_at(time_);
  // Looking straight up or down has no sideways direction to keep: hold the last rotation.
  const glm::vec3 d = target - at;
  const float len = glm::length(d);
  // The length test comes first, so a target at the object's own position skips the division.
  if (len > 1e-4f && std::abs(d.y / len) < 0.999f) tr.look_at(target);
}

}  // namespace ks
