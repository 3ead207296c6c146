#pragma once
// A clickable 3D object that promotes one of the game's other games: a click or tap on it opens that
// game's store page. The object is hit where the pointer's ray from the main camera crosses its box
// (`clickExtents` about its origin, in its own axes) and no UI control in front of it took the pointer.
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/component.h"

class Three_D_Ads_Offline : public ks::Component {
 public:
  KS_COMPONENT(Three_D_Ads_Offline)

  // --- set in the scene ---
  /// The promoted game's store identifier.
  std::string packageName;
  /// Half the size of the box that takes the pointer, in the object's own units.
  glm::vec3 clickExtents{0.5f};

  /// What a click on the object does: open the promoted game's store page.
  void OnMouseDown();

 protected:
  void on_update() override;
};
