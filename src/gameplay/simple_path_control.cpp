/*
 * Polls the mouse each frame and steers the path animator found at start.
 */
#include "src/gameplay/simple_path_control.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/render/path_animator.h"

void SimplePathControl::on_start() { cameraPath = object().get_component<ks::PathAnimator>(); }

void SimplePathControl::on_update() {
  ks::PathAnimator* path = cameraPath.get();
  if (!path) return;
  const ks::Input& in = engine().input();
  if (in.mouse_button_up(0)) {
    if (path->is_playing())
      path->pause();
    else
      path->play();
  }
  // Tested apart from the left button: with both released in one frame, a path just paused is
  // rewound and plays again.
  if (in.mouse_button_up(1)) {
    path->rewind_and_show();
    if (!path->is_playing()) path->play();
  }
}
