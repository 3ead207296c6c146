#pragma once
// The start scene's builder: remote configuration, ads and consent start-up, the privacy screen, the load.
#include "engine/core/scene.h"

class RemoteSetup;

/// The start scene's loader settings: its collection and one document per record, in application order,
/// each with its offline text from assets/config/ (or none).
void build_remote_setup(RemoteSetup& remote, bool stored_texts = true);

/// The start scene: the loader that moves on to the menu after the start-up wait.
ks::SceneBuild build_start_scene(ks::Scene& scene);
