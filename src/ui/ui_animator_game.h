#pragma once
// The gameplay scene's counterpart of UIAnimator: the pause, fail, complete, information and controls
// panels, each by its own handler taking "in" or "out", with waits in game time. The pause, fail and
// controls panels start their in-tweens after 0.0001 s, the others after 1 s; every panel is switched off
// 2 s after its out-tweens start. A new move of a panel ends the one before. The play panel's routine has
// no handler.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class UIAnimatorGame : public ks::Component {
 public:
  KS_COMPONENT(UIAnimatorGame)

  /// Single-precision waits (0.0001 is stored as 9.999999747e-05).
  static constexpr float kQuickIn = 0.0001f;
  static constexpr float kSlowIn = 1.0f;
  static constexpr float kOut = 2.0f;
  /// The play panel's out wait while the stored "Pause" is not 0.
  static constexpr float kPlayQuickOut = 0.0002f;

  /// The one of the current gameplay scene; every new one replaces the previous. Null before.
  static UIAnimatorGame* Instance();

  // --- the panels, set in the scene ---
  ks::Ref<ks::SceneObject> playPanel, pausePanel, failPanel, completePanel, infoPanel, controlPanel;

  void PausePanelAnimator(const std::string& direction);
  void FailPanelAnimator(const std::string& direction);
  void CompletePanelAnimator(const std::string& direction);
  void InfoPanelAnimator(const std::string& direction);
  void ControlPanelAnimator(const std::string& direction);

  /// The play panel's routine (no button calls it): out waits 0.0002 s when "Pause" is not 0. Start it
  /// on this component.
  ks::Routine PlayPanelRoutine(std::string direction);

 protected:
  void on_awake() override;

 private:
  void animate(const ks::Ref<ks::SceneObject>& panel, const char* handler, const std::string& direction,
               float in_wait, float out_wait);
};
