// The first ad network in test mode: start-up, loads after their latency, scripted failures, shows,
// rewards only when watched to the end, expiry and the application state.
#include "sdk/first_network.h"

#include <gtest/gtest.h>

#include "engine/runtime/runtime.h"
#include "tests/sdk/ads_fixture.h"

namespace ks::test {
namespace {

using Ads = std::shared_ptr<FullScreenAd>;

// An empty component that serves as the owner of a load callback, so that destroying its object
// ends the owner's life.
struct Dummy : Component {
  KS_COMPONENT(Dummy)
};

// Loads one full-screen ad of `format` and runs frames until it answers.
struct Loaded {
  Ads ad;
  std::optional<AdError> error;
  bool answered = false;
  // Set when the callback brought neither an ad nor an error, which is what the scripted failure
  // "null" produces.
  bool null_answer = false;
};
// Passes the same callback to the load call of the chosen format, then steps the world until it
// has run. The default unit is the interstitial one, so callers loading another format pass a unit
// of their own.
Loaded load(AdsWorld& w, AdFormat format,
            std::string unit = std::string(FirstNetwork::kTestInterstitialUnit)) {
  Loaded out;
  auto done = [&out](Ads ad, const AdError* e) {
    out.answered = true;
    out.ad = std::move(ad);
    if (e) out.error = *e;
    // Tests `out.ad` because the parameter `ad` has already been moved from.
    out.null_answer = !out.ad && !e;
  };
  switch (format) {
    case AdFormat::Rewarded:
      w.first().load_rewarded(unit, {}, nullptr, done);
      break;
    case AdFormat::RewardedInterstitial:
      w.first().load_rewarded_interstitial(unit, {}, nullptr, done);
      break;
    case AdFormat::AppOpen:
      w.first().load_app_open(unit, ScreenOrientation::Landscape, {}, nullptr, done);
      break;
    default:
      w.first().load_interstitial(unit, {}, nullptr, done);
      break;
  }
  // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value. After a timeout the caller gets `answered` false and no ad.
  EXPECT_TRUE(w.step_until([&] { return out.answered; }, 30.0));
  return out;
}

// Two calls share one start of 0.5 s: after 0.4 s nothing is ready, after 0.6 s both callbacks
// have run, so `calls` is 2.
TEST(FirstNetwork, StartsOnceAndReportsItsAdapters) {
  AdsWorld w(R"({"kerbside": {"init_latency": 0.5,
                 "adapters": [{"name": "A", "state": "Ready"}, {"name": "B", "state": "NotReady"}]}})");
  int calls = 0;
  std::map<std::string, AdapterState> seen;
  auto done = [&](const InitializationStatus* s) {
    ++calls;
    // A fatal failure leaves only this lambda, but that is enough to keep a null status from being
    // dereferenced below.
    ASSERT_NE(s, nullptr);
    for (const auto& [name, st] : s->adapters) seen[name] = st.state;
  };
  w.first().initialize(nullptr, done);
  w.first().initialize(nullptr, done);  // while it runs: answered with the same result, started once
  EXPECT_EQ(calls, 0) << "never answered from inside the call";
  w.step(0.4);
  EXPECT_FALSE(w.first().initialized());
  w.step(0.2);
  EXPECT_TRUE(w.first().initialized());
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(seen,
            (std::map<std::string, AdapterState>{{"A", AdapterState::Ready}, {"B", AdapterState::NotReady}}));
}

// With `init_failures` at 1, the first start answers null and the second brings a status, recorded
// as false and then true.
TEST(FirstNetwork, AFailedStartCanBeTriedAgain) {
  AdsWorld w(R"({"kerbside": {"init_latency": 0.1, "init_failures": 1}})");
  std::vector<bool> results;
  w.first().initialize(nullptr, [&](const InitializationStatus* s) { results.push_back(s != nullptr); });
  // The first start has to end before the next call; a call made while it runs would share its
  // result instead of trying again.
  w.step(0.5);
  w.first().initialize(nullptr, [&](const InitializationStatus* s) { results.push_back(s != nullptr); });
  w.step(0.5);
  EXPECT_EQ(results, (std::vector<bool>{false, true}));
}

// Each load takes the next entry of `failures`. The first two give errors, the third a null answer
// and "ok" an ad; the fifth load finds the list used up and is decided by `fill`, where 1 gives an
// ad.
TEST(FirstNetwork, ScriptedFailuresComeFirstInOrderThenFill) {
  AdsWorld w(R"({"kerbside": {"formats": {"interstitial": {"latency": 0.5, "fill": 1,
                 "failures": ["NoFill", "NetworkError", "null", "ok"]}}}})");
  EXPECT_EQ(load(w, AdFormat::Interstitial).error->name, "NoFill");
  EXPECT_EQ(load(w, AdFormat::Interstitial).error->name, "NetworkError");
  // Neither an ad nor an error exists here, so `error` must not be dereferenced as in the two
  // loads before.
  EXPECT_TRUE(load(w, AdFormat::Interstitial).null_answer);
  EXPECT_TRUE(load(w, AdFormat::Interstitial).ad);
  EXPECT_TRUE(load(w, AdFormat::Interstitial).ad);
  // Every load leaves a pair of events, the request and its outcome, and a null answer is recorded
  // as failed/null.
  EXPECT_EQ(w.ad_events(), (std::vector<std::string>{
                               "kerbside/interstitial/load", "kerbside/interstitial/failed/NoFill",
                               "kerbside/interstitial/load", "kerbside/interstitial/failed/NetworkError",
                               "kerbside/interstitial/load", "kerbside/interstitial/failed/null",
                               "kerbside/interstitial/load", "kerbside/interstitial/loaded",
                               "kerbside/interstitial/load", "kerbside/interstitial/loaded"}));
}

// Brackets the latency of 2.0 s: no answer at 1.9 s, an answer by 2.1 s.
TEST(FirstNetwork, ALoadTakesItsLatency) {
  AdsWorld w(R"({"kerbside": {"formats": {"interstitial": {"latency": 2.0}}}})");
  bool answered = false;
  w.first().load_interstitial(std::string(FirstNetwork::kTestInterstitialUnit), {}, nullptr,
                              [&](Ads, const AdError*) { answered = true; });
  w.step(1.9);
  EXPECT_FALSE(answered);
  w.step(0.2);
  EXPECT_TRUE(answered);
}

// The refusal arrives through the load callback like other failures. The same check accepts the
// app id as well as an ad unit, and the last string shows that a familiar beginning is not enough.
TEST(FirstNetwork, AMalformedUnitIsAnInvalidRequest) {
  AdsWorld w;
  EXPECT_EQ(load(w, AdFormat::Interstitial, "ENTER_UNIT_HERE").error->name, "InvalidRequest");
  EXPECT_TRUE(FirstNetwork::well_formed_unit(FirstNetwork::kTestAppId));
  EXPECT_TRUE(FirstNetwork::well_formed_unit(FirstNetwork::kTestRewardedUnit));
  EXPECT_FALSE(FirstNetwork::well_formed_unit("kerb-pub-7000100020003000/10000000"));
}

// With `close_after` at 3, closing is refused 0.1 s into the show and allowed at 3.1 s. The ad
// object outlives its one show and reports an error when shown again.
TEST(FirstNetwork, AnInterstitialCoversTheScreenUntilThePlayerClosesIt) {
  AdsWorld w(R"({"kerbside": {"formats": {"interstitial": {"latency": 0.2, "close_after": 3}}}})");
  Ads ad = load(w, AdFormat::Interstitial).ad;
  ASSERT_TRUE(ad && ad->can_show());
  std::vector<std::string> seen;
  ad->on_opened.subscribe(nullptr, [&] { seen.push_back("opened"); });
  ad->on_impression.subscribe(nullptr, [&] { seen.push_back("impression"); });
  ad->on_paid.subscribe(nullptr,
                        [&](const AdValue& v) { seen.push_back("paid " + std::to_string(v.value_micros)); });
  ad->on_closed.subscribe(nullptr, [&] { seen.push_back("closed"); });
  ad->show();
  // The ad counts as used from the call itself, before a frame has run.
  EXPECT_FALSE(ad->can_show()) << "an ad is shown once";
  w.step(0.1);
  ASSERT_TRUE(w.sdk().screen().full_screen_ad);
  EXPECT_EQ(*w.sdk().screen().full_screen_ad, "Kerbside Ads interstitial");
  EXPECT_TRUE(w.sdk().covers_screen());
  EXPECT_TRUE(w.engine().find_path("AdsSdk/FullScreenAd")->active_in_hierarchy());
  EXPECT_FALSE(w.engine().find_path("AdsSdk/FullScreenAd/Close")->active_in_hierarchy());
  std::string why;
  EXPECT_FALSE(w.sdk().close_ad(&why));
  EXPECT_NE(why.find("close control appears in"), std::string::npos) << why;
  w.step(3.0);
  EXPECT_TRUE(w.engine().find_path("AdsSdk/FullScreenAd/Close")->active_in_hierarchy());
  EXPECT_TRUE(w.sdk().close_ad(&why)) << why;
  EXPECT_FALSE(w.sdk().covers_screen());
  EXPECT_EQ(seen, (std::vector<std::string>{"opened", "impression", "paid 2500", "closed"}));
  // The failure is delivered in a later frame, which is why a handler subscribed after this call
  // still receives it.
  ad->show();  // used up
  std::optional<AdError> failed;
  ad->on_failed_to_show.subscribe(nullptr, [&](const AdError& e) { failed = e; });
  w.step(0.1);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->name, "AdAlreadyUsed");
}

// Follows three taps with `close_after` at 2: one at about 0.1 s that neither closes the ad nor
// reaches the game, one past 2 s that closes it, and one afterwards that the game gets.
TEST(FirstNetwork, TheBackKeyBelongsToTheAdAndClosesItOnceItMay) {
  AdsWorld w(R"({"kerbside": {"formats": {"interstitial": {"latency": 0.2, "close_after": 2}}}})");
  Ads ad = load(w, AdFormat::Interstitial).ad;
  ad->show();
  w.step(0.1);
  // Feeds down and up and runs just one frame, so `back_pressed()` afterwards tells what the game
  // sees in the frame of that tap.
  auto tap_back = [&] {
    w.engine().input().feed_key(Key::Escape, true);
    w.engine().input().feed_key(Key::Escape, false);
    w.engine().frame();
  };
  tap_back();
  EXPECT_FALSE(w.engine().input().back_pressed()) << "the game behind the ad gets no back key";
  EXPECT_TRUE(w.sdk().screen().full_screen_ad) << "too early to close";
  w.step(2.0);
  tap_back();
  EXPECT_FALSE(w.sdk().screen().full_screen_ad);
  EXPECT_FALSE(w.engine().input().back_pressed()) << "the press that closed the ad stays with it";
  // Lets frames pass after the closing press, so that the next tap is a new one and not part of
  // it.
  w.step(0.1);
  tap_back();
  EXPECT_TRUE(w.engine().input().back_pressed()) << "the game has its keys back";
}

// The ad may be closed after 2 s but pays only after 6 s. Closing it at 3 s leaves about 3 s on
// `reward_in` and pays nothing; the second ad is left running until it pays.
TEST(FirstNetwork, ARewardedAdPaysOnlyWhenWatchedToTheEnd) {
  AdsWorld w(R"({"kerbside": {"formats": {"rewarded": {"latency": 0.2, "close_after": 2, "duration": 6}}}})");
  int early = 0, watched = 0;
  Ads first = load(w, AdFormat::Rewarded, std::string(FirstNetwork::kTestRewardedUnit)).ad;
  first->show(nullptr, [&](const AdReward&) { ++early; });
  w.step(3.0);
  EXPECT_GT(w.sdk().screen().reward_in, 2.5);
  ASSERT_TRUE(w.sdk().close_ad(nullptr));  // closed early: nothing paid
  // Gives a late reward time to turn up before its absence is checked.
  w.step(1.0);
  EXPECT_EQ(early, 0);

  Ads second = load(w, AdFormat::Rewarded, std::string(FirstNetwork::kTestRewardedUnit)).ad;
  bool closed_after_reward = false;
  // Captures the order: it is true only if the reward callback had already run once when the ad
  // closed.
  second->on_closed.subscribe(nullptr, [&] { closed_after_reward = watched == 1; });
  second->show(nullptr, [&](const AdReward& r) {
    ++watched;
    EXPECT_GT(r.amount, 0.0);
  });
  ASSERT_TRUE(w.step_until([&] { return w.sdk().screen().reward_earned; }, 10.0));
  EXPECT_EQ(watched, 1);
  ASSERT_TRUE(w.sdk().close_ad(nullptr));
  EXPECT_TRUE(closed_after_reward) << "the reward comes before the close";
  auto events = w.ad_events();
  // Two ads were shown, yet one reward is recorded, since the first was closed early.
  EXPECT_EQ(std::count(events.begin(), events.end(), "kerbside/rewarded/reward"), 1);
}

// The expiry of 14400 s is four hours. Skipping 14390 s leaves the ad showable, and 20 s more
// takes its age to about 14410 s, past the limit.
TEST(FirstNetwork, AnAdExpiresAndTheClockCanBeSkipped) {
  AdsWorld w(R"({"kerbside": {"formats": {"app_open": {"latency": 0.2, "expiry": 14400}}}})");
  Ads ad = load(w, AdFormat::AppOpen, std::string(FirstNetwork::kTestAppOpenUnit)).ad;
  const double loaded = ad->loaded_at();
  // The load time is on the same clock as `now()`, so the two can be compared to find an ad's age.
  EXPECT_NEAR(w.first().now(), loaded, 0.1);
  w.sdk().skip_time(4 * 3600.0 - 10.0);
  EXPECT_TRUE(ad->can_show());
  w.sdk().skip_time(20.0);
  EXPECT_FALSE(ad->can_show());
  std::optional<AdError> failed;
  ad->on_failed_to_show.subscribe(nullptr, [&](const AdError& e) { failed = e; });
  ad->show();
  w.step(0.1);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->name, "AdExpired");
}

TEST(FirstNetwork, TheApplicationStateIsNotifiedAndBlocksShows) {
  AdsWorld w(R"({"kerbside": {"formats": {"interstitial": {"latency": 0.2}}}})");
  std::vector<AppState> states;
  w.first().on_app_state_changed.subscribe(nullptr, [&](AppState s) { states.push_back(s); });
  // Loaded while the application is in front, so that the state alone can stop the show.
  Ads ad = load(w, AdFormat::Interstitial).ad;
  w.sdk().set_app_state(AppState::Background);
  w.engine().app().notify_focus(false);  // no change: no second notification
  std::optional<AdError> failed;
  ad->on_failed_to_show.subscribe(nullptr, [&](const AdError& e) { failed = e; });
  ad->show();
  w.step(0.1);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->name, "AppNotForeground");
  w.engine().app().notify_focus(true);  // the window's focus is the same notification
  EXPECT_EQ(states, (std::vector<AppState>{AppState::Background, AppState::Foreground}));
}

// The holder goes before the 0.5 s latency is over, and the step of 1.0 s runs well past the
// moment the answer was due.
TEST(FirstNetwork, CallbacksOfADestroyedOwnerAreDropped) {
  AdsWorld w(R"({"kerbside": {"formats": {"interstitial": {"latency": 0.5}}}})");
  SceneObject& holder = w.engine().create_object("Holder");
  Dummy& owner = holder.add_component<Dummy>();
  bool called = false;
  w.first().load_interstitial(std::string(FirstNetwork::kTestInterstitialUnit), {}, &owner,
                              [&](Ads, const AdError*) { called = true; });
  w.engine().destroy(holder);
  w.step(1.0);
  EXPECT_FALSE(called);
}

TEST(FirstNetwork, UnitsAreRedactedFromTheLog) {
  AdsWorld w;
  const std::string unit = "kerb-pub-1234567812345678/9999999999";
  w.first().load_interstitial(unit, {}, nullptr, [](Ads, const AdError*) {});
  // The test writes this line itself, so redaction is shown to cover text that does not come from
  // the network.
  w.engine().log().info("Requesting with " + unit);
  EXPECT_TRUE(w.engine().log().has_line("Requesting with [redacted]"));
}

}  // namespace
}  // namespace ks::test
