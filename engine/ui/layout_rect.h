#pragma once
// The geometry of the UI's rect layout: rects, how a rect is placed in its parent, layout frames and the
// canvas scale for a screen. Every rect is in screen orientation: origin at the top left, x to the right,
// y down, the same as input's mouse and touch positions. Anchors and pivots use the same orientation:
// (0, 0) is the top-left corner of the parent, (1, 1) the bottom-right one. Depends on glm alone; the
// layout of scene objects is ui_layout.h.
#include <glm/vec2.hpp>

namespace ks {

/// An axis-aligned rect: top-left corner and size.
struct LayoutRect {
  glm::vec2 position{0.0f};
  glm::vec2 size{0.0f};

  [[nodiscard]] glm::vec2 min() const { return position; }
  [[nodiscard]] glm::vec2 max() const { return position + size; }
  [[nodiscard]] glm::vec2 center() const { return position + size * 0.5f; }
  /// Edges included on the top and left, excluded on the bottom and right, so two rects that share an
  /// edge never both hold a point.
  [[nodiscard]] bool contains(glm::vec2 p) const {
    return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x && p.y < position.y + size.y;
  }
  friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

/// What places a rect inside its parent.
struct RectPlacement {
  glm::vec2 anchor_min{0.5f};
  glm::vec2 anchor_max{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchored_position{0.0f};
  glm::vec2 size_delta{100.0f};
  glm::vec2 offset{0.0f};  // added to the pivot's place (tweens)
  float scale = 1.0f;      // about the pivot (tweens)
};

/// Places a rect in `parent`. The anchors mark two points of the parent; the rect's size is the distance
/// between them plus `size_delta`, and its pivot sits at `anchored_position` (plus `offset`) from the
/// anchors' point at the pivot's fraction; `scale` then shrinks or grows it about the pivot. A negative
/// size comes out as is (a stretched rect smaller than its margins).
[[nodiscard]] LayoutRect place_rect(const LayoutRect& parent, const RectPlacement& placement);

/// A rect laid out in its parent's unscaled space, and the map from that space to the canvas:
/// canvas = origin + scale * local. Tween scales compose down the tree through the map, so scaling a
/// panel scales everything in it about the panel's pivot.
struct LayoutFrame {
  LayoutRect local;
  glm::vec2 origin{0.0f};
  float scale = 1.0f;

  /// The rect in canvas units.
  [[nodiscard]] LayoutRect canvas() const { return {origin + scale * local.position, scale * local.size}; }
};

/// The frame of a child placed by `placement` in `parent`; its children are laid out in the result.
[[nodiscard]] LayoutFrame layout_child(const LayoutFrame& parent, const RectPlacement& placement);

/// The scale of a canvas laid out for `reference` on a `screen`: the widths' and the heights' ratios
/// blended in log space by `match` (0 follows the width, 1 the height). Any size that is not positive
/// gives 1.
[[nodiscard]] float scale_for_screen(glm::vec2 screen, glm::vec2 reference, float match);

}  // namespace ks
