#pragma once
// The gameplay scene's builder: a level run with its HUD, panels, bikes and level roots.
#include "engine/core/scene.h"

namespace scenes {
constexpr int kGamePlay = 2;
}

/// The gameplay scene: the run manager and its panels, the fuel gauge, the three bikes of the roster and
/// the 32 level roots built from assets/levels. Reports progress once per level root.
ks::SceneBuild build_gameplay_scene(ks::Scene& scene);
