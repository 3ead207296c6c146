// The privacy screen of the start scene: its real-time routine, its buttons and what they store.
#include "src/ads/gdpr_compliance.h"

#include <gtest/gtest.h>

#include "scenes/game.h"
#include "src/gameplay/save_keys.h"
#include "src/remote/remote_setup.h"
#include "tests/support/harness.h"

namespace {

// The start scene with only the privacy screen moving the game on.
void boot_privacy_only(ks::test::Harness& h) {
  h.boot();
  // This has to follow boot, which creates the instance. With the flag off, remote setup no longer
  // changes the scene, and the timing below belongs to the privacy screen alone.
  RemoteSetup::Instance()->isControllingLoading = false;
}

TEST(PrivacyScreen, MovesOnAfterEightAndAHalfRealSecondsWhateverTheTimeScale) {
  ks::test::Harness h;
  boot_privacy_only(h);
  // Scaled time stands still at 0, so a routine that waited on it would never finish.
  h.engine().time().set_time_scale(0.0f);
  h.step(8.4);
  EXPECT_EQ(h.active_scene(), scenes::kStart);
  // 8.4 + 0.2 = 8.6 seconds is just past the limit of 8.5. The two frames after it give the scene
  // change time to take effect.
  h.step(0.2);
  h.frames(2);
  EXPECT_EQ(h.active_scene(), scenes::kMenu);
}

TEST(PrivacyScreen, NotNowBeforeAcceptingStoresTheFirstStartDefaultsAndStays) {
  ks::test::Harness h;
  boot_privacy_only(h);
  h.frames(1);
  ASSERT_TRUE(h.active("SplashCanvas/GDPRPanel")) << "not accepted yet";
  ASSERT_TRUE(h.click("SplashCanvas/GDPRPanel/NotNowButton"));
  EXPECT_EQ(ks::get(h.store(), keys::MusicVolume), 1.0f);
  EXPECT_EQ(ks::get(h.store(), keys::SoundVolume), 1.0f);
  EXPECT_EQ(ks::get(h.store(), keys::ControlSelected), 1);
  h.step(2.0);
  EXPECT_EQ(h.active_scene(), scenes::kStart);
  // The 2 seconds already spent and up to 8 more cover the routine's 8.5 seconds.
  ASSERT_TRUE(h.step_until([&] { return h.active_scene() == scenes::kMenu; }, 8.0))
      << "the first routine still runs";
}

TEST(PrivacyScreen, AcceptingStoresItAndWithdrawingStartsOverFromTheStartScene) {
  ks::test::Harness h;
  boot_privacy_only(h);
  h.frames(1);
  ASSERT_TRUE(h.click("SplashCanvas/GDPRPanel/AcceptButton"));
  EXPECT_EQ(ks::get(h.store(), keys::Privacy), 1);
  EXPECT_FALSE(h.active("SplashCanvas/GDPRPanel"));
  // Withdrawing resets the stored answer to 0 and loads the start scene again, which is why the
  // panel that accepting had hidden is back.
  GDPRCompliance::Instance()->ConsentWithDrawn();
  h.frames(2);
  EXPECT_EQ(h.active_scene(), scenes::kStart);
  EXPECT_EQ(ks::get(h.store(), keys::Privacy), 0);
  EXPECT_TRUE(h.active("SplashCanvas/GDPRPanel")) << "asked again";
}

TEST(PrivacyScreen, ThePolicyLinkOpensThePolicy) {
  ks::test::Harness h;
  std::vector<std::string> opened;
  h.engine().app().set_url_opener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  boot_privacy_only(h);
  h.frames(1);
  ASSERT_TRUE(h.click("SplashCanvas/GDPRPanel/PolicyButton"));
  ASSERT_EQ(opened.size(), 1u);
  // Only the scheme is checked, so the policy can move to another page without breaking this test.
  EXPECT_TRUE(opened[0].starts_with("https://"));
}

}  // namespace
