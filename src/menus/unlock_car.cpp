/*
 * Picks the price badge when the panel is enabled, from the cars the UI manager has active; it is
 * not updated again until the next enable.
 */
#include "src/menus/unlock_car.h"

#include "engine/core/scene_object.h"
#include "src/ui/ui_manager.h"

namespace {
bool shown(const UIManager& ui, std::size_t i) {
  return i < ui.playerCars.size() && ui.playerCars[i] && ui.playerCars[i]->active_in_hierarchy();
}
}  // namespace

void UnlockCar::on_enable() {
  UIManager* ui = UIManager::Instance();
  if (!ui) return;
  bool first = false, second = false;
  // Car 1 wins if both are active; with neither, the badges stay as they were.
  if (shown(*ui, 1))
    first = true;
  else if (shown(*ui, 2))
    second = true;
  else
    return;
  if (bike2Price) bike2Price->set_active(first);
  if (bike3Price) bike3Price->set_active(second);
}
