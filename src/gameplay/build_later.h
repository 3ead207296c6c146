#pragma once
// Part of a scene built the first time it is shown: the gameplay scene holds every level and every bike
// of the roster, and plays one of each. Whoever switches the part on runs it first.
#include <functional>

#include "engine/core/component.h"

namespace ks {
class SceneObject;
}

class BuildLater : public ks::Component {
 public:
  KS_COMPONENT(BuildLater)

  /// Builds under the object it is given (this component's).
  std::function<void(ks::SceneObject&)> build;

  /// Runs `build` once; later calls do nothing.
  void run();

 private:
  bool done_ = false;
};
