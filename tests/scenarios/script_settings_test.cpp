// The settings corner played by the executable from a script: the rating prompt's store page and
// feedback mail and the share are traced as the addresses and texts handed to the desktop.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/executable.h"

namespace ks::test {
namespace {

// One visit takes both ways out of the rating prompt: five stars and RateButton open the store
// page, two stars and FeedbackButton open a mail. The share comes before them and is traced as its
// own kind of event.
TEST_F(Executable, RatingAndSharingFromTheSettingsAreTraced) {
  const auto trace = dir_.path() / "trace.jsonl";
  // Setting 1stReward before Menu loads makes it open on the main panel, where SettingsButton is;
  // a new player would meet the reward panel instead.
  const char* script =
      "set-int 1stReward 1\n"
      "wait-until scene Menu 10\n"
      "wait-frames 1\n"
      "expect-float SVolume 0.5\n"
      "wait 0.6\n"
      "click mainUiCanvas/MainPanel/SettingsButton\n"
      "wait 1\n"
      "click mainUiCanvas/SettingsPanel/ShareButton\n"
      "expect-text mainUiCanvas/SettingsPanel/ShareMessage Link copied to the clipboard\n"
      "click mainUiCanvas/SettingsPanel/RateButton\n"
      "wait 1\n"
      "click mainUiCanvas/RatePanel/FiveStars\n"
      "click mainUiCanvas/RatePanel/RateButton\n"
      "wait 1.5\n"
      "click mainUiCanvas/SettingsPanel/RateButton\n"
      "wait 1\n"
      "click mainUiCanvas/RatePanel/TwoStars\n"
      "click mainUiCanvas/RatePanel/FeedbackButton\n"
      "wait-frames 2\n"
      "quit\n";
  ASSERT_EQ(run("--headless --no-ads --offline --data-dir " + data_dir() + " --trace " +
                    quote(trace.string()) + " --script -",
                script),
            0)
      << err_;

  std::ifstream in(trace);
  std::string line;
  std::vector<std::string> urls, shares;
  while (std::getline(in, line)) {
    const auto j = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << line;
    if (j["ev"] == "open_url") urls.push_back(j["url"]);
    // The explicit get is needed because the two parts are joined with +, where a JSON value does
    // not turn into a string by itself. The bar keeps subject and text apart in the comparison.
    if (j["ev"] == "share")
      shares.push_back(j["subject"].get<std::string>() + "|" + j["text"].get<std::string>());
  }
  // The whole list is compared, so a second share event would fail as well as a wrong text.
  EXPECT_EQ(shares, (std::vector<std::string>{
                        "Kickstand|https://store.kickstand.games/store/apps/details?id=com.kickstand.game"}));
  // Order matters: the store page first, then the mail. The last two literals have no comma
  // between them and form one address. Percent-decoded, its body reads "Rating: 2 of 5 stars",
  // then "Version: 0.1.0" on the next line, then an empty line for the player's words.
  EXPECT_EQ(
      urls,
      (std::vector<std::string>{
          "https://store.kickstand.games/store/apps/details?id=com.kickstand.game",
          "mailto:support@kickstand.games?subject=Kickstand%20feedback&body=Rating%3A%202%20of%205%20stars"
          "%0AVersion%3A%200.1.0%0A%0A"}));
}

}  // namespace
}  // namespace ks::test
