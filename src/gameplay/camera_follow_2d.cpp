/*
 * Takes its own object as the camera at start, then copies the target's x and y each frame,
 * unsmoothed.
 */
#include "src/gameplay/camera_follow_2d.h"

#include "engine/core/scene_object.h"

void CameraFollow2D::on_start() { cam = &object(); }

void CameraFollow2D::on_update() {
  if (!target || !cam) return;
  const glm::vec3 at = target->transform().position();
  glm::vec3 p = cam->transform().position();
  p.x = at.x;
  p.y = at.y;
  cam->transform().set_position(p);
}
