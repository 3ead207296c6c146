#pragma once
// A level entry of a level list as the scene lays it out: its number, its lock and its stars (the menu's
// level cards carry one each). No behaviour: a record of where the card keeps each part.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class LevelEditor : public ks::Component {
 public:
  KS_COMPONENT(LevelEditor)

  ks::Ref<ks::SceneObject> levelNumber;
  ks::Ref<ks::SceneObject> levelLock;
  std::vector<ks::Ref<ks::SceneObject>> stars = std::vector<ks::Ref<ks::SceneObject>>(3);

  /// The objects' paths (null for an empty entry).
  void describe(nlohmann::json& out) const override;
};
