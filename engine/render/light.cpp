/*
 * Keeps one shared list of the enabled lights, which a light joins and leaves through its enable
 * and disable hooks.
 */
#include "engine/render/light.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/scene_object.h"

namespace ks {

namespace {
std::vector<Light*>& live_lights() {
  static std::vector<Light*> lights;
  return lights;
}
}  // namespace

const std::vector<Light*>& Light::all() { return live_lights(); }
void Light::on_enable() { live_lights().push_back(this); }
void Light::on_disable() { std::erase(live_lights(), this); }
glm::vec3 Light::direction() const { return object().transform().forward(); }
// Negative intensity counts as zero. The default colour at intensity 1 gives about 0.973.
float Light::brightness() const {
  return std::max(intensity, 0.0f) * glm::dot(color, glm::vec3(0.2126f, 0.7152f, 0.0722f));
}

}  // namespace ks
