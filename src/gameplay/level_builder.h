#pragma once
// Makes a level's scene objects from its data: the pieces with their colliders, coins, fuel cans, the
// checkpoint chain and parking zones, all under the level's root; its decor and terrain as merged meshes
// without colliders, and its atmosphere, under the root's "Scenery" (see level_scenery.h).
#include <memory>

#include "engine/core/handle.h"
#include "src/gameplay/level_loader.h"

namespace ks {
class SceneObject;
}

/// What a level's objects are wired to in the rest of the gameplay scene.
struct LevelLinks {
  ks::Ref<ks::SceneObject> parking_bar;  // the HUD's parking bar
};

/// Builds `data` under `root` (in root's scene). Every object is built as the data says; `data` has been
/// checked by the loader, so nothing here can fail.
void build_level(ks::SceneObject& root, const LevelData& data, const LevelLinks& links);
/// The same for data shared with the loader: the level's scenery keeps `data` itself, not a copy.
void build_level(ks::SceneObject& root, const std::shared_ptr<const LevelData>& data,
                 const LevelLinks& links);
