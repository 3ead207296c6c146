/*
 * Places rects from anchors, pivot and size, and derives the canvas scale and the nested frames
 * from plain values, with no state kept.
 */
#include "engine/ui/layout_rect.h"

#include <algorithm>
#include <cmath>

namespace ks {

LayoutRect place_rect(const LayoutRect& parent, const RectPlacement& p) {
  const glm::vec2 a_min = parent.position + p.anchor_min * parent.size;
  const glm::vec2 a_max = parent.position + p.anchor_max * parent.size;
  const glm::vec2 size = (a_max - a_min) + p.size_delta;
  const glm::vec2 pivot_at = a_min + (a_max - a_min) * p.pivot + p.anchored_position + p.offset;
  const glm::vec2 scaled = size * p.scale;
  // The pivot stays put while the size scales: a width of 100 with pivot 0.5 at x 100 and scale
  // 0.5 spans 75 to 125.
  return {pivot_at - p.pivot * scaled, scaled};
}

float scale_for_screen(glm::vec2 screen, glm::vec2 reference, float match) {
  const auto positive = [](float v) { return v > 0.0f && std::isfinite(v); };
  if (!positive(screen.x) || !positive(screen.y) || !positive(reference.x) || !positive(reference.y))
    return 1.0f;
  const float w = std::log2(screen.x / reference.x);
  const float h = std::log2(screen.y / reference.y);
  const float m = std::isfinite(match) ? std::clamp(match, 0.0f, 1.0f) : 0.5f;
  // Twice the width and half the height give logs of 1 and -1, which blend at 0.5 to 0 and a scale
  // of 1; averaging the plain ratios would give 1.25.
  return std::exp2(w + (h - w) * m);
}

LayoutFrame layout_child(const LayoutFrame& parent, const RectPlacement& placement) {
  // The scale goes into the returned map instead of the local rect; leaving it in both would apply
  // it twice.
  RectPlacement unscaled = placement;
  unscaled.scale = 1.0f;
  const LayoutRect local = place_rect(parent.local, unscaled);
  const glm::vec2 pivot_at = local.position + placement.pivot * local.size;
  const float s = placement.scale;
  // The child's map is the parent's after a scale by s about the pivot: x -> pivot + s * (x - pivot).
  return {local, parent.origin + parent.scale * (1.0f - s) * pivot_at, parent.scale * s};
}

}  // namespace ks
