// What a player sees of the ad SDKs, by pixels, drawn off screen: a full-screen ad over the game with its
// close control, banners of both networks at their places and sizes (converted with the display's
// density), the second network's background strip, and the consent form. KS_AD_SHOTS=DIR also writes the
// pictures there as PNGs, for a person to look at.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/runtime/runtime.h"
#include "scenes/game.h"
#include "sdk/ads_sdk.h"
#include "sdk/consent.h"
#include "sdk/first_network.h"
#include "sdk/mediation_network.h"
#include "src/gameplay/save_keys.h"
#include "tests/support/temp_dir.h"

namespace ks::test {
namespace {

// KS_AD_SHOTS also draws bigger, over the menu, for the README's pictures.
const bool kShots = std::getenv("KS_AD_SHOTS") != nullptr;
const int kWidth = kShots ? 960 : 640;
const int kHeight = kShots ? 540 : 360;

class AdsRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StoreError err{};
    engine_ = create_engine(EngineConfig{.data_dir = dir_.path(), .log_to_stderr = false}, &err);
    ASSERT_TRUE(engine_) << err.message;
    engine_->log().set_capture(true);
    std::string why;
    auto profile = AdsProfile::parse(R"({"consent": {"region": "eea", "latency": 0.1},
        "kerbside": {"formats": {"interstitial": {"latency": 0.1, "close_after": 2},
                                 "banner": {"latency": 0.1}}},
        "paddock": {"init_latency": 0.1, "formats": {"banner": {"latency": 0.1}, "mrec": {"latency": 0.1}}}})",
                                     &why);
    ASSERT_TRUE(profile) << why;
    install_game(
        *engine_,
        GameOptions{
            .headless = true, .offscreen = true, .width = kWidth, .height = kHeight, .ads = *profile});
    if (engine_->service<Renderer>()->backend() == RenderBackend::Null)
      GTEST_SKIP() << "no off-screen OpenGL context could be made here (EGL and X both failed); see the log";
    engine_->app().set_display_dpi(240.0f, 240.0f);  // 1.5 pixels a dp
    if (kShots) {
      set(engine_->store(), keys::FirstReward, 1);
      set(engine_->store(), keys::Tutorial, 1);
      engine_->scenes().load_now(1);
      step(2.0);
    } else {
      step(0.2);  // no scene: the game's own ad components stay out of the way
    }
  }

  AdsSdk& sdk() { return *AdsSdk::get(*engine_); }
  void step(double seconds) {
    const double end = engine_->time().real_time() + seconds - 1e-9;
    while (engine_->time().real_time() < end) engine_->frame(1.0 / 30.0);
  }
  Bitmap picture(const char* name) {
    Bitmap b = engine_->service<Renderer>()->render_to_image(kWidth, kHeight);
    if (const char* dir = std::getenv("KS_AD_SHOTS")) {
      std::string error;  // the last frame, the same picture
      engine_->service<Renderer>()->screenshot(std::filesystem::path(dir) / (std::string(name) + ".png"),
                                               &error);
    }
    return b;
  }
  static bool near(glm::u8vec4 p, glm::ivec3 c, int tolerance = 40) {
    return std::abs(p.r - c.r) + std::abs(p.g - c.g) + std::abs(p.b - c.b) <= tolerance;
  }

  TempDir dir_;
  std::unique_ptr<Engine> engine_;
};

TEST_F(AdsRenderTest, AFullScreenAdCoversTheGameAndShowsItsCloseControlLater) {
  std::shared_ptr<FullScreenAd> ad;
  sdk().first().load_interstitial(
      std::string(FirstNetwork::kTestInterstitialUnit), {}, nullptr,
      [&](std::shared_ptr<FullScreenAd> a, const AdError*) { ad = std::move(a); });
  step(0.3);
  ASSERT_TRUE(ad);
  const Bitmap before = picture("game");
  ad->show();
  step(0.1);
  const Bitmap early = picture("interstitial_early");
  // The backdrop darkens the whole screen: a corner of the game is near black now.
  EXPECT_LT(early.at(4, kHeight - 4).r + early.at(4, kHeight - 4).g, 40);
  // The close control's pale square in the top-right corner is not there yet...
  const glm::u8vec4 corner_early =
      early.at(static_cast<int>(kWidth * 0.94f), static_cast<int>(kHeight * 0.07f));
  EXPECT_FALSE(near(corner_early, {242, 242, 242}));
  step(2.0);
  const Bitmap later = picture("interstitial");
  const glm::u8vec4 corner = later.at(static_cast<int>(kWidth * 0.925f), static_cast<int>(kHeight * 0.04f));
  EXPECT_TRUE(near(corner, {242, 242, 242})) << int(corner.r) << "," << int(corner.g) << "," << int(corner.b);
  // ...and the creative fills the middle with colour.
  const glm::u8vec4 mid = later.at(kWidth / 2, static_cast<int>(kHeight * 0.3f));
  EXPECT_GT(mid.r + mid.g + mid.b, 150);
  (void)before;
}

TEST_F(AdsRenderTest, BannersAreDrawnAtTheirPlacesAndDensitySizes) {
  auto banner = sdk().first().create_banner(std::string(FirstNetwork::kTestBannerUnit),
                                            BannerSize::standard(), BannerPosition::Bottom);
  banner->load({});
  MediationNetwork& max = sdk().second();
  max.set_sdk_key(std::string(MediationNetwork::kTestSdkKey));
  max.initialize();
  step(0.2);
  const std::string unit(MediationNetwork::kTestBannerUnit);
  max.create_banner(unit, BannerAnchor::TopCenter);
  max.set_banner_background_color(unit, AdColor{0.9f, 0.1f, 0.1f, 1.0f});
  step(0.3);
  max.show_banner(unit);
  step(0.1);
  const Bitmap b = picture("banners");
  // Kerbside's 320x50 dp at 240 dpi: 480x75 pixels, centred on the bottom edge.
  const glm::u8vec4 kerb = b.at(kWidth / 2 - 230, kHeight - 70);
  EXPECT_TRUE(near(kerb, {41, 107, 217}, 60)) << int(kerb.r) << "," << int(kerb.g) << "," << int(kerb.b);
  EXPECT_FALSE(near(b.at(kWidth / 2 - 250, kHeight - 70), {41, 107, 217}, 60)) << "no wider than 480 pixels";
  EXPECT_FALSE(near(b.at(kWidth / 2 - 200, kHeight - 80), {41, 107, 217}, 60)) << "no taller than 75 pixels";
  // Paddock's banner at the top centre, on its red strip that spans the screen.
  EXPECT_TRUE(near(b.at(4, 10), {230, 26, 26}, 60));
  EXPECT_TRUE(near(b.at(kWidth - 4, 10), {230, 26, 26}, 60));
  const glm::u8vec4 pdk = b.at(kWidth / 2 - 200, 10);
  EXPECT_TRUE(near(pdk, {140, 51, 184}, 60)) << int(pdk.r) << "," << int(pdk.g) << "," << int(pdk.b);
  EXPECT_EQ(sdk().screen().banners_visible, 2);
}

TEST_F(AdsRenderTest, TheConsentFormIsARealForm) {
  ConsentModule& consent = sdk().consent();
  consent.update({}, nullptr, [&](const AdError*) {
    consent.load_and_show_consent_form_if_required(nullptr, [](const AdError*) {});
  });
  step(0.5);
  ASSERT_TRUE(consent.form_showing());
  const Bitmap b = picture("consent_form");
  EXPECT_TRUE(near(b.at(kWidth / 2, kHeight / 2), {247, 247, 250}, 30));  // the card
  EXPECT_TRUE(
      near(b.at(static_cast<int>(kWidth * 0.3f), static_cast<int>(kHeight * 0.78f)), {41, 107, 217}, 60));
  EXPECT_LT(b.at(4, 4).r, 120);  // the dimmed game around it
}

}  // namespace
}  // namespace ks::test
