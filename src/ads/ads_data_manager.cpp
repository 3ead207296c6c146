/*
 * Holds the machinery behind the ads configuration record: its registration for the remote
 * overwrite, its single live instance and the table of its serialised members. Registration
 * happens during static initialisation, before a record needs to exist. The constructor fills in
 * the test identifiers, on_awake claims the instance, and the ads code then reads settings and
 * banner state through Instance(). The same record is written at run time too, as AdsStarter sets
 * the loaded flags and AdsController clears the showing flags.
 */
#include "src/ads/ads_data_manager.h"

#include "engine/core/scene_object.h"
#include "engine/core/single_instance.h"
#include "engine/core/statics.h"
#include "sdk/first_network.h"
#include "src/remote/remote_record.h"

namespace {
// The remote configuration overwrites this record from its AdsDataManager document.
[[maybe_unused]] const bool kRemoteRecord =
    register_remote_record<AdsDataManager>(RemoteData::AdsDataManager, "AdsDataManager", true);
}  // namespace

// The flag belongs to the class and not to a record, so destroying the record leaves it as it was.
// This block sets it back to false, so that it does not claim a finished initialisation that
// belongs to an earlier run.
KS_STATIC_RESET({ AdsDataManager::isAdsInit = false; });

// The first network's published test identifiers, as the network itself publishes them.
AdsDataManager::AdsDataManager()
    : admobTestAppId(ks::FirstNetwork::kTestAppId),
      admobBannerTestId(ks::FirstNetwork::kTestBannerUnit),
      admobInterTestId(ks::FirstNetwork::kTestInterstitialUnit),
      admobRewardedTestId(ks::FirstNetwork::kTestRewardedUnit),
      admobRewardedInterstitialTestID(ks::FirstNetwork::kTestRewardedInterstitialUnit),
      nativeTestId(ks::FirstNetwork::kTestNativeUnit),
      appOpenAdTestId(ks::FirstNetwork::kTestAppOpenUnit) {}

// The result can be null, so callers test it before use; AdsController, for example, treats a null
// record as a placement that is switched off.
AdsDataManager* AdsDataManager::Instance() { return ks::SingleInstance<AdsDataManager>::get(); }

// Only the record that wins the claim is carried across scene loads. A later duplicate is on its
// way out, and marking its object as well would work against keeping a single record.
void AdsDataManager::on_awake() {
  if (ks::SingleInstance<AdsDataManager>::claim(*this, ks::InstancePolicy::KeepFirstDestroyLater))
    object().survive_loads();
}

// The application and unit identifiers act as the network's keys: never dumped in the clear. The published
// test identifiers are no secret.
const ks::json::Schema<AdsDataManager>& AdsDataManager::json_schema() {
  using T = AdsDataManager;
  // A function-local static, built on the first call and shared by reference afterwards. The
  // entries stand in the order in which the header declares the members, and a new serialised
  // member needs its own entry here. Use the secret form for a live application or unit
  // identifier, as for the eight banner units, and the plain form for switches, lists, sizes and
  // flags. The loaded and showing flags are listed alongside the settings, while isAdsInit, being
  // static, is not part of the table.
  static const ks::json::Schema<T> schema{
      KS_JSON_SECRET(T, admobAppID),
      KS_JSON_FIELD(T, testDeviceIDs),
      KS_JSON_FIELD(T, SmallBannerAdsOnOff),
      KS_JSON_SECRET(T, smallBannerID),
      KS_JSON_FIELD(T, SmallBannerLoaded),
      KS_JSON_FIELD(T, SmallBannerShowing),
      KS_JSON_FIELD(T, SmallBannerAds),
      KS_JSON_FIELD(T, SmallBannerAdsOnOff2),
      KS_JSON_SECRET(T, smallBannerID2),
      KS_JSON_FIELD(T, SmallBannerLoaded2),
      KS_JSON_FIELD(T, SmallBannerShowing2),
      KS_JSON_FIELD(T, SmallBannerAds2),
      KS_JSON_FIELD(T, MediumBannerAdsOnOff),
      KS_JSON_SECRET(T, mediumBannerID),
      KS_JSON_FIELD(T, MediumBannerLoaded),
      KS_JSON_FIELD(T, MediumBannerShwoing),
      KS_JSON_FIELD(T, MediumBannerAds),
      KS_JSON_FIELD(T, MediumBannerAdsOnOff2),
      KS_JSON_SECRET(T, mediumBannerID2),
      KS_JSON_FIELD(T, MediumBannerLoaded2),
      KS_JSON_FIELD(T, MediumBannerShwoing2),
      KS_JSON_FIELD(T, MediumBannerAds2),
      KS_JSON_FIELD(T, LargeBannerAdsOnOff),
      KS_JSON_SECRET(T, largeBannerID),
      KS_JSON_FIELD(T, LargeBannerLoaded),
      KS_JSON_FIELD(T, LargeBannerShowing),
      KS_JSON_FIELD(T, LargeBannerAds),
      KS_JSON_FIELD(T, LargeBannerAdsOnOff2),
      KS_JSON_SECRET(T, largeBannerID2),
      KS_JSON_FIELD(T, LargeBannerLoaded2),
      KS_JSON_FIELD(T, LargeBannerShowing2),
      KS_JSON_FIELD(T, LargeBannerAds2),
      KS_JSON_FIELD(T, AdaptiveBannerAdsOnOff),
      KS_JSON_SECRET(T, adaptiveBannerID),
      KS_JSON_FIELD(T, AdaptiveBannerLoaded),
      KS_JSON_FIELD(T, AdaptiveBannerShowing),
      KS_JSON_FIELD(T, AdaptiveBannerAds),
      KS_JSON_FIELD(T, AdaptiveBannerAdsOnOff2),
      KS_JSON_SECRET(T, adaptiveBannerID2),
      KS_JSON_FIELD(T, AdaptiveBannerLoaded2),
      KS_JSON_FIELD(T, AdaptiveBannerShowing2),
      KS_JSON_FIELD(T, AdaptiveBannerAds2),
      KS_JSON_SECRET(T, interstitialID),
      KS_JSON_FIELD(T, LoadingAdsOnOff),
      KS_JSON_FIELD(T, FailAdsOnOff),
      KS_JSON_FIELD(T, CompleteAdsOnOff),
      KS_JSON_FIELD(T, PauseAdsOnOff),
      KS_JSON_FIELD(T, ExitAdsOnOff),
      KS_JSON_FIELD(T, LoadingAds),
      KS_JSON_FIELD(T, FailAds),
      KS_JSON_FIELD(T, CompleteAds),
      KS_JSON_FIELD(T, PauseAds),
      KS_JSON_FIELD(T, ExitAds),
      KS_JSON_FIELD(T, AppOpenAdsOnOff),
      KS_JSON_SECRET(T, AppOpenAdID),
      KS_JSON_FIELD(T, AppOpenAds),
      KS_JSON_FIELD(T, RewardedAdsOnOff),
      KS_JSON_FIELD(T, RewardedInterstitialAdsOnOff),
      KS_JSON_FIELD(T, usingAdmobRewarded),
      KS_JSON_SECRET(T, rewardedVideoID),
      KS_JSON_SECRET(T, rewardedInterstitialID),
      KS_JSON_FIELD(T, safetyMarginForSmallBanners),
      KS_JSON_FIELD(T, safetyMarginForLargeBanners),
      KS_JSON_FIELD(T, smallBannerSize),
      KS_JSON_FIELD(T, mediumBannerSize),
      KS_JSON_FIELD(T, largeBannerSize),
      KS_JSON_FIELD(T, adaptiveBannerSize),
      KS_JSON_FIELD(T, if_Any_Cross_Promo_Inter_Loaded),
      KS_JSON_FIELD(T, admobTestAppId),
      KS_JSON_FIELD(T, admobBannerTestId),
      KS_JSON_FIELD(T, admobInterTestId),
      KS_JSON_FIELD(T, admobRewardedTestId),
      KS_JSON_FIELD(T, admobRewardedInterstitialTestID),
      KS_JSON_FIELD(T, nativeTestId),
      KS_JSON_FIELD(T, appOpenAdTestId),
  };
  return schema;
}
