#pragma once
// The menu scene's panel manager and switchboard: picks the opening panel, shows and hides panels around
// their tween animators with fixed real-time waits, asks before quitting on the back key, and carries the
// handlers the menu's buttons call. Depends on the game's shared state, the ads starter and the engine.
#include <string>

#include "engine/core/handle.h"
#include "src/shared/menu_board.h"

namespace ks {
class SceneObject;
}  // namespace ks

class UIManager : public MenuBoard {
 public:
  KS_COMPONENT(UIManager)

  /// The panel manager of the current menu scene; every new one replaces the previous.
  static UIManager* Instance();
  // The scene's references, the panel show and hide, isNext and isBikeChanger are the board's
  // (src/shared/menu_board.h), where the pieces under the menu reach them.

  // --- back key ---
  void Exit();
  void BackFromQuit();

  // --- button handlers ---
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
  ks::Routine DelayedPanel(ks::Ref<ks::SceneObject> panel, float wait, std::string direction);
  ks::Ref<ks::SceneObject> canvas_child(const char* name) const;

  bool escapeKey = false;
};
