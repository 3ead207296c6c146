#pragma once
// Builds the physical bike on a scene object: the body with its colliders, the two wheels and the
// controller. The object's origin sits on the ground between the wheels; the bike faces +X.
#include "engine/core/handle.h"

namespace ks {

class BikeController;
class Rigidbody;
class SceneObject;

struct BikeRigOptions {
  float wheelbase = 1.45f;  // metres between the axles
  float wheel_radius = 0.36f;
  float mass = 180.0f;  // bike and rider, kg
  int layer = 8;        // the player's layer: the wheels' rays never see it
};

struct BikeRig {
  Ref<Rigidbody> body;
  Ref<BikeController> controller;
  Ref<SceneObject> rear_wheel;
  Ref<SceneObject> front_wheel;
  Ref<SceneObject> frame;  // the body's collider object, where the visible frame and rider go
};

/// Adds the rigidbody, the body and wheel colliders, the wheel objects ("RearWheel", "FrontWheel") and the
/// BikeController to `root` and sets `root`'s layer (and its new children's) to `options.layer`.
BikeRig build_bike_rig(SceneObject& root, const BikeRigOptions& options = {});

}  // namespace ks
