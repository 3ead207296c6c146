#pragma once
// A free-look showcase camera: while the right mouse button is held the mouse turns it (pitch clamped short
// of straight up and down); holding U lifts it to a bird's-eye point high over the scene.
#include <glm/glm.hpp>

#include "engine/core/component.h"

class LookCamera : public ks::Component {
 public:
  KS_COMPONENT(LookCamera)

  float speedNormal = 10.0f;
  float speedFast = 50.0f;
  float mouseSensitivityX = 5.0f;
  float mouseSensitivityY = 5.0f;
  float rotY = 0.0f;

 protected:
  void on_start() override;
  void on_update() override;

 private:
  glm::vec2 last_mouse_{0.0f};
  bool have_mouse_ = false;
};
