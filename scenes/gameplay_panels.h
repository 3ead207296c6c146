#pragma once
// The gameplay scene's screens: the HUD over a run, the panels before and during it, the two end panels
// and the coin bar. Each builder lays its panel out under the canvas and hands back what the run manager,
// the bikes and the buttons are wired to. Used by the gameplay scene's builder only.
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace ks {
class SceneObject;
}  // namespace ks
class PerformanceCalculator;

namespace gameplay_panels {

struct CoinTargetHud {
  ks::SceneObject& panel;
  ks::Text& collected;
  ks::Text& target;
  ks::Text& present;
};

struct Hud {
  ks::SceneObject& panel;
  ks::Text& coins;
  ks::Text& level;
  ks::Text& time;
  ks::Button& pause;
  ks::Image& fuel_fill;
  CoinTargetHud coin_target;
  ks::Image& parking_bar;
};

/// The play panel: coins, level, clock, pause, the thumb pads, fuel, the coin target and the parking bar.
Hud hud(ks::SceneObject& canvas);

struct RunDialogs {
  ks::SceneObject& help;
  ks::Button& help_start;
  ks::SceneObject& info;
  ks::Text& objective;
  ks::SceneObject& start;
  ks::SceneObject& pause;
  ks::Button& resume;
  ks::Button& pause_restart;
  ks::Button& pause_home;
  ks::Button& pause_skip;
  ks::SceneObject& exit;
  ks::Button& exit_yes;
  ks::Button& exit_no;
};

/// What comes before and during a run: help, the level's information, the count-down, pause and leaving.
RunDialogs run_dialogs(ks::SceneObject& canvas);

struct FailPanel {
  ks::SceneObject& panel;
  ks::Text& words;
  ks::Text& collected;
  ks::Text& total;
  ks::Button& claim;
  ks::Button& doubled;
  ks::Button& restart;
  ks::Button& home;
  ks::Button& skip;
};

/// The end panel of a failed run.
FailPanel fail_panel(ks::SceneObject& canvas);

struct CompletePanel {
  ks::SceneObject& panel;
  ks::Text& praise;
  ks::Text& tried;
  ks::Text& coins;
  ks::Text& fuel;
  ks::Text& timer;
  ks::Text& tries;
  ks::Text& total;
  ks::Button& claim;
  ks::Button& doubled;
  ks::Button& next;
  ks::Button& restart;
  ks::Button& home;
  ks::Button& change_bike;
  PerformanceCalculator& rating;
};

/// The end panel of a won run, with its rating.
CompletePanel complete_panel(ks::SceneObject& canvas);

struct UpperBar {
  ks::SceneObject& panel;
  ks::Text& balance;
};

/// The coin balance along the top.
UpperBar upper_bar(ks::SceneObject& canvas);

}  // namespace gameplay_panels
