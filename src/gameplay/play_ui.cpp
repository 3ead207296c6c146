/*
 * Shows the chosen bike at start-up, then moves the run between playing, paused and leaving.
 * Pausing and resuming switch the same four things in opposite directions: the controls, the pause
 * panel, the player's kinematic state and the sound volume. The exits to other scenes first put
 * back the volume they might have left at zero.
 */
#include "src/gameplay/play_ui.h"

#include "engine/app/app.h"
#include "engine/audio/listener.h"
#include "engine/core/scene_object.h"
#include "engine/core/statics.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/runtime/runtime.h"
#include "src/gameplay/save_keys.h"
#include "src/shared/classic_run.h"

KS_STATIC_RESET({ playUI::IsNextLevel = false; });

namespace {
void show(const ks::Ref<ks::SceneObject>& o, bool on) {
  if (o) o->set_active(on);
}
}  // namespace

void playUI::on_awake() {
  // Player1 is the fallback: CheckPlayer changes nothing when the stored bike is outside 1 to 3.
  show(Player1, true);
  CheckPlayer();
}

void playUI::CheckPlayer() {
  const int bike = ks::get(engine().store(), keys::StandBike);
  if (bike < 1 || bike > 3) return;
  show(Player1, bike == 1);
  show(Player2, bike == 2);
  show(Player3, bike == 3);
}

void playUI::on_update() {
  if (!engine().input().back_pressed()) return;
  // escKey stays set from a pause made with back until OnResumeButton clears it; in between,
  // another back press quits.
  if (escKey) {
    engine().quit();
    return;
  }
  OnPauseButton();
  escKey = true;
}

// Searches only the canvas's direct children; callers must accept null.
ks::SceneObject* playUI::play_controls() const {
  if (!MainCanvas) return nullptr;
  for (std::size_t i = 0; i < MainCanvas->child_count(); ++i)
    if (MainCanvas->child(i).name() == "PlayUI") return &MainCanvas->child(i);
  return nullptr;
}

void playUI::set_player_frozen(bool frozen) {
  ks::SceneObject* player = engine().find_with_tag("Player");
  auto* body = player ? player->get_component<ks::Rigidbody>() : nullptr;
  // A kinematic body is not moved by forces or gravity, so the bike holds its place although
  // pausing leaves the time scale alone.
  if (body) body->set_kinematic(frozen);
}

void playUI::OnPauseButton() {
  if (ks::SceneObject* controls = play_controls()) controls->set_active(false);
  show(LevelPausePanel, true);
  set_player_frozen(true);
  engine().audio_listener().set_volume(0.0f);
}

void playUI::OnResumeButton() {
  escKey = false;
  show(LevelPausePanel, false);
  set_player_frozen(false);
  if (ks::SceneObject* controls = play_controls()) controls->set_active(true);
  engine().time().set_time_scale(1.0f);
  engine().audio_listener().set_volume(1.0f);
}

void playUI::OnClickNext() {
  // Static, so it survives the scene load below.
  IsNextLevel = true;
  engine().audio_listener().set_volume(1.0f);
  // Next and home clear the fail count; a retry keeps it.
  ks::set(engine().store(), keys::Fails, 0);
  engine().scenes().load("MainMenu");
}

void playUI::OnRetryButton() {
  engine().time().set_time_scale(1.0f);
  engine().audio_listener().set_volume(1.0f);
  // The retried run is again one of the older screens'.
  classic_run::requested = true;  // LevelSelection::GameLoad
  engine().scenes().load("GamePlay");
}

void playUI::OnHomeButton() {
  ks::set(engine().store(), keys::Fails, 0);
  engine().time().set_time_scale(1.0f);
  engine().audio_listener().set_volume(1.0f);
  engine().scenes().load("MainMenu");
}

void playUI::OpenURL(const std::string& uRL) { engine().app().open_url(uRL); }
