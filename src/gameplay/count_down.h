#pragma once
// The count-down child of the start panel: its animation, switched on by the start sequence. Counts
// "3", "2", "1" and "GO!" on its text, one step a second of game time, popping each step in.
#include "engine/core/component.h"

class CountDown : public ks::Component {
 public:
  KS_COMPONENT(CountDown)

  /// Seconds each number stays; the start sequence waits 3.5 s, so "GO!" shows for the last half second.
  float step = 1.0f;

 protected:
  void on_enable() override;

 private:
  ks::Routine Animate();
};
