#pragma once
// A screen with cross-promotion slots: each time it opens, every slot gets a promoted game drawn by weight
// and shows that game's picture; a moment later the slots without a picture are switched off.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/random.h"
#include "src/ads/offline_ads_data.h"

class OfflineAdOnOffController;

class OfflineAdsManager : public ks::Component {
 public:
  KS_COMPONENT(OfflineAdsManager)

  /// The slots (set in the scene, or found on this object and below it the first time it opens).
  std::vector<ks::Ref<OfflineAdOnOffController>> offlineAdsShowManager;
  /// The games drawn for the slots, by slot index, while the screen is open.
  std::vector<Game_Cross_Promotion_Data> cross_Promoted_Games;
  ks::Random rand;

 protected:
  void on_enable() override;
  void on_disable() override;

 private:
  ks::Routine ShowAvailable();
  ks::RoutineHandle visibility_;
};
