#pragma once
// The older screens' scenes, addressed by name: the two-mode main menu "MainMenu", the selection menu
// "LevelSelection", the level carousel "LevelSelection2" and the showcase "Game" (the race "scene2" is in
// rig_scene.h).
#include "engine/core/scene.h"

ks::SceneBuild build_main_menu_scene(ks::Scene& scene);
ks::SceneBuild build_level_selection_scene(ks::Scene& scene);
ks::SceneBuild build_level_selection2_scene(ks::Scene& scene);
ks::SceneBuild build_showcase_scene(ks::Scene& scene);
