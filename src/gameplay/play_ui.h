#pragma once
// The HUD of a run started from the older selection menu: it shows the bike chosen there ("bike" 1..3),
// pauses by freezing the player's body (kinematic) and silencing the sound, resumes, and leads to the
// next level, a retry or home by scene name. Back pauses; back again while paused quits.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
class Text;
}  // namespace ks

class playUI : public ks::Component {
 public:
  KS_COMPONENT(playUI)

  ks::Ref<ks::SceneObject> LevelCompletePanel;
  ks::Ref<ks::SceneObject> LevelPausePanel;
  ks::Ref<ks::SceneObject> LevelFailedPanel;
  /// Its child "PlayUI" holds the in-run controls.
  ks::Ref<ks::SceneObject> MainCanvas;
  ks::Ref<ks::SceneObject> Player1, Player2, Player3;
  /// Set by "next level"; the selection menu reads and clears it (opening on its level panel).
  static inline bool IsNextLevel = false;
  bool IsCamOn = false;
  float time = 0.0f;
  ks::Ref<ks::Text> TimeText, BestTime;
  ks::Ref<ks::SceneObject> AdsPanel;
  bool escKey = false;

  void CheckPlayer();
  void OnPauseButton();
  void OnResumeButton();
  void OnClickNext();
  void OnRetryButton();
  void OnHomeButton();
  void OpenURL(const std::string& uRL);

 protected:
  void on_awake() override;
  void on_update() override;

 private:
  ks::SceneObject* play_controls() const;
  void set_player_frozen(bool frozen);
};
