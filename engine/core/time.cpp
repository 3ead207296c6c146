/*
 * Clamps each real frame length, advances the real and scaled clocks, and banks scaled time that
 * take_fixed_steps pays out in kFixedDelta steps.
 */
#include "engine/core/time.h"

#include <algorithm>

namespace ks {

void Time::set_time_scale(float scale) {
  scale = std::max(scale, 0.0f);
  if (scale == scale_) return;
  scale_ = scale;
  if (on_scale_) on_scale_(scale_);
}

void Time::begin_frame(double real_delta) {
  real_delta = std::clamp(real_delta, 0.0, static_cast<double>(kMaxDelta));
  ++frame_;
  real_time_ += real_delta;
  unscaled_delta_ = static_cast<float>(real_delta);
  delta_ = static_cast<float>(real_delta * scale_);
  game_time_ += real_delta * scale_;
  accumulator_ += real_delta * scale_;
}

int Time::take_fixed_steps() {
  // Cap the catch-up so a slow frame cannot snowball into ever slower frames.
  constexpr int kMaxSteps = static_cast<int>(kMaxDelta / kFixedDelta) + 1;
  int steps = 0;
  while (accumulator_ >= kFixedDelta && steps < kMaxSteps) {
    accumulator_ -= kFixedDelta;
    ++steps;
  }
  // The cap is 13 steps (0.25 / 0.02 = 12.5, truncated, plus 1); on reaching it, at most one step
  // of backlog carries over.
  if (steps == kMaxSteps) accumulator_ = std::min(accumulator_, static_cast<double>(kFixedDelta));
  return steps;
}

}  // namespace ks
