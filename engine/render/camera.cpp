/*
 * Turns a camera's transform and settings into view and projection matrices, and maps points
 * between the world and the target's pixels. Enabled cameras sit in one list of plain pointers,
 * which on_enable() and on_disable() keep up to date and main() searches in order. The pixel work
 * rests on pixel_rect(): aspect() divides its sides, the projection uses that aspect, and both
 * point conversions read the rectangle again. Overridden matrices flow through the same
 * conversions, since these call the matrix getters.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/app/app.h"
#include "engine/core/engine.h"
#include "engine/core/statics.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"

namespace ks {

namespace {
std::vector<Camera*>& live_cameras() {
  static std::vector<Camera*> cameras;
  return cameras;
}
// Zero stays zero, so for a plane facing straight down the view axis the corner picked below
// becomes the centre of the far plane.
float sign_of(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }
}  // namespace

KS_STATIC_RESET({ Camera::invert_culling = false; });

const std::vector<Camera*>& Camera::all() { return live_cameras(); }

void Camera::on_enable() { live_cameras().push_back(this); }

void Camera::on_disable() {
  std::erase(live_cameras(), this);
  // A camera switched off during its own render must not stay reachable through current().
  if (current_ == this) current_ = nullptr;
}

Camera* Camera::main() {
  for (Camera* c : live_cameras())
    if (c->object().tag() == "MainCamera") return c;
  return nullptr;
}

glm::mat4 Camera::world_to_camera_matrix() const {
  if (custom_view_) return *custom_view_;
  const Transform& t = object().transform();
  // The conjugate is the inverse only for a unit quaternion. The object's scale plays no part in
  // the view.
  const glm::mat4 inverse_rotation = glm::mat4_cast(glm::conjugate(t.rotation()));
  const glm::mat4 view = inverse_rotation * glm::translate(glm::mat4(1.0f), -t.position());
  // Our cameras look along +Z; GL camera space looks along -Z.
  return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * view;
}

glm::mat4 Camera::projection_matrix() const {
  if (custom_projection_) return *custom_projection_;
  // The two limits keep near above zero and far beyond near, since the projection divides by their
  // difference.
  const float n = std::max(near_clip, 1e-4f);
  const float f = std::max(far_clip, n + 1e-3f);
  const float a = aspect();
  if (projection == Projection::Orthographic) {
    const float s = orthographic_size;
    return glm::ortho(-s * a, s * a, -s, s, n, f);
  }
  const float fov = std::clamp(field_of_view, 1e-2f, 179.0f);
  return glm::perspective(glm::radians(fov), a, n, f);
}

glm::mat4 Camera::calculate_oblique_matrix(const glm::vec4& clip_plane) const {
  // Lengyel's oblique near plane: scale the plane so the far corner of the frustum opposite it stays at
  // depth 1, then make it the third row.
  glm::mat4 p = projection_matrix();
  const glm::vec4 q = glm::inverse(p) * glm::vec4(sign_of(clip_plane.x), sign_of(clip_plane.y), 1.0f, 1.0f);
  const float d = glm::dot(clip_plane, q);
  if (std::abs(d) < 1e-12f || !std::isfinite(d)) return p;  // a plane through the eye: nothing to clip by
  const glm::vec4 c = clip_plane * (2.0f / d);
  // glm indexes by column first, so [2] is the third row and [3] the fourth. The two rows now sum
  // to c, which makes clip z + w zero on the plane. At q, c gives 2 and w is 1, so z is 1.
  for (int col = 0; col < 4; ++col) p[col][2] = c[col] - p[col][3];
  return p;
}

glm::ivec2 Camera::target_size() const {
  if (target_texture) return {target_texture->width(), target_texture->height()};
  const App& app = object().engine().app();
  return {app.screen_width(), app.screen_height()};
}

glm::ivec4 Camera::pixel_rect() const {
  const glm::vec2 size(target_size());
  const glm::vec4 r = glm::clamp(viewport_rect, glm::vec4(0.0f), glm::vec4(1.0f));
  const int x = static_cast<int>(std::lround(r.x * size.x));
  const int y = static_cast<int>(std::lround(r.y * size.y));
  // The far edge is rounded, not the width, so neighbouring viewports meet without a gap. On a
  // target 101 wide, the left half covers 0 to 51 and the right half 51 to 101.
  const int x1 = static_cast<int>(std::lround(std::min(r.x + r.z, 1.0f) * size.x));
  const int y1 = static_cast<int>(std::lround(std::min(r.y + r.w, 1.0f) * size.y));
  return {x, y, std::max(x1 - x, 1), std::max(y1 - y, 1)};
}

float Camera::aspect() const {
  const glm::ivec4 r = pixel_rect();
  return static_cast<float>(r.z) / static_cast<float>(r.w);
}

glm::vec3 Camera::world_to_screen_point(const glm::vec3& world) const {
  const glm::vec4 view = world_to_camera_matrix() * glm::vec4(world, 1.0f);
  const glm::vec4 clip = projection_matrix() * view;
  // Under a perspective projection w is negative behind the camera, so x and y come out mirrored
  // there; the sign of the returned z tells the cases apart.
  const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  const glm::vec2 ndc(clip.x / w, clip.y / w);
  const glm::ivec4 r = pixel_rect();
  const float x = static_cast<float>(r.x) + (ndc.x * 0.5f + 0.5f) * static_cast<float>(r.z);
  const float y_up = static_cast<float>(r.y) + (ndc.y * 0.5f + 0.5f) * static_cast<float>(r.w);
  return {x, static_cast<float>(target_size().y) - y_up, -view.z};
}

Camera::Ray Camera::screen_point_to_ray(glm::vec2 pixel) const {
  const glm::ivec4 r = pixel_rect();
  const float y_up = static_cast<float>(target_size().y) - pixel.y;
  const glm::vec2 ndc((pixel.x - static_cast<float>(r.x)) / static_cast<float>(r.z) * 2.0f - 1.0f,
                      (y_up - static_cast<float>(r.y)) / static_cast<float>(r.w) * 2.0f - 1.0f);
  const glm::mat4 inv = glm::inverse(projection_matrix() * world_to_camera_matrix());
  glm::vec4 a = inv * glm::vec4(ndc, -1.0f, 1.0f);
  glm::vec4 b = inv * glm::vec4(ndc, 1.0f, 1.0f);
  // Dividing by w undoes the perspective. Taking a near and a far point also gives the right
  // parallel rays for an orthographic camera.
  a /= a.w;
  b /= b.w;
  return {glm::vec3(a), glm::normalize(glm::vec3(b - a))};
}

void Camera::render() {
  if (Renderer* r = engine().service<Renderer>()) r->render_camera(*this);
}

}  // namespace ks
