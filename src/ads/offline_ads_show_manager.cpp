/*
 * Keeps one link opener alive across scene loads and checks each link against the configured store
 * address before the platform sees it.
 */
#include "src/ads/offline_ads_show_manager.h"

#include "engine/core/single_instance.h"
#include "engine/runtime/runtime.h"
#include "src/ads/offline_ad_dealer.h"
#include "src/ads/store_page.h"

OfflineAdsShowManager* OfflineAdsShowManager::Instance() {
  return ks::SingleInstance<OfflineAdsShowManager>::get();
}

void OfflineAdsShowManager::on_awake() {
  if (ks::SingleInstance<OfflineAdsShowManager>::claim(*this, ks::InstancePolicy::KeepFirstDestroyLater))
    object().survive_loads();
}

void OfflineAdsShowManager::OpenLink(const std::string& url) {
  const OfflineAdDealer* dealer = OfflineAdDealer::Instance();
  // The dealer's address wins when a dealer exists. The test below adds a "?" to it, so a longer
  // path that merely begins with the store address is refused.
  const std::string store = dealer ? dealer->storePageAddress : std::string(store_page::kStorePageAddress);
  // Links come with the scene's and the documents' data: only the store's own https pages are opened.
  if (!store.starts_with("https://") || !url.starts_with(store + "?")) {
    engine().log().error("Cross-promotion link not opened: not a page of the game's store");
    return;
  }
  engine().app().open_url(url);
}
