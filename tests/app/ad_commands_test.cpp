// The automation's ad commands against a running game: closing an ad as a player (after its close
// control appears), watching a rewarded ad to the end, answering the consent form, the application
// state, and a click refused while an ad covers the screen.
#include "app/ad_commands.h"

#include <gtest/gtest.h>

#include "app/automation.h"
#include "engine/ui/button.h"
#include "tests/sdk/ads_fixture.h"

namespace ks::test {
namespace {

// Parses a script and runs it to its end against the world's engine, returning the exit code. A
// script that does not parse fails the test and gives -1 without running. The failure text is
// overwritten on each run, so it is never left over from an earlier one.
int play(AdsWorld& w, const std::string& text, std::string* failure = nullptr) {
  std::vector<std::string> errors;
  auto script = Script::parse(text, &errors);
  EXPECT_TRUE(script) << (errors.empty() ? "" : errors.front());
  if (!script) return -1;
  std::string why;
  const int code = run_script(w.engine(), *script, &why);
  if (failure) *failure = why;
  return code;
}

// Turns the callback-style load into a plain return value by stepping the world until the ad
// arrives. After 10 seconds without one, the test is marked failed and the result is null.
std::shared_ptr<FullScreenAd> loaded(AdsWorld& w, AdFormat format) {
  std::shared_ptr<FullScreenAd> ad;
  auto done = [&](std::shared_ptr<FullScreenAd> a, const AdError*) { ad = std::move(a); };
  if (format == AdFormat::Rewarded)
    w.first().load_rewarded(std::string(FirstNetwork::kTestRewardedUnit), {}, nullptr, done);
  else
    w.first().load_interstitial(std::string(FirstNetwork::kTestInterstitialUnit), {}, nullptr, done);
  EXPECT_TRUE(w.step_until([&] { return ad != nullptr; }, 10.0));
  return ad;
}

// The tests rely on these times. The interstitial's close control appears after 3 s; the rewarded
// ad's appears after 2 s of its 8, so it can be closed well before its end. The region is one
// where the consent form has to be answered.
constexpr const char* kProfile = R"({"consent": {"region": "eea", "latency": 0.2},
    "kerbside": {"formats": {"interstitial": {"latency": 0.2, "close_after": 3},
                             "rewarded": {"latency": 0.2, "close_after": 2, "duration": 8}}}})";

TEST(AdCommands, AdCloseWaitsForTheCloseControlAndAClickBehindTheAdFails) {
  AdsWorld w(kProfile);
  SceneObject& o = w.engine().create_object("Behind");
  bool pressed = false;
  o.add_component<Button>().on_click.add("test", [&] { pressed = true; });
  loaded(w, AdFormat::Interstitial)->show();
  std::string failure;
  // The refused click fails the script but leaves the ad up, so the next script starts with it
  // still covering the button.
  EXPECT_EQ(play(w, "click Behind\n", &failure), kExitFailed);
  EXPECT_NE(failure.find("Behind is covered by the Kerbside Ads interstitial"), std::string::npos) << failure;
  EXPECT_FALSE(pressed);
  const double before = w.engine().time().real_time();
  // The same click now goes through, which shows that ad-close returns only once the screen is
  // free again.
  EXPECT_EQ(play(w, "ad-close\nclick Behind\n", &failure), kExitOk) << failure;
  // The clock was read after the refused click, so a little of the 3 s may already have passed,
  // and the 0.05 allows for it.
  EXPECT_GE(w.engine().time().real_time() - before, 3.0 - 0.05) << "the player waited for the close control";
  EXPECT_TRUE(pressed);
  // With no ad left, the command waits for one to appear, and its argument limits that wait to
  // half a second.
  EXPECT_EQ(play(w, "ad-close 0.5\n", &failure), kExitFailed);
  EXPECT_NE(failure.find("timed out after 0.5 s waiting for a full-screen ad"), std::string::npos) << failure;
}

TEST(AdCommands, AdWatchEarnsTheRewardAndAdCloseOnARewardedAdForfeitsIt) {
  AdsWorld w(kProfile);
  int rewards = 0;
  loaded(w, AdFormat::Rewarded)->show(nullptr, [&](const AdReward&) { ++rewards; });
  std::string failure;
  // The close control comes at 2 s of 8, so closing there ends the ad before its reward is earned.
  EXPECT_EQ(play(w, "ad-close\n", &failure), kExitOk) << failure;
  // Gives a reward delivered late a chance to arrive before the count is checked.
  w.step(0.1);
  EXPECT_EQ(rewards, 0);
  loaded(w, AdFormat::Rewarded)->show(nullptr, [&](const AdReward&) { ++rewards; });
  EXPECT_EQ(play(w, "ad-watch\n", &failure), kExitOk) << failure;
  EXPECT_EQ(rewards, 1);
  EXPECT_FALSE(w.sdk().covers_screen());
  loaded(w, AdFormat::Interstitial)->show();
  // An interstitial can never pay, so ad-watch fails with that reason instead of treating the ad's
  // end as success.
  EXPECT_EQ(play(w, "ad-watch\n", &failure), kExitFailed);
  EXPECT_NE(failure.find("pays no reward"), std::string::npos) << failure;
}

TEST(AdCommands, ConsentAnswersTheFormAndAppStateNotifies) {
  AdsWorld w(kProfile);
  // The form is asked for only when the update has answered, so it is not yet up when the script
  // starts, and the consent command has to wait for it.
  w.consent().update({}, nullptr, [&](const AdError*) {
    w.consent().load_and_show_consent_form_if_required(nullptr, [](const AdError*) {});
  });
  std::vector<AppState> states;
  w.first().on_app_state_changed.subscribe(nullptr, [&](AppState s) { states.push_back(s); });
  std::string failure;
  EXPECT_EQ(play(w, "consent decline\napp-state background\napp-state foreground\n", &failure), kExitOk)
      << failure;
  // Obtained means only that the player has answered. Whether the answer was yes is told by
  // consented, which is false after a decline.
  EXPECT_EQ(w.consent().status(), ConsentStatus::Obtained);
  EXPECT_FALSE(w.consent().consented());
  EXPECT_EQ(states, (std::vector<AppState>{AppState::Background, AppState::Foreground}));
}

// No world is created here: the arguments are checked while parsing, so a bad line is refused
// before any command could run.
TEST(AdCommands, BadArgumentsAreRefusedWhenTheScriptIsRead) {
  const std::pair<const char*, const char*> cases[] = {
      {"consent maybe", "expected accept or decline, got 'maybe'"},
      {"consent", "accept or decline"},
      {"app-state asleep", "expected background or foreground, got 'asleep'"},
      {"ad-close soon", "expected a timeout in seconds"},
      {"ad-watch 5 6", ""},
  };
  for (const auto& [line, expected] : cases) {
    std::vector<std::string> errors;
    EXPECT_FALSE(Script::parse(line, &errors)) << line;
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find(expected), std::string::npos) << errors.front();
  }
  // The timeout is optional, and a caller that does not want the messages may pass null for the
  // error list.
  EXPECT_TRUE(Script::parse("ad-close 12\nad-watch\nconsent accept 5\napp-state foreground\n", nullptr));
}

}  // namespace
}  // namespace ks::test
