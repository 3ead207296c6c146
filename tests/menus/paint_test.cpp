// Bike paints through the real garage: preview, per-bike unlocks, the lock badges and the saved paint.
#include <gtest/gtest.h>

#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "src/gameplay/save_keys.h"
#include "src/shared/bike_color.h"
#include "src/shared/material_slots.h"
#include "src/ui/ui_manager.h"
#include "tests/menus/menu_fixture.h"
#include "tests/support/ads_support.h"

namespace {

using menu_test::garage;
using menu_test::ui;

// The tests preview, unlock and save paints in the real garage and judge the result by the colour
// the bike's renderer draws with, the badges and buttons, and the store. Paint numbers are
// positions in this array, from 0 for blue to 5 for pink, so its order must match the numbers used
// in the tests. Ownership is stored per colour and per bike; the chosen paint is kept in the
// static bikeColorCheck for the current run and in BikePaint for later ones.
const char* const kPaintButtons[] = {"BluePaintButton",  "RedPaintButton",    "YellowPaintButton",
                                     "GreenPaintButton", "OrangePaintButton", "PinkPaintButton"};

class PaintTest : public menu_test::MenuTest {
 protected:
  // Rewarded ads are started before the menu loads, and every test then begins in a garage that
  // has finished its refresh.
  void SetUp() override {
    ks::test::start_rewarded_ads(h);  // the unlocks are behind rewarded videos
    open_menu();
    enter_garage();
  }
  // `paint` indexes the array without a bounds check, so it must be 0 to 5.
  [[nodiscard]] bool interactable(int paint) const {
    return h.object(garage(kPaintButtons[paint]))->get_component<ks::Button>()->interactable;
  }
  [[nodiscard]] bool badge(int paint) const {
    return shown(garage(std::string(kPaintButtons[paint]) + "/LockBadge"));
  }
  [[nodiscard]] bool unlock_offered() const { return shown(garage("PaintUnlockButton")); }
  // The paint the bike's renderer draws with (its "Body (Instance)" material).
  [[nodiscard]] glm::vec4 body(int bike) const {
    auto* renderer = h.object("PlayerCarPos/Bike" + std::to_string(bike) + "/Model/Body")
                         ->get_component<ks::MeshRenderer>();
    // Materials are matched by name, so their order on the renderer does not matter.
    for (const auto& m : renderer->shared_materials())
      if (m->name == "Body (Instance)") return m->color;
    ADD_FAILURE() << "bike " << bike << " has no body material";
    // No paint has negative parts, so a missing material also fails the caller's comparison.
    return glm::vec4(-1.0f);
  }
};

TEST_F(PaintTest, FreshBikeIsBlueWithEveryOtherPaintLocked) {
  EXPECT_FALSE(interactable(0)) << "the paint on show cannot be picked again";
  EXPECT_FALSE(badge(0)) << "the free blue is owned: no padlock";
  for (int p = 1; p < 6; ++p) {
    EXPECT_TRUE(interactable(p)) << p;
    EXPECT_TRUE(badge(p)) << p;
  }
  EXPECT_FALSE(unlock_offered());
  // The log writes the paint as RRGGBBAA: 0000FFFF is opaque blue.
  EXPECT_TRUE(h.engine().log().has_line("0000FFFF"));
}

TEST_F(PaintTest, PreviewUnlockAndBadgesArePerBike) {
  click(garage("RedPaintButton"));
  EXPECT_EQ(body(0), glm::vec4(1, 0, 0, 1));
  // Takes the matching materials of the whole bike, not just those of the one renderer that body
  // reads.
  MaterialList painted = materials_named(*h.object("PlayerCarPos/Bike0"), "Body (Instance)");
  ASSERT_FALSE(painted.empty());
  for (MaterialSlot* m : painted) EXPECT_EQ(m->color.get(), glm::vec4(1, 0, 0, 1)) << "every body material";
  EXPECT_EQ(body(1), glm::vec4(0, 0, 1, 1)) << "the other bikes keep their own paint";
  // The button of the paint on show is switched off and the one before it comes back, so exactly
  // that pair changes.
  EXPECT_FALSE(interactable(1));
  EXPECT_TRUE(interactable(0));
  EXPECT_TRUE(unlock_offered()) << "a locked paint is a preview";

  click(garage("PaintUnlockButton"));
  h.step(0.6);
  click(ui("PaintUnlockPanel/ConfirmPaintUnlockButton"));
  EXPECT_EQ(ks::get(h.store(), keys::Paint("FF0000FF", 0)), 0) << "nothing before the video is watched";
  ASSERT_TRUE(ks::test::watch_ad(h));
  EXPECT_EQ(ks::get(h.store(), keys::Paint("FF0000FF", 0)), 1);
  EXPECT_FALSE(unlock_offered());
  EXPECT_FALSE(badge(1));
  // Yellow keeps its badge: one video unlocks one paint.
  EXPECT_TRUE(badge(2));
  h.step(1.1);
  EXPECT_FALSE(shown(ui("PaintUnlockPanel"))) << "unlocking closes the panel";

  // Red is bike 0's only: on bike 1 it is locked again.
  click(garage("NextBikeButton"));
  h.step(0.3);
  EXPECT_TRUE(badge(1));
  click(garage("RedPaintButton"));
  EXPECT_TRUE(unlock_offered());
  // The bike number is part of the key, so red owned on bike 0 reads 0 for bike 1.
  EXPECT_EQ(ks::get(h.store(), keys::Paint("FF0000FF", 1)), 0);
}

TEST_F(PaintTest, UnlockingBlueStoresNothingAndOnlyClosesThePanel) {
  // Opened by hand, since the garage does not offer an unlock for the free blue.
  h.object(ui("PaintUnlockPanel"))->set_active(true);
  UIManager::Instance()->UnlockColor(false);
  // All six paints of bike 0 are checked for a missing key, so a stored 0 would fail as well.
  for (const char* hex : {"0000FFFF", "FF0000FF", "FFFF00FF", "008000FF", "FFA500FF", "FFC0CBFF"})
    EXPECT_FALSE(h.store().type_of(keys::Paint(hex, 0).text).has_value()) << hex;
  h.step(1.1);
  EXPECT_FALSE(shown(ui("PaintUnlockPanel")));
}

TEST_F(PaintTest, AColourThatIsNoPaintLeavesTheUnlockButtonAndStillRefreshesBadges) {
  // A locked paint first brings up the unlock button, so that the next call has something to leave
  // alone.
  click(garage("YellowPaintButton"));
  ASSERT_TRUE(unlock_offered());
  // Written straight to the store, so green's badge is out of date until something refreshes it.
  ks::set(h.store(), keys::Paint("008000FF", 0), 1);  // green unlocked behind the garage's back
  ks::SceneObject& odd = h.engine().create_object("OddPaint");
  // 254 of 255 becomes FE, so the colour reads FE0000FF and not FF0000FF: near red must not count
  // as red.
  odd.add_component<ks::Image>().color = glm::vec4(254.0f / 255.0f, 0.0f, 0.0f, 1.0f);  // one step off red
  UIManager::Instance()->ApplyColor(odd);
  EXPECT_TRUE(unlock_offered()) << "no paint matched: the unlock button is left as it was";
  EXPECT_FALSE(badge(3)) << "the badges are still refreshed";
  // With no paint matched none is on show, so all six buttons can be pressed.
  for (int p = 0; p < 6; ++p) EXPECT_TRUE(interactable(p)) << p;
  UIManager::Instance()->UnlockColor(false);
  EXPECT_EQ(ks::get(h.store(), keys::Paint("FE0000FF", 0)), 0) << "no key for a colour that is no paint";
}

TEST_F(PaintTest, SavedPaintGoesToTheLevelAndBackOnTheTurntable) {
  EXPECT_EQ(BikeColor::bikeColorCheck, glm::u8vec4(0)) << "nothing saved yet this run";
  // Orange must be owned before it is picked, or selecting the bike would not hand it out.
  ks::set(h.store(), keys::Paint("FFA500FF", 0), 1);
  click(garage("OrangePaintButton"));
  click(garage("SelectBikeButton"));
  // FFA500FF read in pairs: FF is 255, A5 is 165, 00 is 0 and FF is 255.
  EXPECT_EQ(BikeColor::bikeColorCheck, glm::u8vec4(255, 165, 0, 255));
  EXPECT_TRUE(h.engine().log().has_line("RGBA(255, 165, 0, 255)"));

  // Back from a level: the menu is built anew and the ridden bike wears its saved paint.
  h.load(scenes::kMenu);
  h.frames(1);
  // The material holds parts from 0 to 1, so the bytes are divided by 255; green becomes 165 /
  // 255, about 0.647.
  EXPECT_EQ(body(0), glm::vec4(255, 165, 0, 255) / 255.0f);

  // A new start of the game: the static is gone, the choice is in the saved game, for this bike only.
  EXPECT_EQ(ks::get(h.store(), keys::BikePaint(0)), "FFA500FF");
  // Clears the statics but keeps the store, which separates the two places where the paint is
  // remembered.
  h.restart();
  EXPECT_EQ(BikeColor::bikeColorCheck, glm::u8vec4(0)) << "the static lasts for one run only";
  menu_test::open_menu(h);
  EXPECT_EQ(body(0), glm::vec4(255, 165, 0, 255) / 255.0f) << "the chosen paint outlasts a restart";
  EXPECT_EQ(body(1), glm::vec4(0, 0, 1, 1)) << "the other bikes keep their own";
  menu_test::enter_garage(h);
  EXPECT_FALSE(unlock_offered());
  // The garage takes the restored paint as the one on show, not just as a colour on the model.
  EXPECT_FALSE(interactable(4)) << "orange is the paint on show";
}

TEST_F(PaintTest, ADamagedOrLockedStoredPaintIsIgnored) {
  // In turn: too short, not hexadecimal, and well formed but with alpha 0, which is no paint.
  for (const char* stored : {"FF00", "GG0000FF", "FF000000", "FF0000FF"}) {  // the last: red, still locked
    SCOPED_TRACE(stored);
    ks::set(h.store(), keys::BikePaint(0), std::string(stored));
    // The stored paint is applied when the menu is built, so each value needs a new load.
    h.load(scenes::kMenu);
    h.frames(1);
    // Every rejected value falls back to the free blue.
    EXPECT_EQ(body(0), glm::vec4(0, 0, 1, 1));
  }
}

TEST_F(PaintTest, LeavingWithALockedPreviewKeepsTheLastOwnedPaint) {
  ks::set(h.store(), keys::Paint("FFFF00FF", 0), 1);
  click(garage("YellowPaintButton"));
  // The preview changes the model but not what is owned, so yellow is the paint to return to.
  click(garage("PinkPaintButton"));  // locked: a preview only
  click(garage("BackButton"));
  EXPECT_EQ(body(0), glm::vec4(1, 1, 0, 1));
  // Going back hands out a paint as the select button does, so this static must hold yellow, 255,
  // 255, 0, and not the pink preview.
  EXPECT_EQ(BikeColor::bikeColorCheck, glm::u8vec4(255, 255, 0, 255)) << "a locked paint is never handed out";
}

}  // namespace
