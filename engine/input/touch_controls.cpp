/*
 * Turns fingers, or the left mouse button, resting on four pad widgets into axis values. Each
 * update first matches the pads' visibility to the shared `wanted` flag, then feeds both axes,
 * zeros included, so a lifted thumb lets go. The screen detector is separate: its two methods
 * share one latch, so only the first find is reported.
 */
#include "engine/input/touch_controls.h"

#include "engine/core/engine.h"
#include "engine/core/statics.h"
#include "engine/input/input.h"
#include "engine/ui/ui_layout.h"

KS_STATIC_RESET({ ks::TouchControls::wanted = false; });

namespace ks {

namespace {
// A missing or inactive pad is not held, whatever touches its area.
bool held(const Ref<SceneObject>& pad, const Input& in) {
  const SceneObject* o = pad.get();
  if (!o || !o->active_in_hierarchy()) return false;
  const LayoutRect r = screen_rect(*o);
  for (const Touch& t : in.touches())
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled && r.contains(t.position))
      return true;
  return in.mouse_button(0) && r.contains(in.mouse_position());
}
}  // namespace

void TouchControls::show(bool on) {
  for (const Ref<SceneObject>& pad : {throttle_pad, brake_pad, lean_back_pad, lean_forward_pad})
    if (SceneObject* o = pad.get(); o && o->active_self() != on) o->set_active(on);
}

void TouchControls::on_update() {
  // A touch screen can turn up mid-run (plugged in, or first touched): the pads appear when it does.
  show(wanted);
  Input& in = engine().input();
  // Opposite pads held together cancel: 1 - 1 = 0.
  const float vertical = (held(throttle_pad, in) ? 1.0f : 0.0f) - (held(brake_pad, in) ? 1.0f : 0.0f);
  const float horizontal =
      (held(lean_forward_pad, in) ? 1.0f : 0.0f) - (held(lean_back_pad, in) ? 1.0f : 0.0f);
  in.feed_axis("Vertical", kSource, vertical);
  in.feed_axis("Horizontal", kSource, horizontal);
}

void TouchControls::on_disable() {
  // Lifting every finger at once: nothing may stay pressed after the controls go.
  engine().input().feed_axis("Vertical", kSource, 0.0f);
  engine().input().feed_axis("Horizontal", kSource, 0.0f);
}

bool TouchScreenSense::devices_at_start(int screens) {
  // A count of 0 leaves the latch open for a later finger.
  if (found_ || screens <= 0) return false;
  found_ = true;
  return true;
}

bool TouchScreenSense::finger_down(Surface from) {
  if (found_ || from != Surface::Screen) return false;
  found_ = true;
  return true;
}

}  // namespace ks
