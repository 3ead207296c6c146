/*
 * Maps the two cross-promotion records to their JSON members, with each game's pictures nested
 * through GameAdsData.
 */
#include "src/ads/offline_ads_data.h"

const ks::json::Schema<OfflineAdsData>& OfflineAdsData::json_schema() {
  using T = OfflineAdsData;
  static const ks::json::Schema<T> schema{
      KS_JSON_FIELD(T, adType),
      KS_JSON_FIELD(T, downloadingAddress),
      KS_JSON_FIELD(T, adLoaded),
      KS_JSON_FIELD(T, adTexture),
  };
  return schema;
}

const ks::json::Schema<Game_Cross_Promotion_Data>& Game_Cross_Promotion_Data::json_schema() {
  using T = Game_Cross_Promotion_Data;
  // Built on the first call and shared afterwards. An accumulatedChance read from a document is
  // overwritten when the dealer runs ComputeWeights.
  static const ks::json::Schema<T> schema{
      KS_JSON_FIELD(T, gameName),    KS_JSON_FIELD(T, promotionFrequency), KS_JSON_FIELD(T, targetLink),
      KS_JSON_FIELD(T, GameAdsData), KS_JSON_FIELD(T, accumulatedChance),
  };
  return schema;
}
