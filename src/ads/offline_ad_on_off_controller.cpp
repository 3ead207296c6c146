/*
 * Fills one cross-promotion slot from the game assigned to it and wires the tap that opens the
 * store. ApplyAds reads cross_Pormoted_Game, so the caller must assign that first;
 * OfflineAdsManager does so and later decides from the image's enabled flag whether the slot stays
 * active.
 */
#include "src/ads/offline_ad_on_off_controller.h"

#include <nlohmann/json.hpp>

#include "engine/app/app.h"
#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/raw_image.h"
#include "src/ads/offline_ad_dealer.h"
#include "src/ads/store_page.h"

void OfflineAdOnOffController::ApplyAds() {
  adTargetImage = object().get_component<ks::RawImage>();
  const OfflineAdDealer* dealer = OfflineAdDealer::Instance();
  if (!dealer || dealer->cross_Promotion_Data.empty() || !adTargetImage) return;
  const OfflineAdsData* picture = nullptr;
  // The first picture of the slot's format wins; later ones of the same format are ignored.
  for (const OfflineAdsData& p : cross_Pormoted_Game.GameAdsData)
    if (p.adType == whichAd) {
      picture = &p;
      break;
    }
  if (!picture) return;
  if (!picture->adTexture) {
    adTargetImage->set_enabled(false);
    return;
  }
  adTargetImage->texture = picture->adTexture;
  ks::SceneObject& target = adTargetImage->object();
  ks::Button* button = target.get_component<ks::Button>();
  // Clearing first keeps repeated calls from stacking handlers, which would open the page once per
  // earlier call.
  if (button)
    button->on_click.clear();
  else
    button = &target.add_component<ks::Button>();
  // The handler holds its own copy of the link, so it keeps the game shown here even if the slot
  // is reassigned before the next ApplyAds.
  button->on_click.add("OpenStorePage(" + cross_Pormoted_Game.targetLink + ")",
                       [ref = ks::Ref<OfflineAdOnOffController>(this), id = cross_Pormoted_Game.targetLink] {
                         OfflineAdOnOffController* self = ref.get();
                         if (!self) return;
                         const OfflineAdDealer* d = OfflineAdDealer::Instance();
                         store_page::open(
                             self->engine(), id, store_page::without_whitespace(ks::App::company_name()),
                             d ? std::string_view(d->storePageAddress) : store_page::kStorePageAddress);
                       });
  adTargetImage->set_enabled(true);
}

void OfflineAdOnOffController::describe(nlohmann::json& out) const {
  out["whichAd"] = static_cast<int>(whichAd);
  out["game"] = cross_Pormoted_Game.gameName;
}
