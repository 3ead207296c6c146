/*
 * Connects a button's click to a rewarded-ad request and keeps the button's state in step with ad
 * readiness. on_awake finds the button and wires the click, and on_update then works out
 * `interactable` afresh from `allowed` and AnyRewardedReady(). Code that wants to bar the button
 * must therefore set `allowed`, since a direct write to `interactable` is overwritten on the next
 * such update.
 */
#include "src/ads/rewarded_button.h"

#include <nlohmann/json.hpp>

#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "sdk/ads_sdk.h"
#include "sdk/first_network.h"
#include "sdk/mediation_network.h"
#include "src/ads/ads_starter.h"
#include "src/ads/max_ads_controller.h"

void RewardedButton::on_awake() {
  btn = object().get_component<ks::Button>();
  if (!btn) {
    engine().log().error("RewardedButton: no button on " + object().name());
    return;
  }
  // Holds a handle and not `this`, so a click arriving after the component is gone does nothing.
  btn->on_click.add("AdsStarter.ShowRewardedAd", [ref = ks::Ref<RewardedButton>(this)] {
    RewardedButton* self = ref.get();
    if (!self) return;
    if (AdsStarter* ads = AdsStarter::Instance())
      ads->ShowRewardedAd(self->reward_CallBack);
    else
      self->engine().log().error("Rewarded ad is not ready yet.");
  });
}

bool RewardedButton::AnyRewardedReady() {
  const AdsStarter* first = AdsStarter::Instance();
  if (first && first->rewardedAd && first->rewardedAd->can_show()) return true;
  // Reached only when the first network cannot show an ad. The controller supplies the unit ids
  // and the network the answer, so both must exist.
  const Max_Ads_Controller* max = Max_Ads_Controller::Instance();
  ks::Engine* engine = ks::Engine::current();
  ks::MediationNetwork* net = engine ? ks::AdsSdk::second_network(*engine) : nullptr;
  return max && net &&
         (net->is_rewarded_ready(max->RewardedAdUnitId) ||
          net->is_rewarded_interstitial_ready(max->RewardedInterstitialAdUnitId));
}

void RewardedButton::on_update() {
  const AdsStarter* first = AdsStarter::Instance();
  // Until the first network has a rewarded ad of its own, the scene's state stands.
  if (!btn || !first || !first->rewardedAd) return;
  btn->interactable = allowed && AnyRewardedReady();
}

void RewardedButton::describe(nlohmann::json& out) const {
  nlohmann::json actions = nlohmann::json::array();
  for (const auto& a : reward_CallBack.actions()) actions.push_back(a.label);
  out["reward_CallBack"] = std::move(actions);
}
