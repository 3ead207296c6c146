// Ads flows played by the executable from a script, with the ads the game ships with: a first start in a
// consent region, answered on the consent form, and the next start that is not asked again; a pause panel
// opened three times at a pause frequency of 2; a double reward closed early or watched to the end.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/executable.h"
#include "tests/support/http_server.h"

namespace ks::test {
namespace {

std::string profile() { return quote(std::string(KS_ASSET_DIR) + "/ads/consent-required.json"); }

// A missing trace gives an empty list. The tests below then fail rather than pass: the list of
// pause counts stays empty, and the total stays at -1.
std::vector<nlohmann::json> read_trace(const std::filesystem::path& file) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line, nullptr, false));
  return out;
}

// A new player's way into level 1: the app-open ad of the start closed, the first reward claimed, the
// level loading's interstitial closed, the help panel's start pressed.
constexpr const char* kIntoLevelOne =
    "wait 7.1\n"
    "ad-close\n"
    "wait-until scene Menu 15\n"
    "wait-frames 1\n"
    "wait 0.6\n"
    "click mainUiCanvas/1stTimeReward/ClaimButton\n"
    "wait 3\n"
    "expect-int Currency 2000\n"
    "click mainUiCanvas/MainPanel/PlayButton\n"
    "wait 0.6\n"
    "click mainUiCanvas/LevelsPanel/Page1/Level1\n"
    "ad-close\n"
    "wait-until scene GamePlay 15\n"
    "wait 1.0\n"
    "click GameCanvas/HelpPanel/StartButton\n";

// Both starts share data_dir(), which is how the first answer reaches the second start. The second
// script has no consent line, so reaching Menu within its limit is itself the proof that the form
// did not hold it up.
TEST_F(Executable, AFirstStartInAConsentRegionWaitsForTheAnswer) {
  const auto trace = dir_.path() / "trace.jsonl";
  // Privacy is read after two seconds and before the answer, so it must still be 0 while the start
  // is held.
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
  // The flags check order as well as presence. updated takes the value of answered, and started
  // takes the value of updated, so a network that starts before the consent update leaves started
  // false even though its log line is there.
  bool form = false, answered = false, updated = false, frozen = false, started = false;
  while (std::getline(in, line)) {
    const auto j = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << line;
    // The parsed line is const, and reading a missing key with [] on a const value is not allowed.
    // Each condition therefore tests ev first and lets && stop before the keys that belong to that
    // event alone.
    if (j["ev"] == "consent" && j["what"] == "form_shown") form = true;
    if (j["ev"] == "consent" && j["what"] == "answer") answered = true;
    // The last stop of the clock decides: one before the answer gives true, a later one after it
    // gives false again. The default of -1.0 keeps a line without a value from passing as a stop.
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

// The second opening shows nothing: the resume button is pressed while no ad covers it.
TEST_F(Executable, APausePanelOpenedThreeTimesAtFrequencyTwoShowsTheFirstAndThirdAd) {
  // The server pins the pause frequency at 2, so the result does not hang on the shipped document.
  HttpServer server;
  server.on("/kickstand-ads/raw/GameTunner.json", Reply{.body = R"({"pauseAdFrequency": 2})"});
  const auto trace = dir_.path() / "trace.jsonl";
  // The first and third openings need ad-close before the resume button; the second goes straight
  // to it. The closing expect-int checks the stored counter from inside the run, apart from the
  // trace.
  const std::string script = std::string(kIntoLevelOne) +
                             "wait 4\n"
                             "click GameCanvas/PlayPanel/PauseButton\n"
                             "ad-close\n"
                             "wait 0.6\n"
                             "click GameCanvas/PausePanel/ResumeButton\n"
                             "wait 5\n"
                             "click GameCanvas/PlayPanel/PauseButton\n"
                             "wait 0.6\n"
                             "click GameCanvas/PausePanel/ResumeButton\n"
                             "wait 5\n"
                             "click GameCanvas/PlayPanel/PauseButton\n"
                             "ad-close\n"
                             "wait 0.6\n"
                             "click GameCanvas/PausePanel/ResumeButton\n"
                             "expect-int Pause 4\n"
                             "quit\n";
  ASSERT_EQ(run("--headless --data-dir " + data_dir() + " --config-url " + quote(server.base()) +
                    " --trace " + quote(trace.string()) + " --script -",
                script),
            0)
      << err_;
  // Each show is filed under the latest Pause value stored before it, so the counter must be
  // written ahead of the ad. in_level leaves out the shows of the start and of the level loading,
  // and pause > 0 those before the counter was first stored. The result is 2 and 4, both multiples
  // of the frequency.
  std::vector<int> pause_counts_at_shows;
  int pause = 0;
  bool in_level = false;
  for (const auto& line : read_trace(trace)) {
    if (line.value("ev", "") == "scene") in_level = line.value("name", "") == "GamePlay";
    if (line.value("ev", "") == "store" && line.value("key", "") == "Pause") pause = line.value("value", 0);
    if (in_level && line.value("ev", "") == "ad" && line.value("what", "") == "show" && pause > 0)
      pause_counts_at_shows.push_back(pause);
  }
  EXPECT_EQ(pause_counts_at_shows, (std::vector<int>{2, 4})) << "the first and the third opening";
}

TEST_F(Executable, ADoubleClosedEarlyPaysThePlainRewardAndWatchedPaysDouble) {
  for (const bool watched : {false, true}) {
    SCOPED_TRACE(watched ? "watched to the end" : "closed early");
    // Each pass gets its own data directory. With a shared one the second pass would begin with
    // the first one's coins and its reward already claimed, and kIntoLevelOne expects a new player
    // with 2000.
    const auto data = dir_.path() / (watched ? "watched" : "closed");
    const auto trace = dir_.path() / (watched ? "watched.jsonl" : "closed.jsonl");
    // Total is dumped before DoubleButton is pressed, so the trace holds the plain sum in both
    // passes. The passes differ in one line, ad-watch or ad-close, and ClaimButton is pressed
    // after either.
    const std::string script = std::string(kIntoLevelOne) +
                               "axis Vertical 1\n"
                               "wait-until active GameCanvas/CompletePanel 60\n"
                               "axis Vertical 0\n"
                               "wait 1\n"
                               "ad-close\n"  // the complete placement's interstitial
                               "wait 5\n"
                               "dump GameCanvas/CompletePanel/Total\n"
                               "click GameCanvas/CompletePanel/DoubleButton\n" +
                               (watched ? "ad-watch\n" : "ad-close\n") +
                               "wait 3\n"
                               "click GameCanvas/CompletePanel/ClaimButton\n"
                               "wait 3\n"
                               "quit\n";
    ASSERT_EQ(run("--headless --data-dir " + quote(data.string()) + " --trace " + quote(trace.string()) +
                      " --script -",
                  script),
              0)
        << err_;
    // balance is overwritten at each store of Currency, so after the loop it holds the last one,
    // the claim's, and not the 2000 of the first reward. The -1 stands for a value that was not
    // found.
    int total = -1, balance = -1;
    for (const auto& line : read_trace(trace)) {
      if (line.value("ev", "") == "dump")
        for (const auto& c : line["tree"]["components"])
          if (c.value("type", "") == "Text") total = std::stoi(c.value("text", "-1"));
      if (line.value("ev", "") == "store" && line.value("key", "") == "Currency")
        balance = line.value("value", -1);
    }
    // A total of 0 would make the plain and the doubled reward equal, and the check below would
    // prove nothing.
    ASSERT_GT(total, 0);
    // With a Total of 500, for example, closing early must leave 2500 and watching to the end
    // 3000.
    EXPECT_EQ(balance, 2000 + (watched ? 2 * total : total));
  }
}

}  // namespace
}  // namespace ks::test
