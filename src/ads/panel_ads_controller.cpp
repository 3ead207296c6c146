/*
 * Turns a panel's opening or closing into an interstitial request, with showStatus deciding which
 * of the two hooks leads to request().
 */
#include "src/ads/panel_ads_controller.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "engine/runtime/runtime.h"
#include "src/ads/ads_controller.h"
#include "src/ads/ads_data_manager.h"
#include "src/gameplay/save_keys.h"

void PanelAdsController::on_enable() {
  if (showStatus == ShowStatus::OnEnable) request();
}

void PanelAdsController::on_disable() {
  if (showStatus == ShowStatus::OnDisable) request();
}

// Exceptions end here as log entries, so a failing ad call cannot disturb the panel's own opening
// or closing.
void PanelAdsController::request() {
  try {
    if (ks::get(engine().store(), keys::Ads) != 0 || !AdsDataManager::isAdsInit) return;
    AdsController* ads = AdsController::Instance();
    if (!ads) return;
    // The cast goes by number, so both enums must keep equal values: Pause is passed on as 2.
    ads->ShowAds(static_cast<AdsController::PanelType>(panelType));
  } catch (const std::exception& e) {
    engine().log().exception(e.what());
  }
}

void PanelAdsController::describe(nlohmann::json& out) const {
  out["panelType"] = AdsController::name(static_cast<AdsController::PanelType>(panelType));
  out["showStatus"] = static_cast<int>(showStatus);
}
