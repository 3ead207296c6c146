#pragma once
// The adapter to the second ad network (an ad mediation network): its configuration, which is also the
// remote document "Max_Ads_Controller", and its run-time state. The network's behaviour builds on these
// members.
#include <optional>
#include <string>

#include <glm/vec4.hpp>

#include "engine/core/action_list.h"
#include "engine/core/component.h"
#include "engine/net/json_record.h"

class Max_Ads_Controller : public ks::Component {
 public:
  KS_COMPONENT(Max_Ads_Controller)

  /// The first one created; a second one is left alone. It does not outlive a scene load by itself (the
  /// start scene puts it on the ads record's surviving object).
  static Max_Ads_Controller* Instance();

  // --- members in declared order; those in the document are marked "doc" ---
  bool isUsingMaxAds = false;                                                      // doc
  std::string MaxSdkKey = "ENTER_MAX_SDK_KEY_HERE";                                // doc, a secret
  bool isUsingMaxInterstitial = false;                                             // doc
  std::string InterstitialAdUnitId = "ENTER_ANDROID_INTERSTITIAL_AD_UNIT_ID_HERE";  // doc
  bool isUsingMaxAppOpenAd = false;                                                // doc
  std::string appOpenAdID = "ENTER_ANDROID_INTERSTITIAL_AD_UNIT_ID_HERE";           // doc
  bool isUsingRewardedAds = false;                                                 // doc
  std::string RewardedAdUnitId = "ENTER_ANDROID_REWARD_AD_UNIT_ID_HERE";            // doc
  bool isUsingRewardedInterstitial = false;                                        // doc
  std::string RewardedInterstitialAdUnitId = "ENTER_ANDROID_REWARD_INTER_AD_UNIT_ID_HERE";  // doc
  bool isBannerShowing = false;
  bool isUsingMaxBannerAds = false;                                   // doc
  std::string BannerAdUnitId = "ENTER_ANDROID_BANNER_AD_UNIT_ID_HERE";  // doc
  bool isMediumBannerShowing = false;
  bool isUsingMaxMediumBannerAds = false;                                   // doc
  std::string MediumBannerAdUnitId = "ENTER_ANDROID_BANNER_AD_UNIT_ID_HERE";  // doc
  bool isAdaptiveBannerShowing = false;
  bool isUsingMaxAdaptiveBannerAds = false;                                   // doc
  std::string AdaptiveBannerAdUnitId = "ENTER_ANDROID_BANNER_AD_UNIT_ID_HERE";  // doc
  bool isMRecShowing = false;
  bool isUsingMaxMRECAds = false;                                 // doc
  std::string MRecAdUnitId = "ENTER_ANDROID_MREC_AD_UNIT_ID_HERE";  // doc
  /// Consecutive load failures per full-screen format (the retry delay grows with them).
  int interstitialRetryAttempt = 0;
  int rewardedRetryAttempt = 0;
  int rewardedInterstitialRetryAttempt = 0;
  /// Background colour of the network's banners (r, g, b, a).
  glm::vec4 transparentColor{1.0f, 1.0f, 1.0f, 0.0f};  // doc
  /// The reward callback waiting for the current rewarded ad; none when empty.
  std::optional<ks::ActionList> callBack;

  /// The document's members, once (MaxSdkKey is never dumped in the clear).
  static const ks::json::Schema<Max_Ads_Controller>& json_schema();

 protected:
  void on_awake() override;
};
