#pragma once
// A choice among texts. A click on it opens its list of options, drawn under its rect one option per rect
// height, above every other widget; a click on an option picks it, a click anywhere else closes the list.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/ui_layout.h"

namespace ks {

class Dropdown final : public Component {
 public:
  KS_COMPONENT(Dropdown)

  bool interactable = true;
  /// Fires with the new index after every change.
  Event<int> on_value_changed;

  [[nodiscard]] const std::vector<std::string>& options() const { return options_; }
  /// Replaces the options; the index is clamped into the new list and fires if that moved it.
  void set_options(std::vector<std::string> options);
  /// The chosen index; 0 with an empty list.
  [[nodiscard]] int value() const { return value_; }
  /// The chosen option's text, empty with an empty list.
  [[nodiscard]] std::string selected_text() const;
  /// Clamps into the list, then fires on a change.
  void set_value(int index);
  void set_value_without_notify(int index);

  [[nodiscard]] bool is_open() const { return open_; }
  /// Opens the list (when the dropdown can take clicks and has options) or closes it. Switching the
  /// object off closes it too.
  void set_open(bool open);
  /// Where option `index` is drawn while the list is open, in screen pixels.
  [[nodiscard]] LayoutRect option_rect(int index) const;
  /// The option under `screen_point` while the list is open, or -1.
  [[nodiscard]] int option_at(glm::vec2 screen_point) const;

  [[nodiscard]] bool can_click() const;

  void describe(nlohmann::json& out) const override;

 protected:
  void on_disable() override { open_ = false; }

 private:
  [[nodiscard]] int constrain(int index) const;
  void assign(int index, bool notify);

  std::vector<std::string> options_;
  int value_ = 0;
  bool open_ = false;
};

}  // namespace ks
