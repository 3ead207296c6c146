// The ad flags of the `kickstand` binary: a profile by file or by name, a bad one refused before the game
// starts, --no-ads, and the ad commands in --help.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/executable.h"

namespace ks::test {
namespace {

TEST_F(Executable, AdsProfilesByFileOrNameAndBadOnesRefused) {
  EXPECT_EQ(run("--help"), 0);
  for (const char* word : {"--ads-profile", "--no-ads", "ad-close", "ad-watch", "consent accept|decline",
                           "app-state background|foreground"})
    EXPECT_NE(out_.find(word), std::string::npos) << word;

  const std::string quit = "wait 0.5\nquit\n";
  EXPECT_EQ(run("--headless --no-ads --ads-profile flaky --data-dir " + data_dir() + " --script -", quit), 0)
      << err_;
  EXPECT_EQ(run("--headless --ads-profile nosuch --data-dir " + data_dir() + " --script -", quit), 2);
  EXPECT_NE(err_.find("--ads-profile"), std::string::npos) << err_;

  const auto bad = dir_.path() / "bad.json";
  std::ofstream(bad) << R"({"kerbside": {"formats": {"interstitial": {"failures": ["Nope"]}}}})";
  EXPECT_EQ(
      run("--headless --ads-profile " + quote(bad.string()) + " --data-dir " + data_dir() + " --script -",
          quit),
      2);
  EXPECT_NE(err_.find("Nope"), std::string::npos) << err_;
}

}  // namespace
}  // namespace ks::test
