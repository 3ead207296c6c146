/*
 * Connects the button's click to a handler at start; the handler then switches the one unlock
 * button that UIManager holds.
 */
#include "src/menus/driver_color_lock_manager.h"

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "src/gameplay/save_keys.h"
#include "src/ui/ui_manager.h"

void DriverColorLockManager::on_start() {
  selfButton = object().get_component<ks::Button>();
  if (!selfButton) {
    engine().log().error("DriverColorLockManager on " + object().path() + " has no button");
    return;
  }
  // The callback keeps a checked reference, so a click does nothing once the component is gone.
  selfButton->on_click.add("DriverColorLockManager.OnTap", [self = ks::Ref<DriverColorLockManager>(this)] {
    if (self) self->OnTap();
  });
}

void DriverColorLockManager::OnTap() {
  UIManager* ui = UIManager::Instance();
  if (!ui || !ui->unlockColorDriverButton) return;
  // The stored value is read at each tap, so an outfit unlocked meanwhile hides the button
  // although locked stays true.
  const bool show = locked && ks::get(engine().store(), keys::OutfitColor(colorNumber)) == 0;
  ui->unlockColorDriverButton->set_active(show);
}
