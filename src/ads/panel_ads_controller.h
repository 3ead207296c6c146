#pragma once
// Carried by a panel that stands for an interstitial placement: the panel itself asks the dispatcher for
// its placement's interstitial when it opens (or, as the scene says, when it closes). No request is made
// while ads are removed or before the first ad network has finished starting.
#include "engine/core/component.h"

class PanelAdsController : public ks::Component {
 public:
  KS_COMPONENT(PanelAdsController)

  enum class PanelType : int {
    Exit = 0,
    Fail = 1,
    Pause = 2,
    Complete = 3,
    Level_Loading = 4,
    Splash_Loading = 5
  };
  enum class ShowStatus : int { OnEnable = 0, OnDisable = 1 };

  // --- set in the scene ---
  PanelType panelType = PanelType::Splash_Loading;
  ShowStatus showStatus = ShowStatus::OnEnable;

  void describe(nlohmann::json& out) const override;

 protected:
  void on_enable() override;
  void on_disable() override;

 private:
  void request();
};
