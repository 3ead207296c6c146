/*
 * Builds the pause controls and bike badges for a run, but only when the static mark GameLoad is
 * set. One playUI component is the hub: the buttons call its methods, and it holds pointers to the
 * canvas, the badges and the pause panel made here. It is created before the buttons because they
 * bind to it.
 */
#include "scenes/classic_hud.h"

#include <string>

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "scenes/classic_kit.h"
#include "src/gameplay/game_manager2.h"
#include "src/gameplay/play_ui.h"
#include "src/menus/level_selection.h"

void add_classic_hud_if_asked(ks::Scene& scene, GameManager2& run) {
  if (!LevelSelection::GameLoad) return;
  // Cleared before anything is built, so the mark serves one scene load; a later load gets this
  // HUD only if the mark is set again.
  LevelSelection::GameLoad = false;
  // This HUD owns the back key in these runs.
  run.handleBackKey = false;
  ks::SceneObject& canvas = kit::canvas(scene, "ClassicCanvas");
  auto& hud = scene.create_object("playUI").add_component<playUI>();
  hud.MainCanvas = &canvas;

  ks::SceneObject& controls = scene.create_object("PlayUI", &canvas);
  classic::button(controls, "PauseButton", "Pause", kit::top_right({-330, 70}, {220, 100}), hud,
                  "OnPauseButton", [](playUI& p) { p.OnPauseButton(); });
  const char* names[] = {"Dirt bike", "Sport bike", "Cruiser"};
  // The badges share one rectangle and start switched off, so only one should be on at a time. For
  // i = 1 the object is "Player2", reads "Sport bike" and goes into hud.Player2.
  for (int i = 0; i < 3; ++i) {
    ks::SceneObject& badge = kit::text(controls, "Player" + std::to_string(i + 1), names[i],
                                       kit::top_right({-330, 170}, {320, 60}), 36)
                                 .object();
    badge.set_active(false);
    (i == 0 ? hud.Player1 : i == 1 ? hud.Player2 : hud.Player3) = &badge;
  }

  ks::SceneObject& pause = classic::panel(canvas, "LevelPausePanel", kit::kDialog);
  kit::title(pause, "Title", "Paused", kit::centered({0, -200}, {800, 110}), 84);
  classic::button(pause, "ResumeButton", "Resume", kit::centered({-250, 0}, {400, 120}), hud,
                  "OnResumeButton", [](playUI& p) { p.OnResumeButton(); });
  classic::button(pause, "RetryButton", "Retry", kit::centered({250, 0}, {400, 120}), hud, "OnRetryButton",
                  [](playUI& p) { p.OnRetryButton(); });
  classic::button(pause, "HomeButton", "Home", kit::centered({-250, 160}, {400, 120}), hud, "OnHomeButton",
                  [](playUI& p) { p.OnHomeButton(); });
  classic::button(pause, "NextButton", "Next level", kit::centered({250, 160}, {400, 120}), hud,
                  "OnClickNext", [](playUI& p) { p.OnClickNext(); });
  hud.LevelPausePanel = &pause;
}
