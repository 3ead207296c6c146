/*
 * Keeps a slider's value inside its range and tells listeners when it moves. The setters all go
 * through assign, which drops NaN, constrains the number and stops if nothing changed. The range
 * and whole-number setters change the rule first, then push the current value back through assign.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/assert.h"
#include "engine/core/engine.h"
#include "engine/ui/widget_group.h"

namespace ks {

// An empty range gives 0 here instead of a division by zero.
float Slider::normalized_value() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f; }

float Slider::constrain(float v) const {
  v = std::clamp(v, min_, max_);
  if (!whole_) return v;
  // A range with no whole number in it (0.2..0.8) keeps the clamped value.
  const float lo = std::ceil(min_), hi = std::floor(max_);
  // Rounding can leave the range, hence the second clamp: in 0.5..3.7, 3.6 rounds to 4 and comes
  // back to 3.
  return lo <= hi ? std::clamp(std::round(v), lo, hi) : v;
}

void Slider::assign(float value, bool notify) {
  if (std::isnan(value)) {
    engine().log().error("Slider " + object().path() + ": ignored a value that is not a number");
    return;
  }
  const float v = constrain(value);
  if (v == value_) return;
  // Stored before the event fires, so a handler reading value() sees the new one.
  value_ = v;
  if (notify) on_value_changed(value_);
}

void Slider::set_value(float value) { assign(value, true); }
void Slider::set_value_without_notify(float value) { assign(value, false); }
void Slider::set_normalized_value(float t) {
  // NaN is passed on untouched so that assign logs it; otherwise 0.25 in 10..20 becomes 12.5.
  assign(std::isnan(t) ? t : min_ + (max_ - min_) * std::clamp(t, 0.0f, 1.0f), true);
}

void Slider::set_range(float min, float max) {
  KS_ASSERT(min <= max, "slider range with its minimum above its maximum");
  min_ = min;
  max_ = max;
  assign(value_, true);
}

void Slider::set_whole_numbers(bool whole) {
  whole_ = whole;
  assign(value_, true);
}

bool Slider::can_drag() const {
  return interactable && is_active_and_enabled() && effective_interactable(object());
}

void Slider::describe(nlohmann::json& out) const {
  out["value"] = value_;
  out["interactable"] = interactable;
}

}  // namespace ks
