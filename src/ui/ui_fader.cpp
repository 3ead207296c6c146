/*
 * Each fade starts a per-frame routine on this component from the group's present opacity and
 * flips the input flags in the same call, so input follows the request while opacity follows the
 * clock.
 */
#include "src/ui/ui_fader.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/widget_group.h"

void UIFader::Fade_In_UI(ks::Ref<ks::WidgetGroup> uiElement) {
  ks::WidgetGroup* group = uiElement.get();
  if (!group) {
    engine().log().error("Fade_In_UI: the widget group is missing");
    return;
  }
  // Starting from the present opacity avoids a jump when the group is caught halfway through
  // another fade.
  const float from = group->alpha;
  start_routine(FadingCanvasGroup(uiElement, from, 1.0f, kFadeTime));
  group->interactable = true;
  group->blocks_raycasts = true;
}

void UIFader::Fade_Out_UI(ks::Ref<ks::WidgetGroup> uiElement) {
  ks::WidgetGroup* group = uiElement.get();
  if (!group) {
    engine().log().error("Fade_Out_UI: the widget group is missing");
    return;
  }
  const float from = group->alpha;
  start_routine(FadingCanvasGroup(uiElement, from, 0.0f, kFadeTime));
  group->interactable = false;
  group->blocks_raycasts = false;
}

ks::Routine UIFader::FadingCanvasGroup(ks::Ref<ks::WidgetGroup> cg, float start, float end, float lerpTime) {
  const ks::Time& time = engine().time();
  const double started = time.game_time();
  for (;;) {
    // The group can be destroyed while the routine waits, so the handle is tested again before
    // each write.
    if (!cg) co_return;
    const float t = static_cast<float>(time.game_time() - started) / lerpTime;
    cg->alpha = start + (end - start) * std::clamp(t, 0.0f, 1.0f);
    // Tested after the write, so the last write uses the full fraction.
    if (t >= 1.0f) co_return;
    co_await ks::end_of_frame();
  }
}
