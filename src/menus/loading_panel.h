#pragma once
// A loading panel's timed bar: when the panel is shown the bar waits 2 s, fills at Fill_Speed per second,
// and once full the panel hands over: it slides out, targetPanel slides in and the extra objects switch
// on. The hand-over comes 2 + 1 / Fill_Speed seconds after the panel was shown.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
class Slider;
}  // namespace ks

class LoadingPanel : public ks::Component {
 public:
  KS_COMPONENT(LoadingPanel)

  ks::Ref<ks::Slider> _bar;
  float Fill_Speed = 0.5f;  // bar units per second
  bool startFilling = false;
  bool loadingCompleted = false;
  ks::Ref<ks::SceneObject> targetPanel;
  std::vector<ks::Ref<ks::SceneObject>> anyOtherObjectActivation;

  void ChangeBool() { startFilling = true; }

 protected:
  void on_enable() override;
  void on_disable() override;
  void on_update() override;

 private:
  ks::Routine loadingRoutine();
};
