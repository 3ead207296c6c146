// Ads flows played by the executable from a script: a first start in a consent region, answered on the
// consent form, and the next start that is not asked again.
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/executable.h"

namespace ks::test {
namespace {

std::string profile() { return quote(std::string(KS_ASSET_DIR) + "/ads/consent-required.json"); }

TEST_F(Executable, AFirstStartInAConsentRegionWaitsForTheAnswer) {
  const auto trace = dir_.path() / "trace.jsonl";
  const char* script =
      "wait 2\n"
      "expect-int Privacy 0\n"
      "consent accept\n"
      "wait-until scene Menu 15\n"
      "wait 1\n"
      "quit\n";
  ASSERT_EQ(run("--headless --data-dir " + data_dir() + " --ads-profile " + profile() + " --trace " +
                    quote(trace.string()) + " --script -",
                script),
            0)
      << err_;
  std::ifstream in(trace);
  std::string line;
  bool form = false, answered = false, updated = false, frozen = false, started = false;
  while (std::getline(in, line)) {
    const auto j = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << line;
    if (j["ev"] == "consent" && j["what"] == "form_shown") form = true;
    if (j["ev"] == "consent" && j["what"] == "answer") answered = true;
    if (j["ev"] == "time_scale" && j.value("value", -1.0) == 0.0) frozen = !answered;
    if (j["ev"] == "log" && j["text"] == "Google Mobile Ads consent updated: Obtained") updated = answered;
    if (j["ev"] == "log" && j["text"] == "Google Mobile Ads initialization complete.") started = updated;
  }
  EXPECT_TRUE(form);
  EXPECT_TRUE(frozen) << "the game stands still behind the form";
  EXPECT_TRUE(updated);
  EXPECT_TRUE(started) << "the network starts once the player has answered";

  // Asked once: the next start goes on without the form.
  ASSERT_EQ(run("--headless --data-dir " + data_dir() + " --ads-profile " + profile() + " --script -",
                "wait-until scene Menu 15\nquit\n"),
            0)
      << err_;
}

}  // namespace
}  // namespace ks::test
