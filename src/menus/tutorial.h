#pragma once
// Marks a help screen and lists its items; no behaviour.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class Tutorial : public ks::Component {
 public:
  KS_COMPONENT(Tutorial)

  std::vector<ks::Ref<ks::SceneObject>> tutorialItems;
};
