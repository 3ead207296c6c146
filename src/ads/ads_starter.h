#pragma once
// The adapter to the first ad network. Decides test mode, gathers consent, starts the network, requests
// every format the ads record switches on once the network is up, holds the loaded interstitial,
// rewarded, rewarded-interstitial and app-open ads and reloads each after it is shown, and shows them on
// request, falling back to the second network where the first has nothing ready. Also owns the first
// network's eight banner slots, the backgrounds drawn behind them and their sizes, and opens the
// privacy-options form and the ad inspector.
//
// Created with the start scene; its object survives every load (a later one destroys its own object).
// Network callbacks arrive on the main thread and never after this component is gone. Without an
// installed ad SDK nothing is requested and every show falls through to its "not ready" line.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/action_list.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "sdk/ad_types.h"

namespace ks {
class BannerView;
class Canvas;
class FirstNetwork;
class FullScreenAd;
class SceneObject;
}  // namespace ks
class ConsentController;

class AdsStarter : public ks::Component {
 public:
  KS_COMPONENT(AdsStarter)

  /// The first one created; its object survives every scene load. A later one destroys its own object.
  static AdsStarter* Instance();

  /// Devices that get test ads in test mode: emulators and the developer's phone.
  static inline std::vector<std::string> TestDeviceIds = {"SIMULATOR", "4B1C7E5D0A9F3E2B8C6D1A0F7E3B9C2D"};
  /// Empty until the network start is asked for; false while it runs; true once it finished.
  static inline std::optional<bool> _isInitialized;

  // --- set in the scene ---
  ks::Ref<ConsentController> _consentController;
  ks::Ref<ks::SceneObject> BG_For_Large_Banner, BG_For_Large_Banner2, BG_For_Small_Banner,
      BG_For_Small_Banner2, BG_For_Medium_Banner, BG_For_Medium_Banner2, BG_For_Adaptive_Banner,
      BG_For_Adaptive_Banner2;
  ks::Ref<ks::SceneObject> InterAd;
  ks::Ref<ks::Canvas> canvas;

  /// How long a loaded app-open ad stays usable, in seconds of the network's clock.
  static constexpr double APPOPEN_TIMEOUT = 4.0 * 60.0 * 60.0;
  /// The network's clock (FirstNetwork::now) at which the loaded app-open ad stops being usable.
  double appOpenExpireTime = 0.0;
  std::shared_ptr<ks::FullScreenAd> appOpenAd;
  /// An app-open ad of either network is on screen (so a second one never stacks on it).
  bool isShowingAppOpenAd = false;

  std::shared_ptr<ks::BannerView> smallBanner, smallBanner2, mediumBanner, mediumBanner2, largeBanner,
      largeBanner2, adaptiveBanner, adaptiveBanner2;
  std::shared_ptr<ks::FullScreenAd> interstitialAd;
  std::shared_ptr<ks::FullScreenAd> rewardedAd;
  std::shared_ptr<ks::FullScreenAd> rewardedInterstitialAd;

  /// Backgrounds' sizes in UI units of `canvas`, from the display's density.
  glm::vec2 smallBannerSize{0.0f}, mediumBannerSize{0.0f}, largeBannerSize{0.0f}, adaptiveBannerSize{0.0f};
  /// Dots per inch of the display, 0 until measured.
  float dpi = 0.0f;
  /// Set once an app-open ad was shown through the return-to-foreground path (at most one per run).
  bool isAdShown = false;

  // --- showing ---
  void ShowInterstitialAd();
  /// Shows a rewarded ad; `callback` runs when the player earned the reward. Falls back to the second
  /// network.
  void ShowRewardedAd(ks::ActionList callback);
  void ShowRewardedInterstitialAd(ks::ActionList callback);
  void ShowAppOpenAd();
  /// The first network's application-state notification.
  void OnAppStateChanged(ks::AppState state);
  /// No app-open ad is on screen, one is loaded and it has not expired.
  [[nodiscard]] bool IsAppOpenAdAvailable() const;

  // --- requests and destroys ---
  void RequestAndLoadInterstitialAd();
  void RequestAndLoadRewardedAd();
  void RequestAndLoadRewardedInterstitialAd();
  void RequestAndLoadAppOpenAd();
  void DestroyInterstitialAd();
  void DestroyRewardedAd();
  void DestroyRewardedInterstitialAd();
  void DestroyAppOpenAd();
  void LogResponseInfo();

  // --- tools ---
  void OpenAdInspector();
  void OpenPrivacyOptions();

  // --- banners ---
  void RequestSmallBannerAd();
  void RequestSmallBannerAd2();
  void RequestMediumBannerAd();
  void RequestMediumBannerAd2();
  void RequestLargeBannerAd();
  void RequestLargeBannerAd2();
  void RequestAdaptiveBannerAd();
  void RequestAdaptiveBannerAd2();
  void DestroySmallBannerAd();
  void DestroySmallBannerAd2();
  void DestroyMediumBannerAd();
  void DestroyMediumBannerAd2();
  void DestroyLargeBannerAd();
  void DestroyLargeBannerAd2();
  void DestroyAdaptiveBannerAd();
  void DestroyAdaptiveBannerAd2();

  /// Sizes the backgrounds behind the banners from `dpi` and the canvas's scale (once `dpi` is known).
  void ApplyBannerSizes();

  void describe(nlohmann::json& out) const override;

 protected:
  void on_awake() override;
  void on_start() override;

 private:
  enum class Slot : int { Small, Small2, Medium, Medium2, Large, Large2, Adaptive, Adaptive2 };
  [[nodiscard]] ks::FirstNetwork* network() const;
  [[nodiscard]] bool test_mode() const;
  void InitializeGoogleMobileAds();
  void InitializeGoogleMobileAdsConsent();
  void RequestAds();
  void ShowAppOpenAdBasedOnPriority();
  void request_banner(Slot slot);
  void destroy_banner(Slot slot);
  std::shared_ptr<ks::BannerView>& banner(Slot slot);
  ks::Routine BannerSizes();
};
