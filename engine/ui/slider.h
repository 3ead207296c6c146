#pragma once
// A value between a minimum and a maximum, dragged left to right across the slider's rect.
#include "engine/core/component.h"
#include "engine/core/event.h"

namespace ks {

class Slider final : public Component {
 public:
  KS_COMPONENT(Slider)

  bool interactable = true;
  /// Drawn with a handle to drag. Display bars (a gauge, a loading bar) have none and draw at full colour
  /// even though nobody can drag them.
  bool handle = true;
  /// Fires with the new value after every change (not when a set leaves the value as it was).
  Event<float> on_value_changed;

  [[nodiscard]] float min_value() const { return min_; }
  [[nodiscard]] float max_value() const { return max_; }
  [[nodiscard]] float value() const { return value_; }
  [[nodiscard]] bool whole_numbers() const { return whole_; }
  /// The value's place in the range, 0..1 (0 when the range is empty).
  [[nodiscard]] float normalized_value() const;

  /// Clamps to the range (and rounds with whole numbers), then fires on a change. Not-a-number values
  /// are logged and ignored.
  void set_value(float value);
  /// The same without firing (restoring a saved value).
  void set_value_without_notify(float value);
  void set_normalized_value(float t);
  /// `min` above `max` is a programmer's mistake. The value is clamped into the new range and fires if
  /// that moved it.
  void set_range(float min, float max);
  void set_whole_numbers(bool whole);

  /// Whether the pointer may move it now: enabled, interactable, active, in interactable groups.
  [[nodiscard]] bool can_drag() const;

  void describe(nlohmann::json& out) const override;

 private:
  [[nodiscard]] float constrain(float v) const;
  void assign(float value, bool notify);

  float min_ = 0.0f;
  float max_ = 1.0f;
  float value_ = 0.0f;
  bool whole_ = false;
};

}  // namespace ks
