// The second (mediation) network in test mode: start-up, loads by unit with their failure codes, ready
// tests, shows with display failures, rewards, and banners with their extra parameter and anchors.
#include "sdk/mediation_network.h"

#include <gtest/gtest.h>

#include "engine/ui/ui_rect.h"
#include "tests/sdk/ads_fixture.h"

namespace ks::test {
namespace {

const std::string kInter(MediationNetwork::kTestInterstitialUnit);
const std::string kRewarded(MediationNetwork::kTestRewardedUnit);
const std::string kBanner(MediationNetwork::kTestBannerUnit);

// Sets the key before initialising and waits for the start to finish. It does not tell whether the
// key is good: a bad one also ends up initialised and fails at the first load. The assertion
// leaves only this helper, not the test that called it.
void start(AdsWorld& w, std::string key = std::string(MediationNetwork::kTestSdkKey)) {
  w.second().set_sdk_key(std::move(key));
  w.second().initialize();
  ASSERT_TRUE(w.step_until([&] { return w.second().is_initialized(); }, 10.0));
}

// Scripted failures are used up by loads that really start. The call before the start and the
// repeated calls take none, so three rounds give NoFill, NetworkTimeout and then an ad.
TEST(MediationNetwork, LoadsByUnitWithScriptedCodesAndOneAdPerUnit) {
  AdsWorld w(R"({"paddock": {"init_latency": 0.2,
                 "formats": {"interstitial": {"latency": 0.3, "failures": ["NoFill", "NetworkTimeout"]}}}})");
  std::vector<std::string> seen;
  auto& ev = w.second().interstitial_events();
  ev.loaded.subscribe(
      nullptr, [&](const std::string& unit, const MediationAdInfo&) { seen.push_back("loaded " + unit); });
  ev.load_failed.subscribe(nullptr, [&](const std::string&, const MediationError& e) {
    seen.push_back("failed " + std::string(e.name()));
  });
  // Answered with NotInitialized without using a scripted entry, as NoFill is still the first
  // failure after the start.
  w.second().load_interstitial(kInter);  // before the start: not initialised
  w.step(0.1);
  start(w);
  for (int i = 0; i < 3; ++i) {
    w.second().load_interstitial(kInter);
    w.second().load_interstitial(kInter);  // a unit already loading is left alone
    // Longer than the 0.3 s latency, so each round's load is over before the next begins.
    w.step(0.5);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"failed NotInitialized", "failed NoFill", "failed NetworkTimeout",
                                            "loaded " + kInter}));
  EXPECT_TRUE(w.second().is_interstitial_ready(kInter));
  EXPECT_FALSE(w.second().is_rewarded_ready(kInter)) << "ready only as the format it was loaded as";
}

// The start completes even with a bad key, and the load then reports InvalidSdkKey through the
// usual failure event.
TEST(MediationNetwork, AnInvalidKeyOrUnitNeverLoads) {
  AdsWorld w(R"({"paddock": {"init_latency": 0.1, "formats": {"interstitial": {"latency": 0.1}}}})");
  std::vector<std::string> codes;
  w.second().interstitial_events().load_failed.subscribe(
      nullptr, [&](const std::string&, const MediationError& e) { codes.emplace_back(e.name()); });
  start(w, "ENTER_MAX_SDK_KEY_HERE");
  w.second().load_interstitial(kInter);
  w.step(0.3);
  EXPECT_EQ(codes, (std::vector<std::string>{"InvalidSdkKey"}));
  EXPECT_TRUE(w.engine().log().has_line("Paddock: the SDK key is not valid; no ad will load."));
}

// Events belong to the format and name the unit, so one set of handlers follows both show calls.
// The reward is due after 3 s, within the 5 s wait, and must be recorded before the close.
TEST(MediationNetwork, AShownAdIsUsedUpAndTheRewardComesBeforeHidden) {
  AdsWorld w(R"({"paddock": {"init_latency": 0.1, "formats": {"rewarded": {"latency": 0.1, "close_after": 1,
                 "duration": 3}}}})");
  start(w);
  std::vector<std::string> seen;
  auto& ev = w.second().rewarded_events();
  ev.displayed.subscribe(nullptr,
                         [&](const std::string&, const MediationAdInfo&) { seen.push_back("displayed"); });
  ev.revenue_paid.subscribe(nullptr, [&](const std::string&, const MediationAdInfo& i) {
    // A payment without a positive amount gets a different text and so fails the comparison at the
    // end.
    seen.push_back(i.revenue > 0 ? "revenue" : "revenue 0");
  });
  ev.reward_received.subscribe(nullptr, [&](const std::string&, const AdReward&, const MediationAdInfo&) {
    seen.push_back("reward");
  });
  ev.hidden.subscribe(nullptr, [&](const std::string&, const MediationAdInfo&) { seen.push_back("hidden"); });
  ev.display_failed.subscribe(nullptr,
                              [&](const std::string&, const MediationError& e, const MediationAdInfo&) {
                                seen.push_back("display_failed " + std::string(e.name()));
                              });
  w.second().load_rewarded(kRewarded);
  w.step(0.3);
  w.second().show_rewarded(kRewarded);
  // The unit stops being ready at the show call, before a frame has run.
  EXPECT_FALSE(w.second().is_rewarded_ready(kRewarded));
  ASSERT_TRUE(w.step_until([&] { return w.sdk().screen().reward_earned; }, 5.0));
  ASSERT_TRUE(w.sdk().close_ad(nullptr));
  w.second().show_rewarded(kRewarded);  // nothing loaded now
  w.step(0.1);
  EXPECT_EQ(seen, (std::vector<std::string>{"displayed", "revenue", "reward", "hidden",
                                            "display_failed FullscreenAdNotReady"}));
}

// The load succeeds and only the show fails. Nothing appears on screen and the unit is no longer
// ready, so another show would need another load.
TEST(MediationNetwork, ScriptedDisplayFailuresUseTheAdUp) {
  AdsWorld w(R"({"paddock": {"init_latency": 0.1, "formats": {"interstitial": {"latency": 0.1,
                 "display_failures": ["DisplayFailed"]}}}})");
  start(w);
  w.second().load_interstitial(kInter);
  w.step(0.3);
  w.second().show_interstitial(kInter);
  w.step(0.1);
  EXPECT_FALSE(w.sdk().screen().full_screen_ad);
  EXPECT_FALSE(w.second().is_interstitial_ready(kInter));
  auto events = w.ad_events();
  EXPECT_EQ(events.back(), "paddock/interstitial/display_failed/DisplayFailed");
}

// A banner starts hidden and keeps the anchor it was last given: it is created at the top, moved
// to the bottom right while hidden, and only then shown.
TEST(MediationNetwork, BannersFollowTheirAnchorsAndTheAdaptiveParameter) {
  AdsWorld w(R"({"paddock": {"init_latency": 0.1, "formats": {"banner": {"latency": 0.1}}}})");
  start(w);
  w.second().create_banner(kBanner, BannerAnchor::TopCenter);
  w.second().set_banner_extra_parameter(kBanner, "adaptive_banner", "true");
  w.step(0.3);
  EXPECT_FALSE(w.second().banner_visible(kBanner)) << "created hidden";
  w.second().update_banner_position(kBanner, BannerAnchor::BottomRight);
  w.second().show_banner(kBanner);
  w.step(0.1);
  EXPECT_TRUE(w.second().banner_visible(kBanner));
  EXPECT_EQ(w.second().banner_anchor(kBanner), BannerAnchor::BottomRight);
  SceneObject* slot = w.engine().find_path("AdsSdk/Banners/Banner0/Ad");
  ASSERT_TRUE(slot);
  // Checks the rectangle on screen, not just the stored anchor. As the banner is full width, the
  // right-hand anchor shows only in `banner_anchor`, while the bottom one shows in the y position.
  const auto r = slot->get_component<UiRect>()->screen_rect();
  EXPECT_FLOAT_EQ(r.size.x, static_cast<float>(w.engine().app().screen_width())) << "adaptive: full width";
  EXPECT_FLOAT_EQ(r.size.y, 60.0f);
  // The position is the top edge, with y growing downwards: on a screen 1080 high, a banner 60
  // high starts at 1020 and ends at the bottom edge.
  EXPECT_FLOAT_EQ(r.position.y, static_cast<float>(w.engine().app().screen_height()) - 60.0f);
  w.second().hide_banner(kBanner);
  w.step(0.1);
  // The path must still resolve after hiding: the banner's object is made inactive, not removed.
  EXPECT_FALSE(w.engine().find_path("AdsSdk/Banners/Banner0")->active_in_hierarchy());
  const auto events = w.ad_events();
  // Revenue is counted once, though the banner stayed visible for several frames.
  EXPECT_EQ(std::count(events.begin(), events.end(), "paddock/banner/revenue"), 1) << "one impression";
}

// One creation call covers both attempts. The first fails within 1 s with nothing loaded yet; the
// second takes place on the banner's own timer and has loaded by 32 s.
TEST(MediationNetwork, AFailedBannerTriesAgainOnItsOwn) {
  AdsWorld w(
      R"({"paddock": {"init_latency": 0.1, "formats": {"banner": {"latency": 0.1, "failures": ["NoFill"]}}}})");
  start(w);
  int loaded = 0, failed = 0;
  w.second().banner_events().loaded.subscribe(nullptr,
                                              [&](const std::string&, const MediationAdInfo&) { ++loaded; });
  w.second().banner_events().load_failed.subscribe(
      nullptr, [&](const std::string&, const MediationError&) { ++failed; });
  w.second().create_banner(kBanner, BannerAnchor::BottomCenter);
  w.step(1.0);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(loaded, 0);
  // Long enough to include the wait before the retry as well as the 0.1 s latency.
  w.step(31.0);
  EXPECT_EQ(loaded, 1);
}

}  // namespace
}  // namespace ks::test
