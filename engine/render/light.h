#pragma once
// A light. Directional lights shine along their object's +Z over the whole scene; the renderer uses the
// first four live ones. The ambient colour is RenderSettings'.
#include <glm/vec3.hpp>
#include <vector>

#include "engine/core/component.h"

namespace ks {

class Light final : public Component {
 public:
  KS_COMPONENT(Light)

  enum class Type { Directional };

  Type type = Type::Directional;
  glm::vec3 color{1.0f, 0.97f, 0.92f};
  float intensity = 1.0f;

  /// Where the light travels (its object's forward).
  [[nodiscard]] glm::vec3 direction() const;

  /// Live lights, in the order they came alive.
  [[nodiscard]] static const std::vector<Light*>& all();

 protected:
  void on_enable() override;
  void on_disable() override;
};

}  // namespace ks
