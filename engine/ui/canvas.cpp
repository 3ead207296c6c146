/*
 * Turns the app's current screen size into a scale factor and a rect in canvas units, and keeps
 * the list of live canvases. Scale and rect are worked out anew on each call, so a changed screen
 * size needs no update step here. Enabling a canvas appends it to the list and disabling takes it
 * out.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/app/app.h"
#include "engine/core/engine.h"

namespace ks {

namespace {
std::vector<Canvas*>& live_canvases() {
  static std::vector<Canvas*> canvases;
  return canvases;
}
}  // namespace

const std::vector<Canvas*>& Canvas::all() { return live_canvases(); }
void Canvas::on_enable() { live_canvases().push_back(this); }
void Canvas::on_disable() { std::erase(live_canvases(), this); }

void Canvas::set_scale_factor(float scale) {
  mode_ = ScaleMode::Constant;
  constant_ = scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
}

void Canvas::scale_with_screen(glm::vec2 reference, float match) {
  mode_ = ScaleMode::WithScreen;
  reference_ = reference;
  match_ = std::isfinite(match) ? std::clamp(match, 0.0f, 1.0f) : 0.5f;
}

float Canvas::scale_factor() const {
  if (mode_ == ScaleMode::Constant) return constant_;
  const App& app = engine().app();
  return scale_for_screen({static_cast<float>(app.screen_width()), static_cast<float>(app.screen_height())},
                          reference_, match_);
}

LayoutRect Canvas::rect() const {
  const App& app = engine().app();
  const float s = scale_factor();
  // With the default settings a 960x540 screen gives a scale of 0.5, so the rect is 1920x1080
  // units.
  return {{0.0f, 0.0f},
          glm::vec2(static_cast<float>(app.screen_width()), static_cast<float>(app.screen_height())) / s};
}

void Canvas::describe(nlohmann::json& out) const {
  out["sort_order"] = sort_order;
  out["scale"] = scale_factor();
}

}  // namespace ks
