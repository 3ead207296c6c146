// The first start and the reward claim, played by the executable from a script, as CI and testers run it.
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/executable.h"

namespace ks::test {
namespace {

// Two starts on one data directory: the first claims and quits, the second shows that the claim
// was kept.
TEST_F(Executable, ClaimingTheFirstRewardFromAScript) {
  const auto trace = dir_.path() / "trace.jsonl";
  // The stored Currency is checked right after the click, the text on the bar only after 2.2
  // seconds. The script has no quit line, so the quit event looked for below must come from the
  // second escape, pressed while QuitPanel is open.
  const char* script =
      "wait-until scene Menu 10\n"
      "wait-frames 1\n"
      "expect-active mainUiCanvas/1stTimeReward\n"
      "expect-inactive mainUiCanvas/MainPanel\n"
      "wait 0.6\n"
      "click mainUiCanvas/1stTimeReward/ClaimButton\n"
      "expect-int Currency 2000\n"
      "expect-int 1stReward 1\n"
      "expect-int LevelPassed 1\n"
      "wait 2.2\n"
      "expect-text mainUiCanvas/UpperBar/CurrencyText 2000\n"
      "expect-active mainUiCanvas/MainPanel\n"
      "key escape tap\n"
      "wait-frames 2\n"
      "expect-active mainUiCanvas/QuitPanel\n"
      "key escape tap\n"
      "wait-frames 2\n";
  EXPECT_EQ(run("--headless --no-ads --data-dir " + data_dir() + " --trace " + quote(trace.string()) +
                    " --script -",
                script),
            0)
      << err_;

  std::ifstream in(trace);
  std::string line;
  // Starting at -1 makes a missing event fail: a menu that did not load is far from 7.25, and a
  // claim that was not stored is not later than the menu.
  double menu_at = -1, claimed_at = -1;
  bool quit = false;
  while (std::getline(in, line)) {
    const auto j = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << line;
    if (j["ev"] == "scene" && j["index"] == 1) menu_at = j["gt"];
    if (j["ev"] == "store" && j["key"] == "Currency" && j["value"] == 2000) claimed_at = j["t"];
    // Gathered with |= so that lines after the quit event cannot clear it.
    quit |= j["ev"] == "quit";
  }
  // The window runs from 7.15 to 7.35, so a start-up that becomes quicker fails here just as a
  // slower one does.
  EXPECT_NEAR(menu_at, 7.25, 0.1);
  EXPECT_GT(claimed_at, menu_at);
  EXPECT_TRUE(quit) << "two back presses quit the game";

  // A later start opens on the main menu with the balance kept.
  EXPECT_EQ(run("--headless --no-ads --data-dir " + data_dir() + " --script -",
                "wait-until scene Menu 10\nwait-frames 2\nexpect-active mainUiCanvas/MainPanel\n"
                "expect-text mainUiCanvas/UpperBar/CurrencyText 2000\nquit\n"),
            0)
      << err_;
}

}  // namespace
}  // namespace ks::test
