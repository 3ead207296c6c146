#include "engine/render/light.h"

#include <algorithm>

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

}  // namespace ks
