#pragma once
// The menu scene's panel manager and switchboard: picks the opening panel, shows and hides panels around
// their tween animators with fixed real-time waits, asks before quitting on the back key, and carries the
// handlers the menu's buttons call.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
class Slider;
class Text;
class Button;
}  // namespace ks

class UIManager : public ks::Component {
 public:
  KS_COMPONENT(UIManager)

  /// The panel manager of the current menu scene; every new one replaces the previous.
  static UIManager* Instance();
  /// Requests from a level run: open the menu on the level grid / the garage. Each is cleared when acted on.
  static inline bool isNext = false;
  static inline bool isBikeChanger = false;

  // --- set in the scene ---
  ks::Ref<ks::SceneObject> mainUiCanvas;
  std::vector<ks::Ref<ks::SceneObject>> playerCars;
  ks::Ref<ks::SceneObject> playerCarPos;
  ks::Ref<ks::SceneObject> playerCarParentRamp;
  ks::Ref<ks::Slider> speedOfBikeSlider, accelerationOfBikeSlider, inAirRotationOfBikeSlider,
      wheelieStrengthOfBikeSlider;
  ks::Ref<ks::Text> speedUpgradesIndicator, accUpgradesIndicator, inAirUpgradesIndicator, wheelUpgradesIndicator;
  ks::Ref<ks::Text> speedUpgradesIndicator2, accUpgradesIndicator2, inAirUpgradesIndicator2, wheelUpgradesIndicator2;
  ks::Ref<ks::Text> CostspeedUpgradesIndicator, CostaccUpgradesIndicator, CostinAirUpgradesIndicator,
      CostwheelUpgradesIndicator;
  /// The four upgrade buy buttons (speed, acceleration, in-air, wheelie): not interactable on a locked bike.
  std::vector<ks::Ref<ks::Button>> upgradeButtons;
  ks::Ref<ks::SceneObject> lockIcon, circle, nextButton, unlockButton;
  ks::Ref<ks::SceneObject> unlockColorBikeButton;
  ks::Ref<ks::SceneObject> unlockColorDriverButton;
  std::vector<ks::Ref<ks::Button>> colorButtons;
  std::vector<ks::Ref<ks::Button>> drivercolorButtons;
  ks::Ref<ks::SceneObject> outOfCurrency;
  ks::Ref<ks::SceneObject> levelPanel;
  ks::Ref<ks::SceneObject> purchasePanel, purchasePanel2, purchasePanel3;
  ks::Ref<ks::SceneObject> loadingPanel;
  ks::Ref<ks::SceneObject> loadingPanel2;
  ks::Ref<ks::SceneObject> garageBike;
  ks::Ref<ks::Button> privacyButton;

  // --- panel operations ---
  /// Switches the panel on at once and starts its in-tweens 0.5 s of real time later.
  void PanelAnimIn(ks::Ref<ks::SceneObject> panel);
  /// Starts the panel's out-tweens and switches it off 1 s of real time later.
  void PanelAnimOut(ks::Ref<ks::SceneObject> panel);
  // The latest show or hide of a panel wins: one still waiting on that panel does nothing when its wait
  // ends, so a hide's late switch-off never lands on a panel shown again since (fast Garage -> Back round
  // trips).

  // --- back key ---
  void Exit();
  void BackFromQuit();

  // --- button handlers ---
  void SelectLevel(int level);
  void SkipLevel();
  void ClaimReward();
  void ShowRewarded(const std::string& rewardItem);
  void SelectVehicle();
  /// Buys one upgrade ("Speed", "Acc", "Air" or "Wheel") of the bike on show.
  void UpgradeBike(const std::string& whichFeature);
  /// Previews the paint of the paint button `colorObject` on the bike on show.
  void ApplyColor(ks::Ref<ks::SceneObject> colorObject);
  /// Dresses the garage rider in outfit `whichColor`.
  void DriverColorChanger(int whichColor);
  /// Unlocks the outfit worn (true) or the paint on show (false).
  void UnlockColor(bool isDriver);
  /// Keeps the paint on show for the level, then saves the outfit worn.
  void SaveBikeColor();
  void OpenURL(const std::string& url);

 protected:
  void on_awake() override;
  void on_start() override;
  void on_update() override;

 private:
  ks::Routine ShowRoutine(ks::Ref<ks::SceneObject> panel, std::uint64_t move);
  ks::Routine HideRoutine(ks::Ref<ks::SceneObject> panel, std::uint64_t move);
  ks::Routine DelayedPanel(ks::Ref<ks::SceneObject> panel, float wait, std::string direction);
  ks::Ref<ks::SceneObject> canvas_child(const char* name) const;
  /// A new show or hide of `panel`: its number, which makes every earlier one stale.
  std::uint64_t next_move(const ks::SceneObject& panel);
  [[nodiscard]] bool is_latest_move(const ks::Ref<ks::SceneObject>& panel, std::uint64_t move) const;

  bool escapeKey = false;
  struct PanelMove {
    ks::ObjectId panel;
    std::uint64_t latest = 0;
  };
  std::vector<PanelMove> panel_moves_;
  std::uint64_t moves_ = 0;
};
