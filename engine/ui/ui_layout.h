#pragma once
// Rect layout for the UI: where a scene object's rect is, from its parent chain up to its canvas (the
// geometry is layout_rect.h). Depends on engine/core and engine/app (the screen's size).
#include "engine/ui/layout_rect.h"

namespace ks {

class SceneObject;

/// The layout frame of `object`, from the parent chain up to its canvas. An object without a UiRect
/// covers its parent's rect; a canvas covers the whole screen. Without a canvas above it the object is
/// laid out against the screen at scale 1. `scale`, when given, receives the canvas's scale.
[[nodiscard]] LayoutFrame layout_frame(const SceneObject& object, float* scale = nullptr);

/// The rect of `object` in canvas units, tweens included (see layout_frame). `scale`, when given,
/// receives the canvas's scale (canvas units to pixels).
[[nodiscard]] LayoutRect canvas_rect(const SceneObject& object, float* scale = nullptr);

/// The same rect in screen pixels.
[[nodiscard]] LayoutRect screen_rect(const SceneObject& object);

}  // namespace ks
