#include "src/ads/max_ads_controller.h"

#include "engine/core/single_instance.h"

Max_Ads_Controller* Max_Ads_Controller::Instance() { return ks::SingleInstance<Max_Ads_Controller>::get(); }

void Max_Ads_Controller::on_awake() {
  ks::SingleInstance<Max_Ads_Controller>::claim(*this, ks::InstancePolicy::KeepFirstLeaveLater);
}

const ks::json::Schema<Max_Ads_Controller>& Max_Ads_Controller::json_schema() {
  using T = Max_Ads_Controller;
  static const ks::json::Schema<T> schema{
      KS_JSON_FIELD(T, isUsingMaxAds),
      KS_JSON_SECRET(T, MaxSdkKey),
      KS_JSON_FIELD(T, isUsingMaxInterstitial),
      KS_JSON_FIELD(T, InterstitialAdUnitId),
      KS_JSON_FIELD(T, isUsingMaxAppOpenAd),
      KS_JSON_FIELD(T, appOpenAdID),
      KS_JSON_FIELD(T, isUsingRewardedAds),
      KS_JSON_FIELD(T, RewardedAdUnitId),
      KS_JSON_FIELD(T, isUsingRewardedInterstitial),
      KS_JSON_FIELD(T, RewardedInterstitialAdUnitId),
      KS_JSON_FIELD(T, isUsingMaxBannerAds),
      KS_JSON_FIELD(T, BannerAdUnitId),
      KS_JSON_FIELD(T, isUsingMaxMediumBannerAds),
      KS_JSON_FIELD(T, MediumBannerAdUnitId),
      KS_JSON_FIELD(T, isUsingMaxAdaptiveBannerAds),
      KS_JSON_FIELD(T, AdaptiveBannerAdUnitId),
      KS_JSON_FIELD(T, isUsingMaxMRECAds),
      KS_JSON_FIELD(T, MRecAdUnitId),
      KS_JSON_FIELD(T, transparentColor),
  };
  return schema;
}
