#pragma once
// Fades a widget group in or out over 1.05 s of game time, and switches its interaction at once: a group
// fading out stops taking input immediately, one fading in takes it while still nearly transparent. The
// fades run on this component and stop when it is switched off; two fades on one group both write its
// opacity until each one's time is up.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class WidgetGroup;
}

class UIFader : public ks::Component {
 public:
  KS_COMPONENT(UIFader)

  /// The fade time, the single-precision 1.05.
  static constexpr float kFadeTime = 1.05f;

  /// From the group's opacity now to 1; interactable and blocking input from now on. An absent group is
  /// logged and ignored.
  void Fade_In_UI(ks::Ref<ks::WidgetGroup> uiElement);
  /// From the group's opacity now to 0; not interactable and letting input through from now on.
  void Fade_Out_UI(ks::Ref<ks::WidgetGroup> uiElement);

 private:
  ks::Routine FadingCanvasGroup(ks::Ref<ks::WidgetGroup> cg, float start, float end, float lerpTime);
};
