#pragma once
// The adapter to the second ad network (an ad mediation network): its configuration, which is also the
// remote document "Max_Ads_Controller", and its run-time state. It starts the network when configured
// to, loads each enabled format once the network is up, retries failed loads with a growing delay (2 s
// doubling up to 64 s), reloads each full-screen ad after it was shown, places its banners and medium
// rectangle, and runs the stored reward callback when a rewarded ad pays out.
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

#include "engine/core/action_list.h"
#include "engine/core/component.h"
#include "engine/net/json_record.h"
#include "sdk/ad_types.h"

namespace ks {
class MediationNetwork;
struct MediationAdInfo;
}  // namespace ks

class Max_Ads_Controller : public ks::Component {
 public:
  KS_COMPONENT(Max_Ads_Controller)

  /// The first one created; a second one is left alone. It does not outlive a scene load by itself (the
  /// start scene puts it on the ads record's surviving object).
  static Max_Ads_Controller* Instance();

  // --- members in declared order; those in the document are marked "doc" ---
  bool isUsingMaxAds = false;                                                               // doc
  std::string MaxSdkKey = "ENTER_MAX_SDK_KEY_HERE";                                         // doc, a secret
  bool isUsingMaxInterstitial = false;                                                      // doc
  std::string InterstitialAdUnitId = "ENTER_ANDROID_INTERSTITIAL_AD_UNIT_ID_HERE";          // doc
  bool isUsingMaxAppOpenAd = false;                                                         // doc
  std::string appOpenAdID = "ENTER_ANDROID_INTERSTITIAL_AD_UNIT_ID_HERE";                   // doc
  bool isUsingRewardedAds = false;                                                          // doc
  std::string RewardedAdUnitId = "ENTER_ANDROID_REWARD_AD_UNIT_ID_HERE";                    // doc
  bool isUsingRewardedInterstitial = false;                                                 // doc
  std::string RewardedInterstitialAdUnitId = "ENTER_ANDROID_REWARD_INTER_AD_UNIT_ID_HERE";  // doc
  bool isBannerShowing = false;
  bool isUsingMaxBannerAds = false;                                     // doc
  std::string BannerAdUnitId = "ENTER_ANDROID_BANNER_AD_UNIT_ID_HERE";  // doc
  bool isMediumBannerShowing = false;
  bool isUsingMaxMediumBannerAds = false;                                     // doc
  std::string MediumBannerAdUnitId = "ENTER_ANDROID_BANNER_AD_UNIT_ID_HERE";  // doc
  bool isAdaptiveBannerShowing = false;
  bool isUsingMaxAdaptiveBannerAds = false;                                     // doc
  std::string AdaptiveBannerAdUnitId = "ENTER_ANDROID_BANNER_AD_UNIT_ID_HERE";  // doc
  bool isMRecShowing = false;
  bool isUsingMaxMRECAds = false;                                   // doc
  std::string MRecAdUnitId = "ENTER_ANDROID_MREC_AD_UNIT_ID_HERE";  // doc
  /// Consecutive load failures per full-screen format (the retry delay grows with them).
  int interstitialRetryAttempt = 0;
  int rewardedRetryAttempt = 0;
  int rewardedInterstitialRetryAttempt = 0;
  /// Background colour of the network's banners (r, g, b, a).
  glm::vec4 transparentColor{1.0f, 1.0f, 1.0f, 0.0f};  // doc
  /// The reward callback waiting for the current rewarded ad; none when empty.
  std::optional<ks::ActionList> callBack;

  /// The document's members, once (the key and the unit identifiers are never dumped in the clear).
  static const ks::json::Schema<Max_Ads_Controller>& json_schema();

  // --- operations ---
  /// Shows a rewarded ad, or the rewarded interstitial when no rewarded ad is ready; `callback` is kept
  /// and runs when either pays out first (even a later one, if nothing was ready now).
  void ShowRewardedAd(ks::ActionList callback);
  /// Shows the app-open ad, or loads one and asks for the level-loading interstitial instead (through
  /// app_open_fallback).
  void ShowAppOpenAdIfReady();
  /// What stands in for an app-open ad that is not ready: the placement controller above this adapter
  /// sets it at start-up (src/ads/ads_controller.cpp). Null: nothing. A plain function, so it is set
  /// before any start-up code can run.
  static inline void (*app_open_fallback)() = nullptr;
  void ShowBannerAd(ks::BannerAnchor anchor);
  void HideBannerAd();
  void ShowMediumBannerAd(ks::BannerAnchor anchor);
  void HideMediumBannerAd();
  void ShowAdaptiveBannerAd(ks::BannerAnchor anchor);
  void HideAdaptiveBannerAd();
  /// A value outside the nine anchors places it at TopCenter.
  void Show_MRec_Ad(ks::BannerAnchor anchor);
  void Hide_MRec_Ad();
  void OnAppOpenDismissedEvent(const std::string& unit, const ks::MediationAdInfo& info);
  /// Tells the network what the consent module reports (after the player answered, or changed it).
  void UpdateUserConsent();

  /// The retry delay after `attempt` consecutive failures: 2^min(6, attempt) seconds.
  [[nodiscard]] static int RetryDelay(int attempt);

 protected:
  void on_awake() override;
  void on_start() override;

 private:
  [[nodiscard]] ks::MediationNetwork* network() const;
  void OnSdkInitialized();
  void InitializeInterstitialAds();
  void InitializeRewardedAds();
  void InitializeRewardedInterstitialAds();
  void LoadInterstitial();
  void LoadRewardedAd();
  void LoadRewardedInterstitialAd();
  void ShowInterstitial();
  void InitializeBannerAds();
  void InitializeMediumBannerAds();
  void InitializeAdaptiveBannerAds();
  void InitializeMRecAds();
  void subscribe_banner_handlers();
  /// Counts a failure, logs the delay and schedules `load` (by name) after it, in game time.
  void retry(int& attempt, const char* failure_text, std::string_view code, const char* load_name,
             void (Max_Ads_Controller::*load)());
};
