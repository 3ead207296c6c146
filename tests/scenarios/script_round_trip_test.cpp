// The whole round trip a new player makes, played by the executable from a script: the reward, the grid,
// level 1 loading, a ride to the finish on the throttle alone, the claim, and back to the grid with
// level 2 open.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/executable.h"

namespace ks::test {
namespace {

TEST_F(Executable, FirstLevelRoundTripFromAScript) {
  const char* script =
      "wait-until scene Menu 10\n"
      "wait-frames 1\n"
      "wait 0.6\n"
      "click mainUiCanvas/1stTimeReward/ClaimButton\n"
      "wait 1.2\n"
      "click mainUiCanvas/MainPanel/PlayButton\n"
      "wait 0.6\n"
      "click mainUiCanvas/LevelsPanel/Page1/Level1\n"
      "expect-int Level 1\n"
      "expect-active mainUiCanvas/LevelLoadingPanel\n"
      "wait-until scene GamePlay 15\n"
      "wait 1.0\n"
      "click GameCanvas/HelpPanel/StartButton\n"
      "axis Vertical 1\n"
      "wait-until active GameCanvas/CompletePanel 60\n"
      "axis Vertical 0\n"
      "expect-int Perform1 5\n"
      "wait 4\n"
      "click GameCanvas/CompletePanel/ClaimButton\n"
      "wait 2.5\n"
      "click GameCanvas/CompletePanel/NextButton\n"
      "wait-until scene Menu 15\n"
      "wait-frames 2\n"
      "expect-int LevelPassed 2\n"
      "expect-active mainUiCanvas/LevelsPanel\n"
      "wait 3.5\n"
      "click mainUiCanvas/LevelsPanel/Page1/Level2\n"
      "expect-int Level 2\n"
      "quit\n";
  EXPECT_EQ(run("--headless --no-ads --data-dir " + data_dir() + " --script -", script), 0) << err_;
}

}  // namespace
}  // namespace ks::test
