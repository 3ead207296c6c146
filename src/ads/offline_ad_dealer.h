#pragma once
// The cross-promotion loader: the list of the game's own promoted games with their weights. Its members
// are the remote document "OfflineAdsData"; the draw by weight builds on them.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/random.h"
#include "engine/net/json_record.h"
#include "src/ads/offline_ads_data.h"

class OfflineAdDealer : public ks::Component {
 public:
  KS_COMPONENT(OfflineAdDealer)

  /// The first one created; its object survives every scene load. A later one destroys its own object.
  static OfflineAdDealer* Instance();

  // --- in declared order ---
  /// The sum of all weights, computed by the loader.
  float accumulatedFrequency = 0.0f;
  /// Carried in the document; nothing reads it.
  float corssPrmotionFrequencyOnFail = 0.0f;
  /// Created with the component; not in the document.
  ks::Random rand;
  std::vector<Game_Cross_Promotion_Data> cross_Promotion_Data;

  static const ks::json::Schema<OfflineAdDealer>& json_schema();

 protected:
  void on_awake() override;
};
