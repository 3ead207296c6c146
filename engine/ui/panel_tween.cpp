/*
 * Moves a panel between its hidden pose and its rest pose by writing offset, scale and alpha into
 * the UiRect on the same object. A play call starts this tween and, on request, those of the
 * descendants; begin fixes the two end poses and the timing, on_update blends between them on real
 * time, and finish writes the end pose and goes idle. Until the first play, a tween with
 * start_hidden is held in its hidden pose.
 */
#include "engine/ui/panel_tween.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/ui/ui_rect.h"

namespace ks {

float ease(Ease curve, float t) {
  // NaN is tested first because the clamp would let it through.
  t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
  switch (curve) {
    case Ease::Linear:
      return t;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      const float u = 1.0f - t;
      return 1.0f - u * u * u;
    }
    case Ease::InOutCubic: {
      if (t < 0.5f) return 4.0f * t * t * t;
      const float u = -2.0f * t + 2.0f;
      return 1.0f - u * u * u / 2.0f;
    }
    case Ease::OutBack: {
      constexpr float c1 = 1.70158f, c3 = c1 + 1.0f;
      const float u = t - 1.0f;
      // Passes the target before settling: t 0.5 gives about 1.09, and t 1 gives exactly 1 since u
      // is 0 there.
      return 1.0f + c3 * u * u * u + c1 * u * u;
    }
  }
  return t;
}

UiRect* PanelTween::rect() {
  UiRect* r = object().get_component<UiRect>();
  if (!r && !warned_) {
    // One report per component, since apply comes through here on each frame of a tween.
    warned_ = true;
    engine().log().error("PanelTween on " + object().path() + " has no UiRect to move");
  }
  return r;
}

PanelTween::Pose PanelTween::current_pose() const {
  const UiRect* r = object().get_component<UiRect>();
  return r ? Pose{r->tween_offset, r->tween_scale, r->alpha} : Pose{};
}

void PanelTween::apply(const Pose& pose) {
  if (UiRect* r = rect()) {
    r->tween_offset = pose.offset;
    r->tween_scale = pose.scale;
    r->alpha = pose.alpha;
  }
}

// Both: enable covers a panel switched on mid-frame, start picks up settings made right after the
// component was added to a live object.
void PanelTween::on_start() {
  if (start_hidden && !played_) apply(hidden_pose());
}

void PanelTween::on_enable() {
  if (start_hidden && !played_) apply(hidden_pose());
  // The event is built only for a trace that is written: a panel switched on mid-run allocates nothing.
  if (engine().trace().enabled())
    engine().trace().emit("active", {{"path", object().path()}, {"value", true}});
}

void PanelTween::on_disable() {
  // A tween cut off midway jumps to its end pose, so the panel is not left half moved when it is
  // switched on again.
  if (is_playing()) finish();
  if (engine().trace().enabled())
    engine().trace().emit("active", {{"path", object().path()}, {"value", false}});
}

void PanelTween::play_in(bool with_children) { play(Direction::In, with_children); }
void PanelTween::play_out(bool with_children) { play(Direction::Out, with_children); }

void PanelTween::play(Direction dir, bool with_children) {
  if (engine().trace().enabled())
    engine().trace().emit("panel", {{"path", object().path()}, {"dir", dir == Direction::In ? "in" : "out"}});
  begin(dir);
  if (!with_children) return;
  // Collected before any of them starts, so every descendant plays from the same call's view of the tree.
  std::vector<Ref<PanelTween>> kids;
  // A std::function because the lambda has to call itself by name.
  const std::function<void(const SceneObject&)> collect = [&](const SceneObject& o) {
    for (std::size_t i = 0; i < o.child_count(); ++i) {
      const SceneObject& c = o.child(i);
      // Tests only the component's own switch: tweens on inactive objects are collected too, and
      // begin takes them straight to their end pose. A disabled tween is skipped, but its object's
      // children are still visited.
      for (PanelTween* t : c.get_components<PanelTween>())
        if (t->enabled()) kids.emplace_back(t);
      collect(c);
    }
  };
  collect(object());
  for (auto& k : kids)
    if (PanelTween* t = k.get()) t->begin(dir);
}

void PanelTween::begin(Direction dir) {
  // From here on, on_start and on_enable no longer put the panel back into its hidden pose.
  played_ = true;
  if (!rect()) return;
  // An out move starts from wherever the panel is. An in move starts from the hidden pose, unless
  // it interrupts a running move, which it takes over from the current pose to avoid a jump. This
  // has to stay above the writes to the tween's state, since is_playing() must answer for the move
  // being replaced.
  from_ = dir == Direction::Out || is_playing() ? current_pose() : hidden_pose();
  to_ = dir == Direction::In ? Pose{} : hidden_pose();
  // Timing and easing are copied here, so changing the settings during a move affects only the
  // next one.
  duration_ = std::max(dir == Direction::In ? in_duration : out_duration, 0.0f);
  delay_ = std::max(delay, 0.0f);
  ease_ = easing;
  start_ = engine().time().real_time();
  dir_ = dir;
  progress_ = 0.0f;
  if (!is_active_and_enabled()) {
    finish();
    return;
  }
  // Applied now so that the panel holds its start pose through the delay.
  apply(from_);
  if (duration_ <= 0.0f && delay_ <= 0.0f) finish();
}

void PanelTween::finish() {
  apply(to_);
  dir_ = Direction::Idle;
  progress_ = 1.0f;
}

void PanelTween::on_update() {
  if (!is_playing()) return;
  const double elapsed = engine().time().real_time() - start_ - delay_;
  if (elapsed < 0.0) return;
  // With delay 0.2 and duration 0.5, 0.45 seconds after the start leaves 0.25 elapsed and t 0.5,
  // which OutCubic eases to 0.875 of the way. A zero duration completes as soon as the delay is
  // over, without a division.
  const float t = duration_ > 0.0f ? static_cast<float>(std::min(elapsed / duration_, 1.0)) : 1.0f;
  if (t >= 1.0f) {
    finish();
    return;
  }
  progress_ = t;
  const float k = ease(ease_, t);
  apply({from_.offset + (to_.offset - from_.offset) * k, from_.scale + (to_.scale - from_.scale) * k,
         from_.alpha + (to_.alpha - from_.alpha) * k});
}

void PanelTween::describe(nlohmann::json& out) const {
  out["tween"] = dir_ == Direction::In ? "in" : dir_ == Direction::Out ? "out" : "idle";
}

}  // namespace ks
