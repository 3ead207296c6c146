#pragma once
// A coloured sprite in its rect, optionally filled only in part (gauges, timers).
#include <string>

#include <glm/vec4.hpp>

#include "engine/core/component.h"

namespace ks {

class Image final : public Component {
 public:
  KS_COMPONENT(Image)

  enum class FillMethod { None, Horizontal, Vertical, Radial360 };

  glm::vec4 color{1.0f};
  /// The sprite's name in the game's assets; empty draws a plain rect of `color`.
  std::string sprite;
  FillMethod fill_method = FillMethod::None;
  bool preserve_aspect = false;
  /// Images stop the pointer by default: a panel's backdrop keeps taps from reaching what lies under it.
  bool raycast_target = true;

  [[nodiscard]] float fill_amount() const { return fill_; }
  /// Clamped to 0..1; a value that is not a number reads as 0.
  void set_fill_amount(float amount);

  void describe(nlohmann::json& out) const override;

 private:
  float fill_ = 1.0f;
};

}  // namespace ks
