#pragma once
// The game's own cross-promotion data: one picture of a promoted game (OfflineAdsData) and one promoted
// game with its weight, store identifier and pictures (Game_Cross_Promotion_Data). Both travel inside the
// remote document "OfflineAdsData".
#include <memory>
#include <string>
#include <vector>

#include "engine/net/json_record.h"

/// Picture formats.
enum class Cross_Promo_Ad_Type : int {
  Icon = 0,
  Leti_Reactangle = 1,
  Khari_Rectangle = 2,
  Banner = 3,
  InterAd = 4
};

template <>
struct ks::json::EnumRange<Cross_Promo_Ad_Type> {
  static constexpr int min = 0, max = 4;
};

struct OfflineAdsData {
  Cross_Promo_Ad_Type adType = Cross_Promo_Ad_Type::Icon;
  /// Where the picture lives; the loader waits until it is set.
  std::string downloadingAddress;
  bool adLoaded = false;
  /// The picture shown (a texture the renderer knows); a document cannot carry one.
  std::shared_ptr<void> adTexture;

  static const ks::json::Schema<OfflineAdsData>& json_schema();
};

struct Game_Cross_Promotion_Data {
  std::string gameName;
  /// The game's weight in the draw, 0 to 100.
  float promotionFrequency = 0.0f;
  /// The game's store identifier (the store page's `id`).
  std::string targetLink;
  std::vector<OfflineAdsData> GameAdsData;
  /// Running sum of the weights up to and including this game, computed by the loader.
  double accumulatedChance = 0.0;

  static const ks::json::Schema<Game_Cross_Promotion_Data>& json_schema();
};
