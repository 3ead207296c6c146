#include "src/shared/menu_board.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/single_instance.h"
#include "engine/core/statics.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/panel_tween.h"
#include "src/gameplay/save_keys.h"

KS_STATIC_RESET({
  MenuBoard::isNext = false;
  MenuBoard::isBikeChanger = false;
});

MenuBoard* MenuBoard::Instance() { return ks::SingleInstance<MenuBoard>::get(); }

void MenuBoard::on_awake() { ks::SingleInstance<MenuBoard>::claim(*this, ks::InstancePolicy::ReplaceWithNew); }

void MenuBoard::PanelAnimIn(ks::Ref<ks::SceneObject> panel) {
  if (!panel) {
    engine().log().error("PanelAnimIn: the panel is missing from the scene");
    return;
  }
  start_routine(ShowRoutine(panel, next_move(*panel)));
}

void MenuBoard::PanelAnimOut(ks::Ref<ks::SceneObject> panel) {
  if (!panel) {
    engine().log().error("PanelAnimOut: the panel is missing from the scene");
    return;
  }
  start_routine(HideRoutine(panel, next_move(*panel)));
}

std::uint64_t MenuBoard::next_move(const ks::SceneObject& panel) {
  // A menu has a dozen panels; a list is all this needs. Numbers are taken before the routine starts,
  // since switching a panel on can show or hide others (and this one) from inside it.
  auto it = std::find_if(panel_moves_.begin(), panel_moves_.end(),
                         [&](const PanelMove& m) { return m.panel == panel.id(); });
  if (it == panel_moves_.end()) it = panel_moves_.insert(panel_moves_.end(), PanelMove{panel.id(), 0});
  it->latest = ++moves_;
  return moves_;
}

bool MenuBoard::is_latest_move(const ks::Ref<ks::SceneObject>& panel, std::uint64_t move) const {
  return std::any_of(panel_moves_.begin(), panel_moves_.end(),
                     [&](const PanelMove& m) { return m.panel == panel.id() && m.latest == move; });
}

ks::Routine MenuBoard::ShowRoutine(ks::Ref<ks::SceneObject> panel, std::uint64_t move) {
  panel->set_active(true);
  co_await ks::wait_real(0.5f);
  if (!panel || !is_latest_move(panel, move)) co_return;
  if (auto* tween = panel->get_component<ks::PanelTween>()) tween->play_in(true);
}

ks::Routine MenuBoard::HideRoutine(ks::Ref<ks::SceneObject> panel, std::uint64_t move) {
  if (auto* tween = panel->get_component<ks::PanelTween>()) tween->play_out(true);
  co_await ks::wait_real(1.0f);
  if (panel && is_latest_move(panel, move)) panel->set_active(false);
}

void MenuBoard::SelectLevel(int level) {
  ks::set(engine().store(), keys::Level, level);
  PanelAnimIn(loadingPanel2);
}
