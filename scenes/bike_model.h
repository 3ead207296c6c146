#pragma once
// The look of the game's bikes, built from primitives: a dirt bike, a sport bike and a cruiser (the rider
// who sits on any of them is scenes/rider_model.h's). Models are renderers only, never colliders: a ridden
// bike's physics is vehicle/bike_rig.h's; the model is its look.
//
// A model's frame is the rig's: the origin on the ground midway between the axles, facing +X, Y up. Its
// materials are its own (painting one bike never paints another) and named the way the garage finds them:
// "Body (Instance)" on the paintable panels, "DriverBody (Instance)" on the rider's suit and
// "Helmet (Instance)" on the helmet; the rest are the bike's "Frame", "Chrome", "Engine", "Seat", "Tyre",
// "Rim", "Plastic", "Light", "TailLight" and "Glass" and the rider's "Gear" and "Visor", each followed by
// " (Instance)".
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

inline constexpr int kBikeModels = 3;

/// The measures a physical rig needs to match a model (ks::BikeRigOptions' wheelbase and wheel radius).
struct BikeModelInfo {
  const char* name;
  float wheelbase;     // metres between the axles
  float wheel_radius;  // both wheels
};

/// Bike 0 is the dirt bike, 1 the sport bike, 2 the cruiser; any other number reads as 0.
[[nodiscard]] BikeModelInfo bike_model_info(int bike_index);

struct BikeModel {
  ks::Ref<ks::SceneObject> root;         // "Model"
  ks::Ref<ks::SceneObject> body;         // "Model/Body": everything but the wheels, painted "Body (Instance)"
  ks::Ref<ks::SceneObject> rear_wheel;   // "Model/RearWheelModel", on the rear axle
  ks::Ref<ks::SceneObject> front_wheel;  // "Model/FrontWheelModel", on the front axle
};

/// Builds bike `bike_index` under `parent` as "Model" with the children "Body", "RearWheelModel" and
/// "FrontWheelModel". The wheel objects sit on the axles with their meshes centred on them: turn their
/// local rotation about Z to spin them (rolling forward turns them toward -Z). Painted blue, the free
/// paint. The new objects take `parent`'s layer. The garage's paint code reads a bike's paint from its
/// first child's first child, so build the model before anything else under the bike.
BikeModel build_bike_model(ks::SceneObject& parent, int bike_index);
