#pragma once
// The game's own privacy screen in the start scene: records the player's acceptance in the saved game and
// moves on to the next scene after a fixed wait of real time, showing an app-open ad on the way. (The ad
// network's consent form is the consent controller's.)
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class Button;
class Engine;
class SceneObject;
}  // namespace ks

class GDPRCompliance : public ks::Component {
 public:
  KS_COMPONENT(GDPRCompliance)

  /// The most recently created one.
  static GDPRCompliance* Instance();

  // --- set in the scene (the buttons' own actions do the work) ---
  ks::Ref<ks::SceneObject> gdprPanel;
  ks::Ref<ks::SceneObject> mainPanel;
  ks::Ref<ks::Button> consentOkay;

  /// Before acceptance: stores the first-start audio and control defaults. After: moves on again.
  void StartGame();
  /// Stores the acceptance, reports a new player to the analytics and moves on.
  void ConsentGiven();
  /// Withdraws the acceptance and starts the game over from the start scene.
  void ConsentWithDrawn();
  /// The same from any scene (the menu's privacy panel): stores the withdrawal, loads the start scene.
  static void withdraw_consent(ks::Engine& engine);
  /// Opens the privacy policy (the address is set on the button in the scene).
  void OpenURL(const std::string& url);

  /// Real seconds before the app-open ad, then before the next scene.
  static constexpr float kWait = 8.0f;
  static constexpr float kAfterAd = 0.5f;

 protected:
  void on_awake() override;
  void on_start() override;

 private:
  ks::Routine LoadingRoutine();
};
