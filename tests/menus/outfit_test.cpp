// Rider outfits through the real garage: apply, unlock for every bike, the lock badges and "Dress".
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "src/gameplay/save_keys.h"
#include "src/menus/driver_color_lock_manager.h"
#include "src/shared/material_slots.h"
#include "src/ui/ui_manager.h"
#include "tests/menus/menu_fixture.h"
#include "tests/support/ads_support.h"

namespace {

using menu_test::garage;
using menu_test::ui;

// Every test begins inside the garage of a loaded menu and drives the rider's outfit by clicking
// buttons or, for paths the buttons do not allow, by calling UIManager directly. Wearing, owning
// and saving are separate: a click changes the textures, a watched video sets that outfit's
// OutfitColor key, and selecting the bike or leaving the garage writes Dress. Results are read
// from the rider's material, from badges and buttons, and from the store.
constexpr const char* kSuit = "DriverBody (Instance)";
constexpr const char* kHelmet = "Helmet (Instance)";

// Number 3 gives mainUiCanvas/GaragePanel/Outfit3Button; the badge's path is built on top of this
// one.
std::string outfit_button(int n) { return garage("Outfit" + std::to_string(n) + "Button"); }

class OutfitTest : public menu_test::MenuTest {
 protected:
  // The order matters: the garage button exists only once the menu is loaded, and the wait in
  // enter_garage lets the garage refresh before a test looks at it.
  void SetUp() override {
    ks::test::start_rewarded_ads(h);  // the unlocks are behind rewarded videos
    open_menu();
    enter_garage();
  }
  // The object and its button are used unchecked, so `n` has to be one of the six outfits, 0 to 5.
  [[nodiscard]] bool interactable(int n) const {
    return h.object(outfit_button(n))->get_component<ks::Button>()->interactable;
  }
  [[nodiscard]] bool badge(int n) const { return shown(outfit_button(n) + "/LockBadge"); }
  [[nodiscard]] bool unlock_offered() const { return shown(garage("OutfitUnlockButton")); }
  // The name of the texture the rider's `material` wears, as the renderers draw it.
  [[nodiscard]] std::string worn(const char* material) const {
    // Looks at the first match only. If nothing matches, "(none)" makes the comparison fail with a
    // readable text instead of reading an empty list.
    MaterialList found = materials_named(*h.object("PlayerCarPos/Rider"), material);
    return found.empty() ? std::string("(none)") : found[0]->main_texture.get();
  }
};

TEST_F(OutfitTest, FreshRiderWearsTheFreeOutfitWithTheOthersLocked) {
  EXPECT_EQ(worn(kSuit), "RiderBody0");
  EXPECT_FALSE(interactable(0));
  EXPECT_FALSE(unlock_offered());
  for (int n = 1; n < 6; ++n) EXPECT_TRUE(badge(n)) << n;
  EXPECT_FALSE(badge(0)) << "the free first outfit is owned: no padlock";
  // Asks whether the key exists at all, because reading a missing key gives 0, the same as a saved
  // outfit 0.
  EXPECT_FALSE(h.store().type_of(keys::Dress.text).has_value()) << "the level dresses outfit 0";
}

TEST_F(OutfitTest, ApplyUnlockAndSave) {
  click(outfit_button(3));
  EXPECT_EQ(worn(kSuit), "RiderBody3");
  EXPECT_EQ(worn(kHelmet), "RiderHelmet3");
  EXPECT_TRUE(h.engine().log().has_line("ColorApply3"));
  EXPECT_TRUE(h.engine().log().has_line("ColorCheck3"));
  // The outfit being worn cannot be picked again, even while it is only a locked preview.
  EXPECT_FALSE(interactable(3));
  EXPECT_TRUE(unlock_offered());
  EXPECT_TRUE(badge(3));

  click(garage("OutfitUnlockButton"));
  h.step(0.6);
  click(ui("OutfitUnlockPanel/ConfirmOutfitUnlockButton"));
  // Confirming only starts the video; the key is written once watch_ad has seen it through.
  EXPECT_EQ(ks::get(h.store(), keys::OutfitColor(3)), 0) << "nothing before the video is watched";
  ASSERT_TRUE(ks::test::watch_ad(h));
  EXPECT_EQ(ks::get(h.store(), keys::OutfitColor(3)), 1);
  EXPECT_FALSE(unlock_offered());
  EXPECT_FALSE(badge(3));
  // The panel closes with a delay, so it is checked only after a second has passed.
  h.step(1.1);
  EXPECT_FALSE(shown(ui("OutfitUnlockPanel")));

  click(garage("SelectBikeButton"));
  EXPECT_EQ(ks::get(h.store(), keys::Dress), 3);

  // Outfits are the rider's, not a bike's: still unlocked with another bike on the turntable.
  h.load(scenes::kMenu);
  h.frames(1);
  enter_garage();
  EXPECT_EQ(worn(kSuit), "RiderBody3") << "the garage rider wears the saved outfit";
  click(garage("NextBikeButton"));
  h.step(0.6);
  EXPECT_FALSE(badge(3));
}

TEST_F(OutfitTest, UnlockingTheFreeOutfitOnlyClosesThePanel) {
  // The panel is opened by hand because the garage offers no unlock for the free outfit.
  h.object(ui("OutfitUnlockPanel"))->set_active(true);
  // True unlocks the outfit being worn; the paint tests pass false for the bike's paint.
  UIManager::Instance()->UnlockColor(true);
  for (int n = 0; n < 6; ++n) EXPECT_FALSE(h.store().type_of(keys::OutfitColor(n).text).has_value()) << n;
  h.step(1.1);
  EXPECT_FALSE(shown(ui("OutfitUnlockPanel")));
}

TEST_F(OutfitTest, SavingStoresTheOutfitWornLockedOrNot) {
  // Outfit 4 is still locked. Calling the manager directly goes past the garage's buttons.
  UIManager::Instance()->DriverColorChanger(4);
  UIManager::Instance()->SaveBikeColor();
  EXPECT_EQ(ks::get(h.store(), keys::Dress), 4) << "the save itself does not test the lock";
}

TEST_F(OutfitTest, LeavingWithALockedPreviewKeepsTheLastOwnedOutfit) {
  // Outfit 2 is owned and 5 is not, so going back must undo the preview of 5 and save 2.
  ks::set(h.store(), keys::OutfitColor(2), 1);
  click(outfit_button(2));
  click(outfit_button(5));
  click(garage("BackButton"));
  EXPECT_EQ(worn(kSuit), "RiderBody2");
  EXPECT_EQ(ks::get(h.store(), keys::Dress), 2);
}

TEST_F(OutfitTest, TappingAButtonShowsTheUnlockButtonOnlyForALockedOutfit) {
  ks::set(h.store(), keys::OutfitColor(1), 1);
  struct Case {
    int outfit;
    bool offered;
  };
  // Locked and owned outfits alternate, so the button has to change at every step and a stale
  // state cannot pass.
  for (const Case c : {Case{5, true}, Case{1, false}, Case{4, true}, Case{0, false}}) {
    SCOPED_TRACE(c.outfit);
    click(outfit_button(c.outfit));
    EXPECT_EQ(unlock_offered(), c.offered);
  }
  // A button that cannot lock always hides it, whatever its outfit's key says.
  auto* manager = h.object(outfit_button(5))->get_component<DriverColorLockManager>();
  // Outfit 5 has no key and would offer the unlock; only this flag makes the difference.
  manager->locked = false;
  click(outfit_button(4));
  // The button must be on show first, or its absence after the next click would prove nothing.
  ASSERT_TRUE(unlock_offered());
  click(outfit_button(5));
  EXPECT_FALSE(unlock_offered());
}

TEST_F(OutfitTest, UnknownOutfitNumbersAndTexturesChangeNothing) {
  // One below the range, one above it and one far outside.
  for (int bad : {-1, 6, 99}) UIManager::Instance()->DriverColorChanger(bad);
  EXPECT_EQ(worn(kSuit), "RiderBody0");
  // With a texture that belongs to no outfit there is no number to save or unlock, so both calls
  // must leave the store alone.
  materials_named(*h.object("PlayerCarPos/Rider"), kSuit)[0]->main_texture = "SomeoneElse";
  UIManager::Instance()->SaveBikeColor();
  UIManager::Instance()->UnlockColor(true);
  EXPECT_FALSE(h.store().type_of(keys::Dress.text).has_value());
  for (int n = 1; n < 6; ++n) EXPECT_EQ(ks::get(h.store(), keys::OutfitColor(n)), 0);
}

}  // namespace
