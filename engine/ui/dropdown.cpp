/*
 * Keeps a list of texts with a chosen index, and works out where the open list lies on the screen.
 * Index changes from the setters and from a new list go through assign, which clamps first and
 * then compares, so a request that clamps to the current index fires nothing.
 */
#include "engine/ui/dropdown.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/scene_object.h"
#include "engine/ui/widget_group.h"

namespace ks {

int Dropdown::constrain(int index) const {
  return options_.empty() ? 0 : std::clamp(index, 0, static_cast<int>(options_.size()) - 1);
}

void Dropdown::assign(int index, bool notify) {
  const int v = constrain(index);
  if (v == value_) return;
  // Stored before the event fires, so a handler that reads value() gets the new index.
  value_ = v;
  if (notify) on_value_changed(value_);
}

void Dropdown::set_options(std::vector<std::string> options) {
  options_ = std::move(options);
  if (options_.empty()) open_ = false;
  // With index 4 of five options, a new list of three moves it to 2 and fires; an index that still
  // fits stays silent even if its text changed.
  assign(value_, true);
}

std::string Dropdown::selected_text() const {
  return options_.empty() ? std::string() : options_[static_cast<std::size_t>(value_)];
}

void Dropdown::set_value(int index) { assign(index, true); }
void Dropdown::set_value_without_notify(int index) { assign(index, false); }

bool Dropdown::can_click() const {
  return interactable && is_active_and_enabled() && effective_interactable(object());
}

void Dropdown::set_open(bool open) { open_ = open && can_click() && !options_.empty(); }

LayoutRect Dropdown::option_rect(int index) const {
  const LayoutRect own = screen_rect(object());
  return {{own.position.x, own.position.y + own.size.y * static_cast<float>(index + 1)}, own.size};
}

int Dropdown::option_at(glm::vec2 screen_point) const {
  if (!open_) return -1;
  const LayoutRect own = screen_rect(object());
  // Guards the division by the height below.
  if (own.size.y <= 0.0f) return -1;
  const LayoutRect list{{own.position.x, own.position.y + own.size.y},
                        {own.size.x, own.size.y * static_cast<float>(options_.size())}};
  if (!list.contains(screen_point)) return -1;
  // A header at y 100 with height 40 puts the list at 140, so a point at y 225 gives 85 / 40,
  // option 2.
  const int i = static_cast<int>((screen_point.y - list.position.y) / own.size.y);
  return std::clamp(i, 0, static_cast<int>(options_.size()) - 1);
}

void Dropdown::describe(nlohmann::json& out) const {
  out["value"] = value_;
  out["option"] = selected_text();
  out["options"] = options_;
  out["interactable"] = interactable;
}

}  // namespace ks
