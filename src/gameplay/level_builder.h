#pragma once
// Makes a level's scene objects from its data: the pieces with their colliders, coins, fuel cans, the
// checkpoint chain and parking zones, all under the level's root; its decor and terrain as merged meshes
// without colliders, and its atmosphere, under the root's "Scenery" (see level_scenery.h).
#include <filesystem>
#include <memory>

#include "engine/core/component.h"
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

/// A level not yet played, on its root: built the first time it is (PlayerController builds it before it
/// switches the level on). The gameplay scene holds all 32 levels' roots; built, the other 31 would cost
/// megabytes nobody sees.
class LevelContents : public ks::Component {
 public:
  KS_COMPONENT(LevelContents)

  std::filesystem::path dir;  // the level files' folder
  int level = 0;
  LevelLinks links;
  std::shared_ptr<const LevelData> data;  // read already (a coin level's target needs it), else read here

  /// Builds the level under this object once; later calls do nothing. False when it has no data (the
  /// loader has logged why).
  bool build();

 private:
  bool built_ = false;
};
