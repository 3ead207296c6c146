#pragma once
// The root of a UI tree. Its rect is the whole screen, measured in canvas units: screen pixels divided by
// the scale factor. Widgets under it are laid out in those units, so a UI authored for one resolution
// keeps its proportions on another.
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/ui/layout_rect.h"

namespace ks {

class Canvas final : public Component {
 public:
  KS_COMPONENT(Canvas)

  enum class ScaleMode { Constant, WithScreen };

  /// Canvases with a higher sort order are drawn, and take the pointer, above lower ones; equal orders
  /// stack in scene order.
  int sort_order = 0;

  /// A fixed scale factor (1: one canvas unit per pixel). Non-positive or non-finite values read as 1.
  void set_scale_factor(float scale);
  /// Scales with the screen against `reference` (in pixels), blending the width and height ratios by
  /// `match` (0 width, 1 height). This is the default, with 1920x1080 and 0.5: the game's screens are
  /// authored at that size.
  void scale_with_screen(glm::vec2 reference, float match);

  [[nodiscard]] ScaleMode scale_mode() const { return mode_; }
  [[nodiscard]] glm::vec2 reference_resolution() const { return reference_; }
  [[nodiscard]] float match() const { return match_; }

  /// Canvas units to pixels, for the app's current screen size.
  [[nodiscard]] float scale_factor() const;
  /// The whole screen in canvas units.
  [[nodiscard]] LayoutRect rect() const;

  void describe(nlohmann::json& out) const override;

  /// Live canvases (enabled, on active objects) of every scene, in the order they came alive: the UI
  /// finds its canvases here instead of searching every object of the scenes each frame.
  [[nodiscard]] static const std::vector<Canvas*>& all();

 protected:
  void on_enable() override;
  void on_disable() override;

 private:
  ScaleMode mode_ = ScaleMode::WithScreen;
  float constant_ = 1.0f;
  glm::vec2 reference_{1920.0f, 1080.0f};
  float match_ = 0.5f;
};

}  // namespace ks
