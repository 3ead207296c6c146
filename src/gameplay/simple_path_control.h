#pragma once
// Mouse control of a camera path: releasing the left button toggles the path between playing and paused;
// releasing the right button rewinds it to its start, shows that spot and plays it if it was not playing.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class PathAnimator;
}

class SimplePathControl : public ks::Component {
 public:
  KS_COMPONENT(SimplePathControl)

  /// The path animator on the same object, found at start (nothing happens without one).
  ks::Ref<ks::PathAnimator> cameraPath;

 protected:
  void on_start() override;
  void on_update() override;
};
