// The older screens from a script: load-scene reaches each named scene directly, the Classic entry of the
// main menu reaches the two-mode menu, and a scene that is not in the build is refused before the game runs.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/executable.h"

namespace ks::test {
namespace {

TEST_F(Executable, LoadSceneReachesEveryOlderScreen) {
  const char* script =
      "set-int 1stReward 1\n"
      "set-int LevelPassed 1\n"
      "load-scene Menu\n"
      "wait 0.6\n"
      "click mainUiCanvas/MainPanel/ClassicButton\n"
      "wait-until scene MainMenu 5\n"
      "expect-text MainMenuCanvas/MainMenu/ScoreText $ : 0\n"
      "load-scene LevelSelection\n"
      "expect-active LevelSelectionCanvas/MainPanel\n"
      "load-scene 5\n"
      "wait-until scene LevelSelection2 2\n"
      "load-scene scene2\n"
      "axis Vertical 1\n"
      "wait 3\n"
      "expect-inactive RaceCanvas/CrashPanel\n"
      "load-scene Game\n"
      "wait-until scene 7 2\n"
      "quit\n";
  EXPECT_EQ(run("--headless --data-dir " + data_dir() + " --script -", script), 0) << err_;
}

TEST_F(Executable, LoadSceneOfAnUnknownSceneIsABadScript) {
  EXPECT_EQ(run("--headless --data-dir " + data_dir() + " --script -", "wait 1\nload-scene Scene2\n"), 2);
  EXPECT_NE(err_.find("script line 2: there is no scene Scene2 in the build"), std::string::npos) << err_;
  EXPECT_EQ(run("--headless --data-dir " + data_dir() + " --script -", "load-scene 99\n"), 2);
}

}  // namespace
}  // namespace ks::test
