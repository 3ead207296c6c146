// What a player sees of the ads, drawn off screen: the privacy screen over the splash, the main menu with
// its two banners and their backgrounds, and an interstitial over the complete panel. A screen fails when
// the ad is not drawn where it stands (its pixels the same with and without it).
//
// KS_SCREENSHOT_DIR=DIR also writes each at 1280x720 to DIR/ads_<name>.png (docs/screenshots).
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include "engine/render/renderer.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/ui_layout.h"
#include "scenes/game.h"
#include "scenes/gameplay_scene.h"
#include "sdk/ads_sdk.h"
#include "sdk/first_network.h"
#include "src/ads/ads_controller.h"
#include "src/ads/ads_data_manager.h"
#include "src/ads/ads_starter.h"
#include "src/ads/gdpr_compliance.h"
#include "src/ads/performance_manager.h"
#include "src/gameplay/game_manager2.h"
#include "src/gameplay/save_keys.h"
#include "src/remote/remote_setup.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

int luminance(glm::u8vec4 p) { return (299 * p.r + 587 * p.g + 114 * p.b) / 1000; }

class AdsScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    ks::StoreError err{};
    engine_ = ks::create_engine(ks::EngineConfig{.data_dir = dir_.path(), .log_to_stderr = false}, &err);
    ASSERT_TRUE(engine_) << err.message;
    engine_->log().set_capture(true);
    install_game(*engine_, GameOptions{.headless = true,
                                       .offscreen = true,
                                       .width = kWidth,
                                       .height = kHeight,
                                       .offline = true,
                                       .stored_config = false});
    if (engine_->service<ks::Renderer>()->backend() == ks::RenderBackend::Null)
      GTEST_SKIP() << "no off-screen OpenGL context could be made here";
    ks::set(engine_->store(), keys::FirstReward, 1);
    ks::set(engine_->store(), keys::Tutorial, 1);
    ks::set(engine_->store(), keys::Currency, 4200);
  }

  // The start scene with both small banners and the complete placement's interstitial on, the start-up
  // held, run until the first network has them.
  void boot_with_ads() {
    engine_->scenes().load_now(scenes::kStart);
    RemoteSetup::Instance()->isControllingLoading = false;
    AdsDataManager& d = *AdsDataManager::Instance();
    d.smallBannerID = d.smallBannerID2 = d.admobBannerTestId;
    d.interstitialID = d.admobInterTestId;
    d.SmallBannerAdsOnOff = d.SmallBannerAdsOnOff2 = true;
    d.CompleteAdsOnOff = true;
    d.CompleteAds = {AdsPriority::Admob};
    PerformanceManager::Instance()->minimum_Memeory_Allowing_Ads = 1;
    engine_->frame(0.05);
    GDPRCompliance::Instance()->stop_all_routines();
    step(3.0);
    // The loader's documents are in (this run has no web).
    RemoteSetup::isValuesFetched = true;
  }
  void step(double seconds, double frame = 1.0 / 15.0) {
    const double end = engine_->time().real_time() + seconds - 1e-9;
    while (engine_->time().real_time() < end) engine_->frame(frame);
  }
  ks::AdsSdk& sdk() { return *ks::AdsSdk::get(*engine_); }

  /// The frame as shown, checked to differ from the same frame without `hide`'s objects in the part of
  /// the screen given in pixels of a 1280x720 frame; written out when asked to.
  void check(const std::string& name, const std::function<void(bool)>& show, ks::LayoutRect where) {
    SCOPED_TRACE(name);
    ks::Renderer& renderer = *engine_->service<ks::Renderer>();
    const ks::Bitmap shown = renderer.render_to_image(kWidth, kHeight);
    show(false);
    const ks::Bitmap bare = renderer.render_to_image(kWidth, kHeight);
    show(true);
    const float s = static_cast<float>(kWidth) / 1280.0f;
    long changed = 0, total = 0;
    for (int y = static_cast<int>(where.position.y * s);
         y < static_cast<int>((where.position.y + where.size.y) * s); ++y)
      for (int x = static_cast<int>(where.position.x * s);
           x < static_cast<int>((where.position.x + where.size.x) * s); ++x) {
        ++total;
        changed += std::abs(luminance(shown.at(x, y)) - luminance(bare.at(x, y))) > 10 ? 1 : 0;
      }
    EXPECT_GT(changed, total / 3) << "the ad is not drawn where it stands";
    if (const char* dir = std::getenv("KS_SCREENSHOT_DIR")) {
      const ks::Bitmap big = renderer.render_to_image(1280, 720);
      std::filesystem::create_directories(dir);
      const std::string file = (std::filesystem::path(dir) / ("ads_" + name + ".png")).string();
      EXPECT_TRUE(stbi_write_png(file.c_str(), big.width, big.height, 4, big.rgba.data(), big.width * 4))
          << file;
    }
  }

  ks::test::TempDir dir_;
  std::unique_ptr<ks::Engine> engine_;
};

TEST_F(AdsScreens, PrivacyScreenMenuBannersAndAnInterstitialOverTheCompletePanel) {
  boot_with_ads();
  ks::SceneObject* privacy = engine_->find_path("SplashCanvas/GDPRPanel");
  ASSERT_TRUE(privacy && privacy->active_in_hierarchy());
  check("privacy", [&](bool on) { privacy->set_active(on); }, {{340, 160}, {600, 400}});

  engine_->scenes().load_now(scenes::kMenu);
  step(1.5);
  AdsStarter& first = *AdsStarter::Instance();
  ASSERT_TRUE(first.smallBanner && first.smallBanner->visible());
  ASSERT_TRUE(first.smallBanner2 && first.smallBanner2->visible());
  const auto banners = [&](bool on) {
    if (on) {
      first.smallBanner->show();
      first.smallBanner2->show();
    } else {
      first.smallBanner->hide();
      first.smallBanner2->hide();
    }
    engine_->frame(1.0 / 60.0);  // the networks draw what is shown at their next update
  };
  check("menu", banners, {{560, 690}, {160, 25}});  // the bottom banner's middle

  ks::set(engine_->store(), keys::Level, 1);
  engine_->scenes().load_now(scenes::kGamePlay);
  step(4.0);
  GameManager2::Instance()->FireWorks();
  step(2.0);
  ASSERT_TRUE(sdk().screen().full_screen_ad.has_value()) << "the complete panel asked for its interstitial";
  // The interstitial covers everything; compare with the panel alone by hiding the networks' drawing.
  ks::SceneObject* overlay = engine_->find_object("AdsSdk");
  ASSERT_NE(overlay, nullptr);
  check("complete_interstitial", [&](bool on) { overlay->set_active(on); }, {{400, 200}, {480, 320}});
}

}  // namespace
