#pragma once
// The menu scene with the first-time reward already claimed, as a returning player opens it.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "scenes/game.h"
#include "src/gameplay/save_keys.h"
#include "tests/support/harness.h"

namespace menu_test {

using ks::test::Harness;

inline std::string ui(const std::string& path) { return "mainUiCanvas/" + path; }
inline std::string garage(const std::string& path) { return ui("GaragePanel/" + path); }

/// Stores the claimed reward, level 1 open (or what is stored) and `coins`, then loads the menu and runs
/// its first frame.
inline void open_menu(Harness& h, int coins = 0) {
  ks::set(h.store(), keys::FirstReward, 1);
  ks::set(h.store(), keys::LevelPassed, std::max(1, ks::get(h.store(), keys::LevelPassed)));
  ks::set(h.store(), keys::Currency, coins);
  h.load(scenes::kMenu);
  h.frames(1);
}

/// From the main menu into the garage, waiting until its one-second refresh has run.
inline void enter_garage(Harness& h) {
  h.step(0.6);
  ASSERT_TRUE(h.click(ui("MainPanel/GarageButton")));
  h.step(1.2);
}

/// Build index 2 follows the menu. Where the gameplay scene is not in the build yet, a small stand-in takes
/// its place: one object, "StandIn", built in two slices so a load shows progress.
inline void ensure_scene_after_menu(Harness& h) {
  auto& scenes = h.engine().scenes();
  if (scenes.has_scene(scenes::kMenu + 1)) return;
  scenes.register_scene(scenes::kMenu + 1, "GameplayStandIn", [](ks::Scene& scene) -> ks::SceneBuild {
    co_yield 0.5f;
    scene.create_object("StandIn");
  });
}

class MenuTest : public ::testing::Test {
 protected:
  void open_menu(int coins = 0) { menu_test::open_menu(h, coins); }
  void enter_garage() { menu_test::enter_garage(h); }
  void click(const std::string& path) { ASSERT_TRUE(h.click(path)) << path; }
  [[nodiscard]] bool shown(const std::string& path) const { return h.active(path); }

  Harness h;
};

}  // namespace menu_test
