/*
 * Each frame the store's count of unsaved changes drives both the timed retries and the warning
 * strip, while the dialog about a damaged save is decided once at start. Both panels are switched
 * through one helper that acts only on a change of state, so it can be called every frame.
 */
#include "src/ui/save_notice.h"

#include <filesystem>

#include <fmt/format.h>

#include "engine/runtime/runtime.h"
#include "engine/ui/panel_tween.h"
#include "engine/ui/text.h"

namespace {

// Play-in restarts only on a real switch to on; switching off is immediate, with no out-tween.
void show(const ks::Ref<ks::SceneObject>& panel, bool on) {
  if (!panel || panel->active_self() == on) return;
  panel->set_active(on);
  if (auto* tween = panel->get_component<ks::PanelTween>(); tween && on) tween->play_in(true);
}

}  // namespace

std::string SaveNotice::kept_aside_message(const std::string& where) {
  return fmt::format(
      "Your saved game could not be read,\nso a new game has started.\n"
      "The old save was kept, untouched, in:\n{}",
      where);
}

std::string SaveNotice::unsaved_message(const std::string& reason) {
  return fmt::format("Progress could not be saved: {}. It is kept, and saved as soon as the disk allows.",
                     reason);
}

void SaveNotice::on_start() {
  const auto& where = engine().store().kept_aside();
  if (where.empty()) return;
  engine().log().info(fmt::format("Telling the player the damaged save was kept in {}.", where.string()));
  std::error_code ec;
  // The error-code overload does not throw; if it fails, the path is shown as the store gave it.
  const auto shown = std::filesystem::absolute(where, ec);
  if (keptAsideText) keptAsideText->set_text(kept_aside_message((ec ? where : shown).string()));
  show(keptAsidePanel, true);
}

void SaveNotice::on_update() {
  ks::Store& store = engine().store();
  const double now = engine().time().real_time();
  if (store.unsaved() > 0) {
    // Zero means no retry is scheduled. Changes first seen unsaved at 10.0 s are flushed at 13.0
    // s, then 16.0 s.
    if (retry_at_ == 0.0) retry_at_ = now + kRetrySeconds;
    if (now >= retry_at_) {
      retry_at_ = now + kRetrySeconds;
      store.flush();  // Room again: this writes what waited, and the strip goes.
    }
  }
  // Counted again after the flush, so a successful retry hides the strip in this same frame.
  const bool failing = store.unsaved() > 0;
  if (!failing) retry_at_ = 0.0;
  if (failing && store.save_problem() != shown_) {
    shown_ = store.save_problem();
    if (unsavedText) unsavedText->set_text(unsaved_message(shown_));
  }
  if (!failing) shown_.clear();
  show(unsavedBar, failing);
}

void SaveNotice::Dismiss() { show(keptAsidePanel, false); }
