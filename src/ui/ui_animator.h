#pragma once
// Shows and hides the menu's fixed panels on request, one handler per panel, each taking "in" or "out"
// (case-sensitive; anything else does nothing). Going in, the panel is switched on at once and its
// in-tweens start 1 s of game time later; going out, its out-tweens start at once and it is switched off
// 2 s of game time later. A new move of a panel ends the one before, so a panel brought back in while
// its "out" is still waiting stays on. An alternative to the panel manager's PanelAnimIn/PanelAnimOut,
// which wait in real time.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class UIAnimator : public ks::Component {
 public:
  KS_COMPONENT(UIAnimator)

  static constexpr float kInWait = 1.0f;
  static constexpr float kOutWait = 2.0f;

  /// The one of the current menu scene; every new one replaces the previous. Null before.
  static UIAnimator* Instance();

  // --- the panels, set in the scene (absent ones are logged when asked for) ---
  ks::Ref<ks::SceneObject> loadingPanel, privacyPanel, withdrawConsentPanel, currencyPurchasePanel,
      outOfCashPanel, mainPanel, creditsPanel, giftsPanel, garagePanel;
  ks::Ref<ks::SceneObject> nextPanel;  // no handler uses it
  ks::Ref<ks::SceneObject> modePanel, speedLevelPanel, stuntLevelPanel, scificLevelPanel, LavaLevelPanel,
      BonusLevelPanel, levelPanel, setingsPanel;

  void MainAnimator(const std::string& direction);
  void ModeAnimator(const std::string& direction);
  void GarageAnimator(const std::string& direction);
  void PrivacyAnimator(const std::string& direction);
  void SpeedLevelAnimator(const std::string& direction);
  void StuntLevelAnimator(const std::string& direction);
  void ScificLevelAnimator(const std::string& direction);
  void LavaLevelAnimator(const std::string& direction);
  void LoadingAnimator(const std::string& direction);
  void ConsentAnimator(const std::string& direction);
  void CurrencyAnimator(const std::string& direction);
  void OutOfCashAnimator(const std::string& direction);
  void SettingsAnimator(const std::string& direction);
  void InfoAnimator(const std::string& direction);
  void BonusAnimator(const std::string& direction);
  void LevelAnimator(const std::string& direction);
  void GiftAnimator(const std::string& direction);

 protected:
  void on_awake() override;

 private:
  void animate(const ks::Ref<ks::SceneObject>& panel, const char* handler, const std::string& direction);
};

namespace panel_routine {
/// The routine both animators share: "in" switches `panel` on, waits `in_wait` game seconds and plays its
/// in-tweens (and its children's); "out" plays the out-tweens, waits `out_wait` and switches it off.
ks::Routine run(ks::Ref<ks::SceneObject> panel, std::string direction, float in_wait, float out_wait);
/// Starts `run` on `host` under the routine name `handler`, ending that handler's earlier move first;
/// a direction other than "in" or "out" does nothing.
void start(ks::Component& host, const char* handler, ks::Ref<ks::SceneObject> panel,
           const std::string& direction, float in_wait, float out_wait);
}  // namespace panel_routine
