#pragma once
// Scene-wide lighting: the ambient colour, the sky drawn for skybox clears, and fog. One per engine, a
// service (engine.service<RenderSettings>()) installed with the renderer.
#include <memory>

#include <glm/vec3.hpp>

#include "engine/render/material.h"

namespace ks {

class RenderSettings {
 public:
  glm::vec3 ambient_color{0.42f, 0.45f, 0.52f};
  /// A Sky material; null makes skybox clears use the camera's background colour.
  std::shared_ptr<Material> skybox = Material::default_sky();
  /// Linear fog from `fog_start` to `fog_end` metres from the camera, on lit and unlit surfaces.
  bool fog = false;
  glm::vec3 fog_color{0.7f, 0.78f, 0.88f};
  float fog_start = 40.0f;
  float fog_end = 250.0f;
};

}  // namespace ks
