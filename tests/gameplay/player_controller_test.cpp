// The bike's level set-up and what its contacts mean, through the real scene and its physics.
#include "src/gameplay/player_controller.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/ui/image.h"
#include "src/gameplay/arrow.h"
#include "src/gameplay/build_later.h"
#include "src/gameplay/save_keys.h"
#include "src/shared/bike_color.h"
#include "src/shared/material_slots.h"
#include "tests/gameplay/gameplay_fixture.h"
#include "vehicle/bike_controller.h"

namespace {

using gameplay_test::LevelRun;
using gameplay_test::RunOptions;
using gameplay_test::ui;

TEST(PlayerControllerTest, SetUpBuildsOnlyTheChosenLevel) {
  {
    // The inner block ends this run before the next one loads its scene, so the two are never
    // alive together.
    LevelRun r({.level = 3, .bike = 2});
    EXPECT_EQ(&r.bike(), r.h.object("Bikes/Bike2"));
    EXPECT_FALSE(r.h.active("Bikes/Bike0"));
    EXPECT_NE(r.h.object("Bikes/Bike2/Model/Body"), nullptr);
    EXPECT_EQ(r.h.object("Bikes/Bike0/Model"), nullptr) << "a bike nobody rides wears no models";
    ks::SceneObject& other = *r.h.object("Bikes/Bike0");
    ASSERT_NE(other.get_component<BuildLater>(), nullptr);
    // BuildLater holds back the building of an object until run() is called. Here that makes the
    // models and also gives the bike controller its rear wheel model, which it needs once the bike
    // is ridden.
    other.get_component<BuildLater>()->run();
    EXPECT_NE(r.h.object("Bikes/Bike0/Model/Body"), nullptr) << "made when it is ridden after all";
    EXPECT_TRUE(other.get_component<ks::BikeController>()->rear_wheel_model);
    // Goes through all 32 level roots: they exist in the scene whichever level is played, but only
    // the chosen one may be active.
    for (int level = 1; level <= 32; ++level)
      EXPECT_EQ(r.h.active("Levels/Level" + std::to_string(level)), level == 3) << level;
    EXPECT_EQ(r.h.object("Levels/Level3/Road")->tag(), "Grass") << "bare geometry is ground";
    EXPECT_EQ(r.h.object("Levels/Level3/Floor")->tag(), "Floor");
    EXPECT_EQ(r.h.object("Levels/Level1/Road"), nullptr) << "other levels are built when played";
    EXPECT_EQ(r.h.object("Levels/Level3")->get_component<BuildLater>(), nullptr);
    const glm::vec3 start = r.h.object("LevelStartPosition1/Start0")->transform().position();
    EXPECT_NEAR(r.bike().transform().position().x, start.x, 1e-4f) << "a coin level starts on its own point";
    EXPECT_TRUE(r.h.object(ui("PlayPanel/CoinTarget"))->active_self());
    // The two numbers differ: 25 coins are needed to win, while 30 lie in the level.
    EXPECT_EQ(r.h.text(ui("PlayPanel/CoinTarget/TotalCoins")), "25");
    EXPECT_EQ(r.h.text(ui("PlayPanel/CoinTarget/TotalCoinsPresent")), "30");
    EXPECT_EQ(r.controller().TotalCoinCounter, 30);
  }
  // Level 2 is not won by coins, so the coin panel stays hidden and the bike begins at the start
  // point shared by such levels.
  LevelRun finish({.level = 2});
  EXPECT_FALSE(finish.h.object(ui("PlayPanel/CoinTarget"))->active_self());
  EXPECT_NEAR(finish.bike().transform().position().y, 0.3f, 0.05f) << "the shared start point";

  // Another level set up in the same scene is built then, once.
  EXPECT_EQ(finish.h.object("Levels/Level5")->child_count(), 0u);
  // levelManager takes the level from the store, so the key must be written before the call.
  ks::set(finish.h.store(), keys::Level, 5);
  finish.controller().levelManager();
  const std::size_t children = finish.h.object("Levels/Level5")->child_count();
  // Proves that the level was really filled, since comparing the count before and after the second
  // call would also pass for an empty one.
  EXPECT_GT(children, 10u);
  EXPECT_NE(finish.h.object("Levels/Level5/Scenery"), nullptr);
  EXPECT_TRUE(finish.h.active("Levels/Level5"));
  finish.controller().levelManager();
  EXPECT_EQ(finish.h.object("Levels/Level5")->child_count(), children) << "built once";
}

TEST(PlayerControllerTest, EachTagTheBikeTouches) {
  struct Case {
    const char* tag;
    bool trigger;
    // None means that the run goes on, Fails that it ends after a short delay, and Wins that it
    // ends on the contact itself.
    enum End { None, Fails, Wins } end;
  };
  const Case cases[] = {
      {"levelFail", true, Case::Fails}, {"Floor", true, Case::Fails}, {"levelComplete", true, Case::Wins},
      {"FuelPickUp", true, Case::None}, {"coin", true, Case::None},   {"Grass", false, Case::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    LevelRun r({.level = 1});
    r.release();
    // Starts the tank well below full, so that a refill can be told from a tank that was full all
    // along.
    r.gauge().Health_bar->set_fill_amount(0.3f);
    // Held by Ref because the object may not survive the contact: the fuel can is destroyed, while
    // the coin still exists and is only inactive.
    ks::Ref<ks::SceneObject> thing(r.place_at_bike(c.tag, c.trigger));
    r.h.frames(1);
    auto* controller = r.bike().get_component<ks::BikeController>();
    // Read right after the contact, before the extra 0.15 s below can change the level of the
    // tank.
    const float fill = r.gauge().fill();
    if (c.end == Case::Wins) {
      EXPECT_TRUE(r.run().run_ended()) << "a finish wins at once";
      EXPECT_FLOAT_EQ(r.h.engine().time().time_scale(), 0.000001f);
    } else {
      // A failure has not ended the run at this point, although the checks below show that the
      // bike is already stopped and kinematic.
      EXPECT_FALSE(r.run().run_ended());
    }
    EXPECT_EQ(controller->on, c.end == Case::None) << "the bike stops driving on any end";
    EXPECT_EQ(r.body().is_kinematic(), c.end != Case::None);
    // Long enough for the delay between a failing contact and the end of the run to pass. For the
    // harmless tags it shows that no end follows later.
    r.h.step(0.15);
    EXPECT_EQ(r.run().run_ended(), c.end != Case::None);
    if (c.end == Case::Fails) {
      EXPECT_FLOAT_EQ(r.h.engine().audio_listener().volume(), 0.0f);
    }
    if (std::string(c.tag) == "FuelPickUp") {
      EXPECT_GT(fill, 0.999f) << "a can fills the tank (from 0.3) whatever was in it";
      EXPECT_FALSE(thing) << "and is used up";
    }
    if (std::string(c.tag) == "coin") {
      EXPECT_EQ(r.controller().CoinCounter, 1);
      EXPECT_EQ(r.run().coinsInNumber, 1);
      EXPECT_FALSE(thing->active_self()) << "the collector takes the coin";
    }
  }
}

TEST(PlayerControllerTest, LeavingTheTrackShowsTheWayBack) {
  LevelRun r({.level = 2});
  r.release();
  ks::SceneObject& pointer = *r.h.object("Bikes/Bike0/BikeArrow");
  EXPECT_FALSE(pointer.active_self());
  r.place_at_bike("FallOut");
  r.h.frames(2);
  ASSERT_TRUE(pointer.active_in_hierarchy());
  auto* way = pointer.get_component<arrow>();
  EXPECT_TRUE(way->enabled());
  EXPECT_EQ(way->target.get(), r.h.object("Levels/Level2/Landing")) << "it points at the FallIn object";
  const glm::vec3 to_target = glm::normalize(r.h.object("Levels/Level2/Landing")->transform().position() -
                                             pointer.transform().position());
  // Both vectors have length 1, so their dot product is the cosine of the angle between them;
  // 0.999 allows the arrow to be about 2.6 degrees off.
  EXPECT_GT(glm::dot(pointer.transform().forward(), to_target), 0.999f);

  // The second contact is a solid one, not a trigger, so this also shows that the bike's plain
  // collisions are listened to.
  r.place_at_bike("FallIn", false);
  r.h.frames(2);
  EXPECT_FALSE(pointer.active_self()) << "back on the track";
  EXPECT_FALSE(way->enabled());
}

TEST(PlayerControllerTest, CoinLevelsAreWonAtExactlyTheirWinCount) {
  // The number on the panel and the number that wins are kept apart because they can differ: level
  // 11 shows 75 and is won at 50.
  struct Case {
    int level;
    const char* shown;
    int win;
  };
  for (const Case c : {Case{3, "25", 25}, Case{11, "75", 50}}) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    LevelRun r({.level = c.level});
    r.release();
    EXPECT_EQ(r.h.text(ui("PlayPanel/CoinTarget/TotalCoins")), c.shown);
    ks::SceneObject& coins = *r.h.object("Levels/Level" + std::to_string(c.level) + "/Coins");
    // Also keeps child(k) below in range, because neither case collects more coins than the panel
    // shows.
    ASSERT_GE(static_cast<int>(coins.child_count()), std::stoi(c.shown)) << "enough coins are placed";
    for (int k = 0; k < c.win; ++k) {
      EXPECT_FALSE(r.run().run_ended()) << "after " << k << " coins";
      // Hands each coin straight to the controller, with no riding. The check before it runs ahead
      // of every coin, the last included, so a win even one coin early fails the test.
      r.controller().OnTriggerEnter(coins.child(static_cast<std::size_t>(k)));
    }
    EXPECT_TRUE(r.run().run_ended()) << "won at coin " << c.win;
    EXPECT_EQ(r.h.text(ui("PlayPanel/CoinTarget/CoinsCollected")), std::to_string(c.win));
    // The count of coins left goes down with each one taken: level 3 starts at 30 and ends at 30 -
    // 25 = 5.
    EXPECT_EQ(r.h.text(ui("PlayPanel/CoinTarget/TotalCoinsPresent")),
              std::to_string(static_cast<int>(coins.child_count()) - c.win));
  }
}

TEST(PlayerControllerTest, TheRiddenBikeCarriesItsOwnUpgrades) {
  for (const int bike : {0, 1}) {
    // Uses the bare harness and not a LevelRun, because the upgrade keys have to be in the store
    // before the scene loads and the bike reads them.
    ks::test::Harness h;
    auto& store = h.store();
    ks::set(store, keys::Level, 1);
    ks::set(store, keys::Tutorial, 1);
    ks::set(store, keys::PlayerCar, bike);
    // Bike 1's upgrades are saved in both passes. When bike 0 is ridden it must still show its own
    // 30 and 1, which proves that the keys are looked up by the ridden bike's number.
    ks::set(store, keys::FirstRunBike(1), 1);
    ks::set(store, keys::Speed(1), 50.0f);
    ks::set(store, keys::Acc(1), 1.5f);
    h.load(scenes::kGamePlay);
    h.frames(1);
    const auto& s = GameManager2::Instance()->current_bike()->get_component<ks::BikeController>()->settings;
    EXPECT_FLOAT_EQ(s.top_speed, bike == 1 ? 50.0f : 30.0f) << "bike " << bike;
    EXPECT_FLOAT_EQ(s.drive_power, bike == 1 ? 1.5f : 1.0f) << "bike " << bike;
    EXPECT_EQ(ks::get(store, keys::FirstRunBike(0)), 0) << "the level never initialises a bike";
  }
}

TEST(PlayerControllerTest, TheBikeWearsTheGaragePaintAndTheRiderTheOutfit) {
  // The colour picked in this session comes first, then the one saved for the bike, then the
  // bike's own blue. Saved text that is not a colour counts as none, as the last row shows.
  struct Case {
    glm::u8vec4 chosen;
    const char* stored;  // "BikePaint0"
    glm::vec4 paint;
  };
  const Case cases[] = {
      {{255, 165, 0, 255}, "", {1.0f, 165.0f / 255.0f, 0.0f, 1.0f}},
      {{0, 0, 0, 0}, "", {0.0f, 0.0f, 1.0f, 1.0f}},  // nothing ever chosen: the bike keeps its own blue
      {{0, 0, 0, 0}, "FFFF00FF", {1.0f, 1.0f, 0.0f, 1.0f}},  // chosen before a restart
      {{0, 0, 0, 0}, "nonsense", {0.0f, 0.0f, 1.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ks::test::Harness h;
    ks::set(h.store(), keys::Level, 1);
    ks::set(h.store(), keys::Dress, 3);
    if (*c.stored) ks::set(h.store(), keys::BikePaint(0), std::string(c.stored));
    // This is a static that outlives each harness, so every case has to set it, or the orange of
    // the first would carry over into the next. It is set before the load, when the bike gets its
    // paint.
    BikeColor::bikeColorCheck = c.chosen;
    h.load(scenes::kGamePlay);
    h.frames(1);
    ks::SceneObject& bike = *GameManager2::Instance()->current_bike();
    // Asserted and not just expected, because the next line indexes the list. A single match also
    // means that the bike has one body material copy of its own to paint.
    ASSERT_EQ(materials_named(bike, "Body (Instance)").size(), 1u);
    EXPECT_EQ(materials_named(bike, "Body (Instance)")[0]->color.get(), c.paint);
    ASSERT_EQ(materials_named(bike, "DriverBody (Instance)").size(), 1u);
    // The 3 at the end of both texture names is the outfit saved under keys::Dress above.
    EXPECT_EQ(materials_named(bike, "DriverBody (Instance)")[0]->main_texture.get(), "RiderBody3");
    EXPECT_EQ(materials_named(bike, "Helmet (Instance)")[0]->main_texture.get(), "RiderHelmet3");
  }
}

TEST(PlayerControllerTest, ABikeLyingTippedOverForThreeSecondsCrashes) {
  struct Case {
    const char* name;
    float degrees;  // about the axis the bike pitches on
    bool crashes;
  };
  for (const Case c : {Case{"on its back", 180.0f, true}, Case{"on its side", 90.0f, true},
                       Case{"steep but riding", 70.0f, false}}) {
    SCOPED_TRACE(c.name);
    LevelRun r({.level = 1});
    r.release();
    // Only the change in the saved failures is checked, so the test does not depend on the value
    // the run started with.
    const int before = ks::get(r.h.store(), keys::FailCounter(1));
    const glm::quat tipped = glm::angleAxis(glm::radians(c.degrees), glm::vec3(0, 0, 1));
    // Sets the rotation again before every frame, because physics would otherwise let the bike
    // roll or fall out of the pose being tested.
    auto hold = [&](double seconds) {
      // Real time: the crash drops the time scale to the end panel's.
      const double end = r.h.engine().time().real_time() + seconds;
      // The small margin stops rounding in the summed frame times from adding one more frame.
      while (r.h.engine().time().real_time() < end - 1e-9) {
        r.bike().transform().set_rotation(tipped);
        r.h.frames(1);
      }
    };
    // 2.8 s is just short of the three-second limit and the next 0.4 s bring it to 3.2 s, so the
    // crash has to fall between the two checks.
    hold(2.8);
    EXPECT_FALSE(r.run().run_ended()) << "a flip passes upside down; only lying there ends the run";
    hold(0.4);
    EXPECT_EQ(r.run().run_ended(), c.crashes);
    // Leaves time for the fail panel to appear, and for a second count of the same crash to show
    // up if there were one.
    r.h.step(3.0);
    EXPECT_EQ(ks::get(r.h.store(), keys::FailCounter(1)), before + (c.crashes ? 1 : 0))
        << "the failure is counted once";
    if (c.crashes) {
      EXPECT_TRUE(r.h.active(ui("FailPanel")));
    }
  }
}

TEST(PlayerControllerTest, ALandingThatThrowsTheRiderIsACrash) {
  for (const float height : {1.5f, 6.0f}) {
    SCOPED_TRACE(height);
    // The 4 m only sorts the two drops into harmless and crashing; the test does not fix where
    // between 1.5 m and 6 m the real limit lies.
    const bool crashes = height > 4.0f;
    LevelRun r({.level = 1});
    r.release();
    // Lets the bike settle on its wheels first, so that the drop is measured from rest on the
    // ground.
    r.h.step(0.5);
    const int before = ks::get(r.h.store(), keys::FailCounter(1));
    r.bike().transform().set_position(r.bike().transform().position() + glm::vec3(0.0f, height, 0.0f));
    // A free fall from 6 m takes about 1.1 s, so two seconds cover the drop and the landing.
    r.h.step(2.0);
    auto* controller = r.bike().get_component<ks::BikeController>();
    EXPECT_EQ(controller->rider_thrown(), crashes);
    EXPECT_EQ(r.run().run_ended(), crashes) << "a drop of " << height << " m onto the flat";
    r.h.step(3.0);
    EXPECT_EQ(ks::get(r.h.store(), keys::FailCounter(1)), before + (crashes ? 1 : 0)) << "counted once";
    EXPECT_EQ(r.h.active(ui("FailPanel")), crashes);
    if (crashes) {
      const auto& lines = r.h.engine().log().captured();
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const ks::LogLine& l) {
        // Only the start of the line is compared, so the details after it may vary.
        return l.text.starts_with("The rider was thrown by a landing");
      })) << "the log says why";
    }
  }
}

TEST(PlayerControllerTest, ALevelWithoutDataBuildsNothing) {
  // The numbers just outside the range 1 to 32, one at each end.
  for (const int level : {0, 33}) {
    LevelRun r({.level = level});
    // Either message will do: the level may be turned down by levelManager or found to have no
    // file.
    EXPECT_TRUE(
        r.h.engine().log().has_line("levelManager: no level " + std::to_string(level) + " to build") ||
        r.h.engine().log().has_line("level" + std::to_string(level) + ".json: no level file"))
        << level;
    // l runs from 1 to 32 and never equals 0 or 33, so this expects every level root to be
    // inactive.
    for (int l = 1; l <= 32; ++l) EXPECT_EQ(r.h.active("Levels/Level" + std::to_string(l)), l == level);
  }
}

}  // namespace
