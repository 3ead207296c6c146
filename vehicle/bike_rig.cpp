/*
 * Assembles a rideable bike under a scene object: child objects carry the frame and wheel
 * colliders, while the root gets the rigid body and the controller that drives it. The wheels are
 * made first because the controller is wired to them, and the returned rig hands callers
 * references to the same pieces.
 */
#include "vehicle/bike_rig.h"

#include <utility>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "vehicle/bike_controller.h"

namespace ks {

BikeRig build_bike_rig(SceneObject& root, const BikeRigOptions& o) {
  BikeRig rig;
  root.set_layer(o.layer);
  auto make_child = [&](const char* name, glm::vec3 at) -> SceneObject& {
    SceneObject& c = root.scene().create_object(name, &root);
    c.set_layer(o.layer);
    c.transform().local_position = at;
    return c;
  };

  // The frame: a box over the wheels; the rider sits on it.
  SceneObject& frame = make_child("Frame", {0.0f, o.wheel_radius + 0.38f, 0.0f});
  auto& frame_box = frame.add_component<BoxCollider>();
  frame_box.set_size({o.wheelbase * 0.85f, 0.5f, 0.4f});
  frame_box.set_friction(0.4f);

  // Wheels slide on the ground on their own: the controller supplies the grip, so coasting stays free.
  for (auto [name, x] :
       {std::pair{"RearWheel", -o.wheelbase * 0.5f}, std::pair{"FrontWheel", o.wheelbase * 0.5f}}) {
    SceneObject& w = make_child(name, {x, o.wheel_radius, 0.0f});
    auto& s = w.add_component<SphereCollider>();
    s.set_radius(o.wheel_radius);
    s.set_friction(0.0f);
    (x < 0.0f ? rig.rear_wheel : rig.front_wheel) = Ref<SceneObject>(&w);
  }

  auto& body = root.add_component<Rigidbody>();
  body.set_mass(o.mass);
  // Leaves the bike free to move in X and Y and to pitch about Z, the plane the controller works
  // in.
  body.set_constraints(kFreezePositionZ | kFreezeRotationX | kFreezeRotationY);
  body.set_center_of_mass({0.0f, o.wheel_radius + 0.1f, 0.0f});
  body.set_angular_drag(0.05f);
  body.set_max_angular_velocity(7.0f);

  // Added after the body, which the controller looks up when it is enabled.
  auto& controller = root.add_component<BikeController>();
  controller.rear_wheel = rig.rear_wheel;
  controller.front_wheel = rig.front_wheel;
  controller.wheel_radius = o.wheel_radius;
  // Every layer but the bike's own: layer 8 gives 0xfffffeff. The wheel rays start inside the
  // bike's own spheres and must not take them for ground.
  controller.ground_mask = ~(1u << o.layer);

  rig.body = Ref<Rigidbody>(&body);
  rig.controller = Ref<BikeController>(&controller);
  rig.frame = Ref<SceneObject>(&frame);
  return rig;
}

}  // namespace ks
