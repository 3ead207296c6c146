#pragma once
// A timed bar on its own: when shown it waits 2 s, then fills at Fill_Speed per second up to full.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class Slider;
}

class Loading_Bar_Animation : public ks::Component {
 public:
  KS_COMPONENT(Loading_Bar_Animation)

  ks::Ref<ks::Slider> _bar;
  float Fill_Speed = 0.5f;
  bool startFilling = false;

  void ChangeBool() { startFilling = true; }

 protected:
  void on_enable() override;
  void on_disable() override;
  void on_update() override;
};
