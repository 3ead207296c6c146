#include "src/ads/three_d_ads_offline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/glm.hpp>

#include "engine/app/app.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/slider.h"
#include "src/ads/offline_ad_dealer.h"
#include "src/ads/store_page.h"

void Three_D_Ads_Offline::OnMouseDown() {
  const OfflineAdDealer* dealer = OfflineAdDealer::Instance();
  store_page::open(engine(), packageName, store_page::without_whitespace(ks::App::product_name()),
                   dealer ? std::string_view(dealer->storePageAddress) : store_page::kStorePageAddress);
}

namespace {
// Whether the ray crosses the box of half-size `extents` about the origin (slab test).
bool hits_box(glm::vec3 origin, glm::vec3 dir, glm::vec3 extents) {
  float near = 0.0f, far = std::numeric_limits<float>::max();
  for (int a = 0; a < 3; ++a) {
    if (std::abs(dir[a]) < 1e-8f) {
      if (std::abs(origin[a]) > extents[a]) return false;
      continue;
    }
    float t1 = (-extents[a] - origin[a]) / dir[a];
    float t2 = (extents[a] - origin[a]) / dir[a];
    if (t1 > t2) std::swap(t1, t2);
    near = std::max(near, t1);
    far = std::min(far, t2);
    if (near > far) return false;
  }
  return true;
}
}  // namespace

void Three_D_Ads_Offline::on_update() {
  const ks::Input& input = engine().input();
  // On the press, as a finger comes down: the UI acts on releases, so what lies in front is still as the
  // player saw it.
  glm::vec2 point{0.0f};
  bool pressed = false;
  if (input.mouse_button_down(0)) {
    point = input.mouse_position();
    pressed = true;
  }
  for (const ks::Touch& t : input.touches())
    if (t.phase == ks::TouchPhase::Began) {
      point = t.position;
      pressed = true;
    }
  if (!pressed) return;
  // A control in front of the object takes the pointer first; a screen's plain backdrop does not.
  if (const ks::EventSystem* events = ks::EventSystem::current())
    if (const ks::SceneObject* hit = events->widget_at(point);
        hit && (hit->get_component<ks::Button>() || hit->get_component<ks::Slider>() ||
                hit->get_component<ks::Dropdown>()))
      return;
  ks::SceneObject* eye = engine().find_with_tag("MainCamera");
  const ks::Camera* camera = eye ? eye->get_component<ks::Camera>() : nullptr;
  if (!camera) return;
  const ks::Camera::Ray ray = camera->screen_point_to_ray(point);
  const glm::mat4 to_local = glm::inverse(object().transform().world_matrix());
  const glm::vec3 origin = glm::vec3(to_local * glm::vec4(ray.origin, 1.0f));
  const glm::vec3 dir = glm::vec3(to_local * glm::vec4(ray.direction, 0.0f));
  if (hits_box(origin, dir, clickExtents)) OnMouseDown();
}
