/*
 * Clicks and tint both consult the button's own flag and its enclosing groups, so a button drawn
 * as disabled also refuses clicks.
 */
#include "engine/ui/button.h"

#include <nlohmann/json.hpp>

#include "engine/core/scene_object.h"
#include "engine/ui/widget_group.h"

namespace ks {

bool Button::can_click() const {
  return interactable && is_active_and_enabled() && effective_interactable(object());
}

bool Button::click() {
  if (!can_click()) return false;
  on_click.invoke();  // a handler that edits the list changes the next click, not this one
  return true;
}

glm::vec4 Button::current_color() const {
  // Tested before pressed(), so a button still held when its group turns non-interactable shows
  // disabled_color.
  if (!interactable || !effective_interactable(object())) return disabled_color;
  return pressed() ? pressed_color : normal_color;
}

void Button::describe(nlohmann::json& out) const {
  out["interactable"] = interactable;
  // Can be false while "interactable" is true, as when the object is inactive.
  out["clickable"] = can_click();
  nlohmann::json labels = nlohmann::json::array();
  for (const auto& a : on_click.actions()) labels.push_back(a.label);
  out["on_click"] = std::move(labels);
}

}  // namespace ks
