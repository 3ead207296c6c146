/*
 * Runs each show or hide as a routine on the host that waits and then checks whether it still
 * applies. Each move takes a number from one shared counter and stores it as the panel's latest.
 * After its wait a routine goes on only if the panel still exists and its own number is still the
 * stored one.
 */
#include "engine/ui/panel_moves.h"

#include <algorithm>
#include <string>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/panel_tween.h"

namespace ks {

void PanelMoves::show(Component& host, const Ref<SceneObject>& panel, float in_wait, std::string_view who) {
  if (!panel) {
    host.engine().log().error(std::string(who) + ": the panel is missing from the scene");
    return;
  }
  host.start_routine(show_routine(panel, next_move(*panel), in_wait));
}

void PanelMoves::hide(Component& host, const Ref<SceneObject>& panel, float out_wait, std::string_view who) {
  if (!panel) {
    host.engine().log().error(std::string(who) + ": the panel is missing from the scene");
    return;
  }
  host.start_routine(hide_routine(panel, next_move(*panel), out_wait));
}

std::uint64_t PanelMoves::next_move(const SceneObject& panel) {
  // A screen has a dozen panels; a list is all this needs. Numbers are taken before the routine starts,
  // since switching a panel on can show or hide others (and this one) from inside it.
  auto it = std::find_if(moves_.begin(), moves_.end(), [&](const Move& m) { return m.panel == panel.id(); });
  if (it == moves_.end()) it = moves_.insert(moves_.end(), Move{panel.id(), 0});
  // Counting starts at 1, so the 0 of a fresh entry matches no move. If a show takes 1 and a hide
  // then takes 2, the show wakes to find 2 and leaves without playing its in-tweens.
  it->latest = ++count_;
  return count_;
}

bool PanelMoves::is_latest(const Ref<SceneObject>& panel, std::uint64_t move) const {
  return std::any_of(moves_.begin(), moves_.end(),
                     [&](const Move& m) { return m.panel == panel.id() && m.latest == move; });
}

Routine PanelMoves::show_routine(Ref<SceneObject> panel, std::uint64_t move, float wait) {
  // Switched on before the wait, so a tween with start_hidden that has not played yet holds its
  // hidden pose meanwhile.
  panel->set_active(true);
  co_await wait_real(wait);
  if (!panel || !is_latest(panel, move)) co_return;
  if (auto* tween = panel->get_component<PanelTween>()) tween->play_in(true);
}

Routine PanelMoves::hide_routine(Ref<SceneObject> panel, std::uint64_t move, float wait) {
  // The out-tweens start at once, so the wait has to cover their delay and duration; switching off
  // earlier makes PanelTween::on_disable jump them to their end pose.
  if (auto* tween = panel->get_component<PanelTween>()) tween->play_out(true);
  co_await wait_real(wait);
  if (panel && is_latest(panel, move)) panel->set_active(false);
}

}  // namespace ks
