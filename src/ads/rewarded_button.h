#pragma once
// A button that offers a rewarded video. A click asks the first ad network for a rewarded ad (it falls
// back to the second network's rewarded ad, then to its rewarded interstitial); the reward actions set in
// the scene run only when a network reports that the player earned the reward, never on an early close.
// Once the first network has loaded a rewarded ad, the button is greyed out on every frame on which no
// rewarded ad of either network is ready.
#include "engine/core/action_list.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class Button;
}

class RewardedButton : public ks::Component {
 public:
  KS_COMPONENT(RewardedButton)

  // --- set in the scene ---
  /// What the reward is: the actions run when it is earned.
  ks::ActionList reward_CallBack;

  /// The button on the same object, found when the object first comes up.
  ks::Ref<ks::Button> btn;
  /// Whether something else (a ladder of videos) lets this button be pressed at all; readiness alone
  /// never makes a barred button pressable.
  bool allowed = true;

  /// Whether a rewarded ad of either network can be shown now.
  [[nodiscard]] static bool AnyRewardedReady();

  void describe(nlohmann::json& out) const override;

 protected:
  // Wires the click as the object first comes up, so a press in that same frame already asks for the ad.
  void on_awake() override;
  void on_update() override;
};
