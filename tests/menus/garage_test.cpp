// The garage's bike roster through the real menu: browsing, the lock display, buying and choosing.
#include <cmath>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "src/gameplay/save_keys.h"
#include "src/menus/camera_move_animator.h"
#include "src/menus/player_scroller.h"
#include "src/shared/currency_manager.h"
#include "tests/menus/menu_fixture.h"

namespace {

using menu_test::garage;
using menu_test::ui;

using ks::test::Harness;

// The one bike on the turntable, or -1 when none or several show.
int bike_on_show(const Harness& h) {
  // shown_index ends as the last active bike, and count decides whether it can be used. With bikes
  // 0 and 2 both active the index would be 2, but a count of 2 turns the answer into -1.
  int shown_index = -1, count = 0;
  for (int i = 0; i < 3; ++i)
    if (h.active("PlayerCarPos/Bike" + std::to_string(i))) {
      shown_index = i;
      ++count;
    }
  return count == 1 ? shown_index : -1;
}

// The lock display: true when it shows the bike as owned (ride button only), false when locked (lock, ring
// and unlock button only). A mixed display fails the test.
bool shows_owned(const Harness& h) {
  // The ride button is taken as the truth and the other three parts must be its opposite. The
  // checks are EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
  const bool ride = h.active(garage("SelectBikeButton"));
  EXPECT_EQ(h.active(garage("LockIcon")), !ride);
  EXPECT_EQ(h.active(garage("Circle")), !ride);
  EXPECT_EQ(h.active(garage("UnlockBikeButton")), !ride);
  return ride;
}

class GarageTest : public menu_test::MenuTest {
 protected:
  // The leading :: is needed: inside the class the member's name hides the free function, so a
  // plain call with h would not compile. The free versions stay for tests that build their own
  // harness.
  [[nodiscard]] int bike_on_show() const { return ::bike_on_show(h); }
  [[nodiscard]] bool shows_owned() const { return ::shows_owned(h); }
};

TEST_F(GarageTest, BrowsingWrapsAndShowsEachBikesLock) {
  open_menu();
  enter_garage();
  EXPECT_EQ(bike_on_show(), 0);
  EXPECT_TRUE(shows_owned()) << "bike 0 is free";
  struct Step {
    const char* button;
    int bike;
    bool owned;
  };
  // The steps continue from bike 0 and depend on each other. Next goes 1, 2 and wraps to 0;
  // previous then wraps back to 2 and goes on to 1.
  const Step steps[] = {{"NextBikeButton", 1, false},
                        {"NextBikeButton", 2, false},
                        {"NextBikeButton", 0, true},
                        {"PreviousBikeButton", 2, false},
                        {"PreviousBikeButton", 1, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.button) + " to bike " + std::to_string(s.bike));
    click(garage(s.button));
    EXPECT_EQ(bike_on_show(), s.bike);
    EXPECT_EQ(shows_owned(), s.owned);
  }
}

TEST(GarageBuying, WithExactlyThePriceAndOneCoinShort) {
  struct Case {
    int coins;
    bool bought;
  };
  // The price is 30000, so the first case ends on exactly 0 and the second is refused with its
  // 29999 untouched. Together they pin the comparison at its edge.
  for (const Case c : {Case{30000, true}, Case{29999, false}}) {
    SCOPED_TRACE(c.coins);
    Harness h;
    menu_test::open_menu(h, c.coins);
    menu_test::enter_garage(h);
    ASSERT_TRUE(h.click(garage("NextBikeButton")));
    ASSERT_TRUE(h.click(garage("UnlockBikeButton")));
    h.step(0.6);
    // Badge names count from one while bike indexes count from zero. One press of next shows index
    // 1, which belongs to Bike2PriceBadge and to CarBought(1).
    EXPECT_TRUE(h.active(ui("BikePurchasePanel/Bike2PriceBadge")));
    EXPECT_FALSE(h.active(ui("BikePurchasePanel/Bike3PriceBadge"))) << "the badge of the bike on show";
    ASSERT_TRUE(h.click(ui("BikePurchasePanel/BuyBikeButton")));
    EXPECT_EQ(ks::get(h.store(), keys::Currency), c.bought ? 0 : 29999);
    EXPECT_EQ(ks::get(h.store(), keys::CarBought(1)), c.bought ? 1 : 0);
    EXPECT_EQ(shows_owned(h), c.bought);
    EXPECT_EQ(h.active(ui("OutOfCoinsPanel")), !c.bought);
    EXPECT_EQ(h.engine().log().has_line("OutOfCurrencyPlayerScroller"), !c.bought);
    h.step(1.1);
    EXPECT_FALSE(h.active(ui("BikePurchasePanel"))) << "a purchase closes the panel; so does the notice";
    EXPECT_EQ(ks::get(h.store(), keys::CarBought(2)), 0) << "the other bike stays locked";
    // Added to the 1.1 s above this makes 2.1 s since the purchase, enough for the two-second
    // count from 30000 down to 0 to finish.
    h.step(1.0);
    EXPECT_EQ(h.text(ui("UpperBar/CurrencyText")), c.bought ? "0" : "29999");
  }
}

TEST_F(GarageTest, AnOwnedBikeIsNeverChargedAgain) {
  ks::set(h.store(), keys::CarBought(1), 1);
  open_menu(60000);
  enter_garage();
  // PurchaseCar is called directly because an owned bike hides its unlock button, so no click
  // could reach it. The balance covers two purchases, so a wrong charge for either bike would go
  // through and show.
  PlayerScroller::Instance()->PurchaseCar();  // bike 0 on show
  click(garage("NextBikeButton"));
  PlayerScroller::Instance()->PurchaseCar();  // bike 1, owned
  EXPECT_EQ(ks::get(h.store(), keys::Currency), 60000);
  EXPECT_EQ(CurrencyManager::currencyValue, 60000);
}

TEST_F(GarageTest, ADamagedOwnershipValueShowsTheBikeLocked) {
  // Ownership is stored as 1, so 7 is neither owned nor absent. The bike must still appear on the
  // turntable, but with its lock.
  ks::set(h.store(), keys::CarBought(2), 7);
  open_menu();
  enter_garage();
  click(garage("PreviousBikeButton"));
  EXPECT_EQ(bike_on_show(), 2) << "the turntable is never left empty";
  EXPECT_FALSE(shows_owned());
}

TEST_F(GarageTest, OpeningTheGarageRefreshesTheLockDisplayAfterOneSecond) {
  open_menu();
  h.step(0.6);
  // Scribble over the lock display while the garage is shut: the refresh must put it right.
  auto* roster = PlayerScroller::Instance();
  ASSERT_NE(roster, nullptr);
  // Bike 0 is owned, so hiding the ride button and showing the lock is the reverse of what the
  // refresh has to restore.
  h.object(garage("SelectBikeButton"))->set_active(false);
  h.object(garage("LockIcon"))->set_active(true);
  // Drops lines logged so far, so that a "Checking" found below must come from this opening of the
  // garage.
  h.engine().log().clear_captured();
  click(ui("MainPanel/GarageButton"));
  // The steps of 0.9 s and 0.2 s bracket the one-second delay: nothing may be logged at 0.9 s, and
  // the line must be there at 1.1 s.
  h.step(0.9);
  EXPECT_FALSE(h.engine().log().has_line("Checking"));
  h.step(0.2);
  EXPECT_TRUE(h.engine().log().has_line("Checking"));
  EXPECT_TRUE(shows_owned());
}

TEST_F(GarageTest, LeavingStoresTheBikeOnShowUnlessItIsStillLocked) {
  ks::set(h.store(), keys::CarBought(2), 1);
  open_menu();
  enter_garage();
  click(garage("PreviousBikeButton"));  // bike 2, owned
  click(garage("SelectBikeButton"));
  EXPECT_EQ(ks::get(h.store(), keys::PlayerCar), 2);
  h.step(1.2);
  EXPECT_TRUE(shown(ui("LevelsPanel")));
  EXPECT_FALSE(shown(ui("GaragePanel")));

  h.restart();
  open_menu();
  EXPECT_EQ(bike_on_show(), 2) << "the menu opens on the bike the player rides";
  enter_garage();
  // From bike 2 the first press wraps to 0 and the second reaches 1, which was never bought. Going
  // back must then keep the stored 2 and put that bike on the turntable again.
  click(garage("NextBikeButton"));
  click(garage("NextBikeButton"));  // bike 1, locked
  ASSERT_EQ(bike_on_show(), 1);
  click(garage("BackButton"));
  EXPECT_EQ(ks::get(h.store(), keys::PlayerCar), 2) << "a bike only looked at is not chosen";
  EXPECT_EQ(bike_on_show(), 2);
}

TEST_F(GarageTest, TheCameraOrbitsTheTurntableAndMovesAtHalfSpeed) {
  open_menu();
  ks::SceneObject& rig = *h.object("GarageCamera");
  ks::SceneObject& camera = *h.object("GarageCamera/MenuCamera");
  const glm::vec3 pivot = h.object("PlayerCarPos")->transform().position();
  // The distance is taken before the orbit, so the later check can tell a turn around the
  // turntable from a camera that drifts or spins in place.
  const float distance = glm::length(camera.transform().position() - pivot);
  const glm::vec3 facing = rig.transform().forward();
  // At half a degree a frame, 60 frames turn the rig by 30 degrees. The angle comes from the arc
  // cosine of the dot product, which holds because both forward vectors have length one.
  h.frames(60);
  EXPECT_NEAR(glm::degrees(std::acos(glm::dot(facing, rig.transform().forward()))), 30.0f, 0.1f)
      << "half a degree a frame";
  EXPECT_NEAR(glm::length(camera.transform().position() - pivot), distance, 1e-3f) << "around the turntable";

  auto* moves = camera.get_component<CameraMoveAnimator>();
  enter_garage();  // the garage button plays "MainToGarage", one second long, at half speed
  EXPECT_EQ(moves->last_move(), "MainToGarage");
  EXPECT_TRUE(moves->is_playing()) << "1.2 s into a move that lasts 2 s";
  // A one-second move at half speed lasts 2 s. The 1.2 s already spent entering plus 0.9 s make
  // 2.1 s, so the camera must have stopped at its end position.
  h.step(0.9);
  EXPECT_FALSE(moves->is_playing());
  EXPECT_NEAR(camera.transform().local_position.z, -4.5f, 1e-4f);
  click(garage("BackButton"));
  EXPECT_EQ(moves->playing(), "GarageToMain");
}

TEST_F(GarageTest, TheGarageOpensOnAThreeQuarterViewOfTheBike) {
  open_menu();
  // These frames alone turn the orbit by 100 degrees, so a garage that kept the current angle
  // would miss the expected view.
  h.frames(200);  // the orbit turns on the main menu, wherever it happens to be
  h.step(0.6);
  click(ui("MainPanel/GarageButton"));
  const glm::vec3 f = h.object("GarageCamera")->transform().forward();
  // atan2 of x and z gives the heading around the vertical axis, with 0 along positive z.
  EXPECT_NEAR(glm::degrees(std::atan2(f.x, f.z)), 125.0f, 1.0f) << "never from behind the bike";
}

}  // namespace
