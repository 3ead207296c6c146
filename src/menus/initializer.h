#pragma once
// Keeps exactly one copy of the older menus' persistent root "MainParent": each scene that has an
// Initializer throws the previous copy away and makes a fresh one from the template.
#include <functional>

#include "engine/core/component.h"

namespace ks {
class SceneObject;
}

class Initializer : public ks::Component {
 public:
  KS_COMPONENT(Initializer)

  /// Builds the root's content on the object it is given (which it names "MainParent").
  std::function<void(ks::SceneObject&)> mainParent;

 protected:
  void on_awake() override;
  void on_start() override;
};
