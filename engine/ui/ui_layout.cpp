/*
 * Works out where an object's rect lies by climbing its parents and laying each rect out inside
 * the one above on the way back. The climb ends at the nearest enabled canvas, or at the scene
 * root with the screen as the frame. The public functions, and UiRect's own two, share that walk
 * and differ only in the units they return.
 */
#include "engine/ui/ui_layout.h"

#include "engine/app/app.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_rect.h"

namespace ks {

namespace {
LayoutFrame frame_of(const SceneObject& o, float& scale) {
  // Tested before any UiRect, so an enabled canvas ignores a rect on its own object; a disabled
  // one is treated as an ordinary object.
  if (Canvas* c = o.get_component<Canvas>(); c && c->enabled()) {
    scale = c->scale_factor();
    return {c->rect()};
  }
  LayoutFrame parent;
  if (o.parent()) {
    parent = frame_of(*o.parent(), scale);
  } else {
    const App& app = o.engine().app();
    scale = 1.0f;
    parent.local = {{0.0f, 0.0f},
                    {static_cast<float>(app.screen_width()), static_cast<float>(app.screen_height())}};
  }
  const UiRect* r = o.get_component<UiRect>();
  return r ? layout_child(parent, r->placement()) : parent;
}
}  // namespace

LayoutFrame layout_frame(const SceneObject& object, float* scale) {
  float s = 1.0f;
  const LayoutFrame f = frame_of(object, s);
  if (scale) *scale = s;
  return f;
}

LayoutRect canvas_rect(const SceneObject& object, float* scale) {
  return layout_frame(object, scale).canvas();
}

LayoutRect screen_rect(const SceneObject& object) {
  float s = 1.0f;
  const LayoutRect r = layout_frame(object, &s).canvas();
  // Position and size both scale: at scale 2, x 10 with width 50 becomes x 20 with width 100.
  return {r.position * s, r.size * s};
}

// UiRect's own two, here beside the walk they use: the rect's header stays below the layout.
LayoutRect UiRect::screen_rect() const { return ks::screen_rect(object()); }

LayoutRect UiRect::canvas_rect() const { return ks::canvas_rect(object()); }

}  // namespace ks
