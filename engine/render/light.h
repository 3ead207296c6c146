#pragma once
// A light. Directional lights shine along their object's +Z over the whole scene; the renderer shades the
// kMaxLights brightest live ones (Renderer::set_pixel_light_count says how many of them per pixel). The
// ambient colour is RenderSettings'.
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"

namespace ks {

/// How many lights the renderer shades at once.
inline constexpr int kMaxLights = 4;

class Light final : public Component {
 public:
  KS_COMPONENT(Light)

  enum class Type { Directional };

  Type type = Type::Directional;
  glm::vec3 color{1.0f, 0.97f, 0.92f};
  float intensity = 1.0f;

  /// Where the light travels (its object's forward).
  [[nodiscard]] glm::vec3 direction() const;
  /// What the renderer ranks lights by: intensity times the colour's luminance.
  [[nodiscard]] float brightness() const;

  /// Live lights, in the order they came alive.
  [[nodiscard]] static const std::vector<Light*>& all();

 protected:
  void on_enable() override;
  void on_disable() override;
};

}  // namespace ks
