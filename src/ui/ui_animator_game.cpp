/*
 * The in-game panels use the same shared routine as the menu animator, but each handler chooses
 * its own waits. Most moves are started on this component under the handler's name, so a new one
 * replaces the last. The play panel differs: its routine is handed back to the caller unstarted by
 * this class, and its out wait depends on a stored counter.
 */
#include "src/ui/ui_animator_game.h"

#include "engine/core/log.h"
#include "engine/core/single_instance.h"
#include "engine/runtime/runtime.h"
#include "src/gameplay/save_keys.h"
#include "src/ui/ui_animator.h"

UIAnimatorGame* UIAnimatorGame::Instance() { return ks::SingleInstance<UIAnimatorGame>::get(); }

void UIAnimatorGame::on_awake() {
  ks::SingleInstance<UIAnimatorGame>::claim(*this, ks::InstancePolicy::ReplaceWithNew);
}

void UIAnimatorGame::animate(const ks::Ref<ks::SceneObject>& panel, const char* handler,
                             const std::string& direction, float in_wait, float out_wait) {
  if (!panel) {
    engine().log().error(std::string(handler) + ": the panel is missing from the scene");
    return;
  }
  panel_routine::start(*this, handler, panel, direction, in_wait, out_wait);
}

void UIAnimatorGame::PausePanelAnimator(const std::string& d) {
  animate(pausePanel, "PausePanelAnimator", d, kQuickIn, kOut);
}
void UIAnimatorGame::FailPanelAnimator(const std::string& d) {
  animate(failPanel, "FailPanelAnimator", d, kQuickIn, kOut);
}
void UIAnimatorGame::CompletePanelAnimator(const std::string& d) {
  animate(completePanel, "CompletePanelAnimator", d, kSlowIn, kOut);
}
void UIAnimatorGame::InfoPanelAnimator(const std::string& d) {
  animate(infoPanel, "InfoPanelAnimator", d, kSlowIn, kOut);
}
void UIAnimatorGame::ControlPanelAnimator(const std::string& d) {
  animate(controlPanel, "ControlPanelAnimator", d, kQuickIn, kOut);
}

// This is a plain function, not a coroutine, so the counter is read at the call and a later change
// does not alter the wait. It bypasses the start helper, so no earlier move is ended here.
ks::Routine UIAnimatorGame::PlayPanelRoutine(std::string direction) {
  // "Pause" is the pause placement's request counter; read here as a flag, absent meaning 0.
  const bool quick = ks::get(engine().store(), keys::PlacementCounter("Pause"), 0) != 0;
  if (!playPanel) {
    engine().log().error("PlayPanelRoutine: the panel is missing from the scene");
    // An empty routine is returned, as the shared one would use the absent panel.
    return {};
  }
  return panel_routine::run(playPanel, std::move(direction), kSlowIn, quick ? kPlayQuickOut : kOut);
}
