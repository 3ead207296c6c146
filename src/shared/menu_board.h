#pragma once
// The menu's switchboard as the pieces under it see it: the scene's references to the menu's panels and
// garage controls, the panel show and hide, and the requests a level run leaves for the next menu.
// UIManager (src/ui) is the one kind of board; the coin balance, the bike's upgrades, its paint and the
// rider's outfit reach the menu through this, so they sit below the menu and the level run alike.
// Depends on the engine's core, store and UI.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/ui/panel_moves.h"

namespace ks {
class SceneObject;
class Slider;
class Text;
class Button;
}  // namespace ks

class MenuBoard : public ks::Component {
 public:
  /// The board of the current menu scene; every new one replaces the previous. Null outside the menu.
  static MenuBoard* Instance();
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
  ks::Ref<ks::Text> speedUpgradesIndicator, accUpgradesIndicator, inAirUpgradesIndicator,
      wheelUpgradesIndicator;
  ks::Ref<ks::Text> speedUpgradesIndicator2, accUpgradesIndicator2, inAirUpgradesIndicator2,
      wheelUpgradesIndicator2;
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
  // The latest show or hide of a panel wins (ks::PanelMoves), so a hide's late switch-off never lands on
  // a panel shown again since (fast Garage -> Back round trips).

  /// Stores the level to play and brings in the level loading panel.
  void SelectLevel(int level);

 protected:
  MenuBoard() = default;
  /// Records this board as the instance; a board that overrides it calls it first.
  void on_awake() override;

 private:
  ks::PanelMoves panels_;
};
