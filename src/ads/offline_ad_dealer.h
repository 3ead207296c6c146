#pragma once
// The cross-promotion loader: the list of the game's own promoted games with their weights. Its members
// are the remote document "OfflineAdsData"; the draw by weight builds on them.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/random.h"
#include "engine/net/json_record.h"
#include "src/ads/offline_ads_data.h"
#include "src/ads/store_page.h"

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

  /// The store's page for an app's details (https only); a setting.
  std::string storePageAddress{store_page::kStorePageAddress};
  /// Where "asset:" picture addresses are read from (the game's assets folder; set by the scene).
  std::filesystem::path assetRoot;

  /// The index of a promoted game drawn by weight (0 when there are none or the weights are not in yet).
  int GetRandomAd();
  /// The draw for a given uniform number `r` in [0, 1).
  [[nodiscard]] int PickByWeight(double r) const;
  /// The running sums of the weights, from the list as it stands.
  void ComputeWeights();
  /// True once every picture was tried and the weights computed.
  [[nodiscard]] bool loaded() const { return loaded_; }

 protected:
  void on_awake() override;
  void on_start() override;

 private:
  ks::Routine LoadAds();
  ks::Routine LoadPicture(std::size_t game, std::size_t picture);
  bool loaded_ = false;
};
