#pragma once
// A clickable widget: a list of labelled actions run on click, and the tints it is drawn with.
#include <glm/vec4.hpp>

#include "engine/core/action_list.h"
#include "engine/core/component.h"

namespace ks {

class Button final : public Component {
 public:
  KS_COMPONENT(Button)

  bool interactable = true;
  ActionList on_click;
  glm::vec4 normal_color{1.0f};
  glm::vec4 pressed_color{0.78f, 0.78f, 0.78f, 1.0f};
  glm::vec4 disabled_color{0.78f, 0.78f, 0.78f, 0.5f};

  /// Whether a click would run now: the button is enabled, interactable, its object is active in the
  /// hierarchy and no enclosing WidgetGroup is non-interactable.
  [[nodiscard]] bool can_click() const;
  /// Runs the on_click actions in order when can_click() holds; returns whether they ran. An action may
  /// destroy or switch off the button; the rest of the list still runs.
  bool click();

  /// Held down by a pointer right now (set by the event system).
  [[nodiscard]] bool pressed() const { return pressed_ > 0; }
  /// The tint for this moment: disabled, pressed or normal.
  [[nodiscard]] glm::vec4 current_color() const;

  void describe(nlohmann::json& out) const override;

 protected:
  void on_disable() override { pressed_ = 0; }

 private:
  friend class EventSystem;
  int pressed_ = 0;  // pointers holding it
};

}  // namespace ks
