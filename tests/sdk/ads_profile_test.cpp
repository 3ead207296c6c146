// Ad profiles: the shipped ones read, bad ones are refused with a message that says where, and the same
// profile and seed give the same run.
#include "sdk/ads_profile.h"

#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/sdk/ads_fixture.h"

namespace ks::test {
namespace {

TEST(AdsProfile, TheShippedProfilesRead) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(KS_ASSET_DIR) / "ads")) {
    std::string error;
    const auto p = AdsProfile::load(entry.path(), &error);
    EXPECT_TRUE(p) << error;
    if (p) {
      // A profile's name has to match its file name without the extension, so
      // consent-required.json must load as "consent-required".
      EXPECT_EQ(p->name, entry.path().stem().string());
    }
    ++n;
  }
  // Without this floor, an empty directory would skip the loop and the test would pass having read
  // nothing.
  EXPECT_GE(n, 5);
  const auto required =
      AdsProfile::load(std::filesystem::path(KS_ASSET_DIR) / "ads" / "consent-required.json", nullptr);
  ASSERT_TRUE(required);
  EXPECT_TRUE(required->consent.consent_region);
}

TEST(AdsProfile, BadProfilesSayWhatIsWrong) {
  // Each case pairs a profile text with a fragment its error message must contain. The fragment
  // names the offending member or value where there is one, so a general refusal is not enough.
  const std::pair<const char*, const char*> cases[] = {
      {"[1]", "profile must be an object"},
      {R"({"kerbside": {"formats": {"interstitial": {"fil": 1}}}})", "unknown member \"fil\""},
      {R"({"kerbside": {"formats": {"interstitial": {"failures": ["NoFil"]}}}})", "NoFil"},
      {R"({"paddock": {"formats": {"interstitial": {"failures": ["InvalidRequest"]}}}})", "InvalidRequest"},
      {R"({"kerbside": {"formats": {"banner": {"latency": [2, 1]}}}})", "latency"},
      {R"({"kerbside": {"formats": {"video": {}}}})", "unknown format \"video\""},
      {R"({"consent": {"region": "mars"}})", "region"},
      {R"({"kerbside": {"formats": {"interstitial": {"fill": 1.5}}}})", "fill"},
      {"{", "not valid JSON"},
  };
  for (const auto& [text, expected] : cases) {
    std::string error;
    EXPECT_FALSE(AdsProfile::parse(text, &error)) << text;
    EXPECT_NE(error.find(expected), std::string::npos) << text << " -> " << error;
  }
}

// A run of loads and shows against a half-filling profile, as "network/format/what/code@seconds".
std::vector<std::string> run(std::uint64_t seed) {
  // The profile's own seed stays at 3 in every run. Only the engine seed passed in varies, so a
  // difference between two runs comes from that.
  AdsWorld w(R"({"seed": 3, "kerbside": {"formats": {"interstitial": {"fill": 0.5, "latency": [0.2, 1.5]}}},
                 "paddock": {"init_latency": 0.1, "formats": {"interstitial": {"fill": 0.5, "latency": [0.2, 1.5]}}}})",
             seed);
  w.second().set_sdk_key(std::string(MediationNetwork::kTestSdkKey));
  w.second().initialize();
  // This is 12 frames, longer than the 0.1 second init latency, so the second network has started
  // before its first load.
  w.step(0.2);
  const std::string unit(MediationNetwork::kTestInterstitialUnit);
  // A failed load asks again from inside its own callback, so the second network keeps trying
  // until a load fills. After that nothing asks again.
  w.second().interstitial_events().load_failed.subscribe(
      nullptr, [&](const std::string& u, const MediationError&) { w.second().load_interstitial(u); });
  w.second().load_interstitial(unit);
  // The rounds are 0.7 seconds apart while a load may take up to 1.5, so loads of the first
  // network can overlap and finish out of order.
  for (int i = 0; i < 12; ++i) {
    w.first().load_interstitial(std::string(FirstNetwork::kTestInterstitialUnit), {}, nullptr,
                                [](std::shared_ptr<FullScreenAd>, const AdError*) {});
    w.step(0.7);
  }
  // The wait outlasts the longest latency of 1.5 seconds, so the last load of the first network
  // has its result in the trace.
  w.step(3.0);
  std::vector<std::string> out;
  for (const auto& e : w.events)
    if (e["ev"] == "ad")
      out.push_back(fmt::format("{}/{}/{}/{}@{:.3f}", e["network"].get<std::string>(),
                                e["format"].get<std::string>(), e["what"].get<std::string>(),
                                e["code"].is_null() ? "" : e["code"].get<std::string>(),
                                e["t"].get<double>()));
  // The list keeps the order of the trace, and each entry carries its time to the millisecond, so
  // comparing two lists checks order and timing as well as outcomes.
  return out;
}

TEST(AdsProfile, TheSameProfileAndSeedGiveTheSameRun) {
  const auto a = run(11), b = run(11), c = run(12);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // The count keeps the equality above from being met by two empty or nearly empty traces.
  EXPECT_GT(a.size(), 20u);
}

TEST(AdsProfile, NoAdsNeverFills) {
  AdsWorld w("{}", 0, /*no_ads=*/true);
  int filled = 0, failed = 0;
  for (int i = 0; i < 5; ++i)
    w.first().load_interstitial(std::string(FirstNetwork::kTestInterstitialUnit), {}, nullptr,
                                [&](std::shared_ptr<FullScreenAd> ad, const AdError* e) {
                                  filled += ad != nullptr;
                                  // Only an error named NoFill is counted, so a load failing for
                                  // another reason would leave the total below 5.
                                  failed += e && e->name == "NoFill";
                                });
  w.step(3.0);
  EXPECT_EQ(filled, 0);
  EXPECT_EQ(failed, 5);
}

}  // namespace
}  // namespace ks::test
