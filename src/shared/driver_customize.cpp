/*
 * Puts outfits on the rider by writing texture names to its body and helmet materials, and keeps
 * the menu's outfit buttons, lock badges and unlock button in step. The outfit worn is not kept in
 * a field: it is read back by matching the body texture against driverDeatils, so body textures
 * have to differ between outfits. Unlocks and the saved choice live in the store, while
 * lastUnlocked_ remembers where a locked preview goes back to. RestoreUnlockedOutfit has to run
 * before SaveDriverColor, which saves whatever known outfit is worn, locked or not.
 */
#include "src/shared/driver_customize.h"

#include "engine/core/scene_object.h"
#include "engine/core/single_instance.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "src/gameplay/save_keys.h"
#include "src/shared/material_slots.h"
#include "src/shared/menu_board.h"

namespace {

constexpr const char* kBody = "DriverBody (Instance)";
constexpr const char* kHelmet = "Helmet (Instance)";
constexpr int kOutfits = 6;

void set_shown(const ks::Ref<ks::SceneObject>& o, bool on) {
  if (o) o->set_active(on);
}

// An outfit button's lock badge is its second child.
ks::SceneObject* badge_of(const MenuBoard& ui, int n) {
  if (n < 0 || static_cast<std::size_t>(n) >= ui.drivercolorButtons.size()) return nullptr;
  const auto& button = ui.drivercolorButtons[static_cast<std::size_t>(n)];
  if (!button || button->object().child_count() < 2) return nullptr;
  return &button->object().child(1);
}

void set_interactable(const MenuBoard& ui, int n, bool on) {
  if (n < 0 || static_cast<std::size_t>(n) >= ui.drivercolorButtons.size()) return;
  if (const auto& button = ui.drivercolorButtons[static_cast<std::size_t>(n)]) button->interactable = on;
}

}  // namespace

DriverCustomize* DriverCustomize::driverChecker() { return ks::SingleInstance<DriverCustomize>::get(); }

void DriverCustomize::on_awake() {
  // The menu is built anew after every level: the rider wears the saved outfit, so leaving the garage
  // without touching the outfits keeps it.
  const int saved = ks::get(engine().store(), keys::Dress);
  // A saved number that is out of range or still locked leaves the rider in the textures it
  // already has. dress is called directly because ApplyColor would also refresh the menu's
  // buttons.
  if (saved >= 0 && saved < kOutfits && static_cast<std::size_t>(saved) < driverDeatils.size() &&
      IsUnlocked(saved))
    dress(saved);
  // Read back from the materials, so a skipped dress still gives a fallback; a locked or unknown
  // outfit gives 0, the free one.
  const int worn = CurrentOutfit();
  lastUnlocked_ = worn >= 0 && IsUnlocked(worn) ? worn : 0;
}

void DriverCustomize::on_enable() {
  ks::SingleInstance<DriverCustomize>::set(this);
  start_routine("ColorCheck", CheckSoon());
}

ks::Routine DriverCustomize::CheckSoon() {
  co_await ks::wait_seconds(0.5f);
  ColorCheck();
}

bool DriverCustomize::IsUnlocked(int n) const {
  if (n == 0) return true;
  if (n < 0 || n >= kOutfits) return false;
  return ks::get(engine().store(), keys::OutfitColor(n)) != 0;
}

// The lowest matching index wins. ColorCheck and UnlockColor start at 1, so outfit 0 gives -1
// there and stays out of the locking.
int DriverCustomize::outfit_of(const std::string& body, int first) const {
  for (int n = first; n < kOutfits && static_cast<std::size_t>(n) < driverDeatils.size(); ++n)
    if (driverDeatils[static_cast<std::size_t>(n)].body == body) return n;
  return -1;
}

int DriverCustomize::CurrentOutfit() const {
  for (MaterialSlot* m : materials_named(object(), kBody))
    if (int n = outfit_of(m->main_texture, 0); n >= 0) return n;
  return -1;
}

// The index is not checked here, so callers test the range first.
void DriverCustomize::dress(int color) {
  const DriverThings& outfit = driverDeatils[static_cast<std::size_t>(color)];
  for (MaterialSlot* m : materials_named(object(), kBody)) m->main_texture = outfit.body;
  for (MaterialSlot* m : materials_named(object(), kHelmet)) m->main_texture = outfit.helmet;
}

void DriverCustomize::ApplyColor(int color) {
  engine().log().info("ColorApply" + std::to_string(color));
  if (color < 0 || color >= kOutfits || static_cast<std::size_t>(color) >= driverDeatils.size()) {
    engine().log().error("ApplyColor: there is no outfit " + std::to_string(color));
    return;
  }
  dress(color);
  ColorCheck();
  engine().log().info("ColorCheck" + std::to_string(color));
}

void DriverCustomize::ColorCheck() {
  MenuBoard* ui = MenuBoard::Instance();
  if (!ui) return;
  // All buttons are released before the worn one is disabled below; otherwise the outfit worn
  // before would stay unclickable.
  for (const auto& b : ui->drivercolorButtons)
    if (b) b->interactable = true;
  for (MaterialSlot* m : materials_named(object(), kBody)) {
    if (!driverDeatils.empty() && m->main_texture == driverDeatils[0].body) {
      set_interactable(*ui, 0, false);
      set_shown(ui->unlockColorDriverButton, false);
      lastUnlocked_ = 0;
      continue;
    }
    const int n = outfit_of(m->main_texture, 1);
    if (n < 0) continue;
    set_interactable(*ui, n, false);
    const bool unlocked = IsUnlocked(n);
    set_shown(ui->unlockColorDriverButton, !unlocked);
    if (ks::SceneObject* badge = badge_of(*ui, n)) badge->set_active(!unlocked);
    // A locked preview leaves this alone: with 2 owned and 4 locked, wearing 2 and then trying 4
    // keeps it at 2, and RestoreUnlockedOutfit dresses the rider in 2 again.
    if (unlocked) lastUnlocked_ = n;
  }
  Locker();
}

void DriverCustomize::Locker() {
  MenuBoard* ui = MenuBoard::Instance();
  if (!ui) return;
  // From outfit 0: the free outfit is owned and never shows a padlock.
  for (int n = 0; n < kOutfits; ++n)
    if (ks::SceneObject* badge = badge_of(*ui, n)) badge->set_active(!IsUnlocked(n));
}

void DriverCustomize::SaveDriverColor() {
  for (MaterialSlot* m : materials_named(object(), kBody))
    if (int n = outfit_of(m->main_texture, 0); n >= 0) ks::set(engine().store(), keys::Dress, n);
}

void DriverCustomize::UnlockColor() {
  MenuBoard* ui = MenuBoard::Instance();
  ks::Store::Batch batch(engine().store());
  for (MaterialSlot* m : materials_named(object(), kBody)) {
    const int n = outfit_of(m->main_texture, 1);
    if (n < 0) continue;
    ks::set(engine().store(), keys::OutfitColor(n), 1);
    // No ColorCheck follows here, so without this a later locked preview would go back to the
    // outfit owned before this one.
    lastUnlocked_ = n;
    if (!ui) continue;
    set_shown(ui->unlockColorDriverButton, false);
    if (ks::SceneObject* badge = badge_of(*ui, n)) badge->set_active(false);
  }
  // Once, whatever the rider wears: the panel closes even when there was nothing to unlock.
  if (ui) ui->PanelAnimOut(ui->purchasePanel3);
}

void DriverCustomize::RestoreUnlockedOutfit() {
  const int worn = CurrentOutfit();
  if (worn < 0 || IsUnlocked(worn)) return;
  ApplyColor(lastUnlocked_);
}
