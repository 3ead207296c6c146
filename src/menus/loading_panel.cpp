/*
 * Runs a bar and a waiting routine side by side: on_update fills the bar and raises
 * loadingCompleted, which loadingRoutine waits for before it swaps the panels. on_enable clears
 * both flags before starting the routine, so a finished state from an earlier showing cannot
 * trigger the hand-over at once.
 */
#include "src/menus/loading_panel.h"

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/slider.h"
#include "src/ui/ui_manager.h"

void LoadingPanel::on_enable() {
  startFilling = false;
  loadingCompleted = false;
  if (_bar) _bar->set_value(0.0f);
  start_routine("loadingRoutine", loadingRoutine());
  invoke("ChangeBool", 2.0f, [this] { ChangeBool(); });
}

void LoadingPanel::on_disable() {
  // A delayed call outlives the panel being switched off; left alone it would start the next showing's
  // bar early.
  cancel_invoke("ChangeBool");
}

void LoadingPanel::on_update() {
  if (!startFilling) return;
  // With no bar to fill, completion is raised right after the delay, so the hand-over still
  // happens.
  if (!_bar) {
    startFilling = false;
    loadingCompleted = true;
    return;
  }
  if (_bar->value() < 1.0f) {
    _bar->set_value(_bar->value() + Fill_Speed * engine().time().delta_time());
  } else {
    startFilling = false;
    loadingCompleted = true;
  }
}

ks::Routine LoadingPanel::loadingRoutine() {
  co_await ks::wait_until([this] { return loadingCompleted; });
  loadingCompleted = false;
  UIManager* ui = UIManager::Instance();
  if (ui) {
    ui->PanelAnimOut(ks::Ref<ks::SceneObject>(object()));
    if (targetPanel) ui->PanelAnimIn(targetPanel);
  } else if (targetPanel) {
    targetPanel->set_active(true);
  }
  for (const auto& o : anyOtherObjectActivation)
    if (o) o->set_active(true);
}
