#pragma once
// The ads configuration record: the first ad network's identifiers, the switch of every format and
// placement, the priority list of every interstitial placement and of the app-open ad, the eight banner
// slots' load and show state, the banner safety margins and the network's published test identifiers.
// Overwritten at start-up from the remote document "AdsDataManager". Nothing here is saved.
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/net/json_record.h"
#include "src/ads/ads_priority.h"

class AdsDataManager : public ks::Component {
 public:
  KS_COMPONENT(AdsDataManager)

  AdsDataManager();

  /// The live record: the first one created; a later one destroys its own scene object. Its object
  /// survives every scene load.
  static AdsDataManager* Instance();
  /// False until the first network reports that its initialisation finished.
  static inline bool isAdsInit = false;

  // --- serialised, in declared order ---
  std::string admobAppID;
  std::vector<std::string> testDeviceIDs;

  // Banner slots: switch, unit identifier, loaded, showing, priority list.
  bool SmallBannerAdsOnOff = false;
  std::string smallBannerID;
  bool SmallBannerLoaded = false;
  bool SmallBannerShowing = false;
  std::vector<AdsPriority> SmallBannerAds;

  bool SmallBannerAdsOnOff2 = false;
  std::string smallBannerID2;
  bool SmallBannerLoaded2 = false;
  bool SmallBannerShowing2 = false;
  std::vector<AdsPriority> SmallBannerAds2;

  bool MediumBannerAdsOnOff = false;
  std::string mediumBannerID;
  bool MediumBannerLoaded = false;
  bool MediumBannerShwoing = false;
  std::vector<AdsPriority> MediumBannerAds;

  bool MediumBannerAdsOnOff2 = false;
  std::string mediumBannerID2;
  bool MediumBannerLoaded2 = false;
  bool MediumBannerShwoing2 = false;
  std::vector<AdsPriority> MediumBannerAds2;

  bool LargeBannerAdsOnOff = false;
  std::string largeBannerID;
  bool LargeBannerLoaded = false;
  bool LargeBannerShowing = false;
  std::vector<AdsPriority> LargeBannerAds;

  bool LargeBannerAdsOnOff2 = false;
  std::string largeBannerID2;
  bool LargeBannerLoaded2 = false;
  bool LargeBannerShowing2 = false;
  std::vector<AdsPriority> LargeBannerAds2;

  bool AdaptiveBannerAdsOnOff = false;
  std::string adaptiveBannerID;
  bool AdaptiveBannerLoaded = false;
  bool AdaptiveBannerShowing = false;
  std::vector<AdsPriority> AdaptiveBannerAds;

  bool AdaptiveBannerAdsOnOff2 = false;
  std::string adaptiveBannerID2;
  bool AdaptiveBannerLoaded2 = false;
  bool AdaptiveBannerShowing2 = false;
  std::vector<AdsPriority> AdaptiveBannerAds2;

  std::string interstitialID;

  // Interstitial placement switches; the first four also decide whether the first network requests one.
  bool LoadingAdsOnOff = false;
  bool FailAdsOnOff = false;
  bool CompleteAdsOnOff = false;
  bool PauseAdsOnOff = false;
  bool ExitAdsOnOff = false;

  // Interstitial placements' priority lists.
  std::vector<AdsPriority> LoadingAds;
  std::vector<AdsPriority> FailAds;
  std::vector<AdsPriority> CompleteAds;
  std::vector<AdsPriority> PauseAds;
  std::vector<AdsPriority> ExitAds;

  bool AppOpenAdsOnOff = false;
  std::string AppOpenAdID;
  std::vector<AdsPriority> AppOpenAds;

  bool RewardedAdsOnOff = false;
  bool RewardedInterstitialAdsOnOff = false;
  bool usingAdmobRewarded = false;
  std::string rewardedVideoID;
  std::string rewardedInterstitialID;

  /// UI units added to the backgrounds behind small and adaptive banners.
  glm::vec2 safetyMarginForSmallBanners{0.0f};
  /// UI units added to the backgrounds behind medium and large banners.
  glm::vec2 safetyMarginForLargeBanners{0.0f};
  // Kept with the document; the sizes in use are computed on the device.
  glm::vec2 smallBannerSize{0.0f};
  glm::vec2 mediumBannerSize{0.0f};
  glm::vec2 largeBannerSize{0.0f};
  glm::vec2 adaptiveBannerSize{0.0f};

  bool if_Any_Cross_Promo_Inter_Loaded = false;

  // The first network's published test identifiers (set by the constructor).
  std::string admobTestAppId;
  std::string admobBannerTestId;
  std::string admobInterTestId;
  std::string admobRewardedTestId;
  std::string admobRewardedInterstitialTestID;
  std::string nativeTestId;
  std::string appOpenAdTestId;

  /// The serialised members, once: the remote document's overwrite, the log's dump and the trace.
  static const ks::json::Schema<AdsDataManager>& json_schema();

 protected:
  void on_awake() override;
};
