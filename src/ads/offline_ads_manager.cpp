/*
 * Deals promoted games to the slots beneath this object each time it is enabled, then shows the
 * slots that have a usable image. The slot list is gathered once and kept, while the drawn games
 * last only until on_disable.
 */
#include "src/ads/offline_ads_manager.h"

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/raw_image.h"
#include "src/ads/offline_ad_dealer.h"
#include "src/ads/offline_ad_on_off_controller.h"

void OfflineAdsManager::on_enable() {
  if (offlineAdsShowManager.empty()) {
    std::vector<OfflineAdOnOffController*> found;
    object().get_components_in_children<OfflineAdOnOffController>(found, true);
    for (OfflineAdOnOffController* slot : found) offlineAdsShowManager.emplace_back(slot);
  }
  OfflineAdDealer* dealer = OfflineAdDealer::Instance();
  // No promoted games (no dealer, or a document with none): the slots keep their looks and hide below.
  if (dealer && !dealer->cross_Promotion_Data.empty()) {
    for (std::size_t i = 0; i < offlineAdsShowManager.size(); ++i) {
      // With weights 30 and 70 the running sums are 30 and 100, so a draw of 0.5 gives threshold
      // 50 and picks index 1. Draws are independent, so two slots may get the same game.
      const int pick = dealer->GetRandomAd();
      const auto index = static_cast<std::size_t>(pick) < dealer->cross_Promotion_Data.size()
                             ? static_cast<std::size_t>(pick)
                             : 0u;
      cross_Promoted_Games.push_back(dealer->cross_Promotion_Data[index]);
    }
    // Pairs by index, which relies on on_disable having emptied the list; leftovers would be dealt
    // again ahead of the new draws.
    for (std::size_t i = 0; i < offlineAdsShowManager.size() && i < cross_Promoted_Games.size(); ++i) {
      OfflineAdOnOffController* slot = offlineAdsShowManager[i].get();
      if (!slot) continue;
      slot->cross_Pormoted_Game = cross_Promoted_Games[i];
      slot->ApplyAds();
    }
  }
  // Stops the earlier check so that only one is pending after a quick re-enable.
  if (visibility_) stop_routine(visibility_);
  visibility_ = start_routine(ShowAvailable());
}

void OfflineAdsManager::on_disable() { cross_Promoted_Games.clear(); }

ks::Routine OfflineAdsManager::ShowAvailable() {
  co_await ks::wait_real(0.1f);
  for (const auto& ref : offlineAdsShowManager) {
    OfflineAdOnOffController* slot = ref.get();
    if (!slot) continue;
    const ks::RawImage* image = slot->object().get_component<ks::RawImage>();
    slot->object().set_active(image && image->enabled());
  }
}
