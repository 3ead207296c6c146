#include "src/gameplay/look_camera.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/runtime/runtime.h"

void LookCamera::on_start() {
  if (auto* rb = object().get_component<ks::Rigidbody>())
    rb->set_constraints(static_cast<std::uint8_t>(rb->constraints() | ks::kFreezeRotation));
}

void LookCamera::on_update() {
  const ks::Input& in = engine().input();
  // Mouse movement in this frame, in screen units of a hundred pixels (the size a mouse axis reads in).
  const glm::vec2 mouse = in.mouse_position();
  const glm::vec2 delta = have_mouse_ ? (mouse - last_mouse_) * 0.01f : glm::vec2(0.0f);
  last_mouse_ = mouse;
  have_mouse_ = true;
  if (in.mouse_button(1)) {
    // Screen y runs down; moving the mouse up looks up.
    rotY = std::clamp(rotY - delta.y * mouseSensitivityY, -89.5f, 89.5f);
    const float yaw = object().transform().local_euler_angles().y + delta.x * mouseSensitivityX;
    object().transform().set_local_euler_angles({-rotY, yaw, 0.0f});
  }
  if (in.key(ks::Key::U)) object().transform().local_position = {0.0f, 3500.0f, 0.0f};
}
