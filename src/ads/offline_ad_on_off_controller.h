#pragma once
// One cross-promotion slot of a screen: shows the assigned promoted game's picture in the slot's format,
// and a tap on it opens that game's store page.
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "src/ads/offline_ads_data.h"

namespace ks {
class RawImage;
}

class OfflineAdOnOffController : public ks::Component {
 public:
  KS_COMPONENT(OfflineAdOnOffController)

  // --- set in the scene ---
  Cross_Promo_Ad_Type whichAd = Cross_Promo_Ad_Type::Icon;

  /// The slot's own image, found when ads are applied.
  ks::Ref<ks::RawImage> adTargetImage;
  /// The game drawn for the slot.
  Game_Cross_Promotion_Data cross_Pormoted_Game;

  /// Shows the assigned game's picture of this slot's format; a game without one leaves the slot as it
  /// was, one whose picture has not loaded switches the image off.
  void ApplyAds();

  void describe(nlohmann::json& out) const override;
};
