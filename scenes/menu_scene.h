#pragma once
// The menu scene's builder: panels, level grid, garage; on the engine, the game's components and the models.
#include "engine/core/scene.h"

/// The menu scene: the panel manager, the coin balance and the menu's panels.
ks::SceneBuild build_menu_scene(ks::Scene& scene);
