#pragma once
#include "engine/core/scene.h"

/// The start scene: the loader that moves on to the menu after the start-up wait.
ks::SceneBuild build_start_scene(ks::Scene& scene);
