#pragma once
// The rect of a widget inside its parent's rect (see ui_layout.h for the orientation: y runs down).
// The tween fields belong to the panel tween animator; everything else is set by the scene.
#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/ui/layout_rect.h"

namespace ks {

class UiRect final : public Component {
 public:
  KS_COMPONENT(UiRect)

  glm::vec2 anchor_min{0.5f};
  glm::vec2 anchor_max{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchored_position{0.0f};
  glm::vec2 size_delta{100.0f};

  // Driven by PanelTween: a move in canvas units, a scale about the pivot, and an alpha multiplier that
  // applies to this rect and everything under it.
  glm::vec2 tween_offset{0.0f};
  float tween_scale = 1.0f;
  float alpha = 1.0f;

  /// Sets anchors, pivot, position and size in one go.
  UiRect& set(glm::vec2 min_anchor, glm::vec2 max_anchor, glm::vec2 pivot_point, glm::vec2 position,
              glm::vec2 size) {
    anchor_min = min_anchor;
    anchor_max = max_anchor;
    pivot = pivot_point;
    anchored_position = position;
    size_delta = size;
    return *this;
  }

  [[nodiscard]] RectPlacement placement() const {
    return {anchor_min, anchor_max, pivot, anchored_position, size_delta, tween_offset, tween_scale};
  }
  /// This rect in screen pixels, from the parent chain up to the canvas, tweens included. Computed on
  /// each call, so it follows screen size and parent changes at once.
  [[nodiscard]] LayoutRect screen_rect() const;
  /// The same in canvas units.
  [[nodiscard]] LayoutRect canvas_rect() const;
};

}  // namespace ks
