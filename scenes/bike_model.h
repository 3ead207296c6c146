#pragma once
// The look of the game's bikes and their rider, built from primitives: three motorbikes (a dirt bike, a
// sport bike and a cruiser) and a rider who sits on any of them with hands on the bars and feet on the
// pegs. Models are renderers only, never colliders: a ridden bike's physics is vehicle/bike_rig.h's; the
// model is its look.
//
// A model's frame is the rig's: the origin on the ground midway between the axles, facing +X, Y up. Its
// materials are its own (painting one bike never paints another) and named the way the garage finds them:
// "Body (Instance)" on the paintable panels, "DriverBody (Instance)" on the rider's suit and
// "Helmet (Instance)" on the helmet; the rest are the bike's "Frame", "Chrome", "Engine", "Seat", "Tyre",
// "Rim", "Plastic", "Light", "TailLight" and "Glass" and the rider's "Gear" and "Visor", each followed by
// " (Instance)".
#include <glm/vec4.hpp>
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

inline constexpr int kBikeModels = 3;
inline constexpr int kRiderOutfits = 6;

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

/// Builds the rider under `parent` as "Rider" (children "Suit" and "Helmet"), seated on bike `bike_index`
/// in the same frame as the bike model, wearing outfit 0. Registers the outfits' textures (see below).
ks::SceneObject& build_rider_model(ks::SceneObject& parent, int bike_index);
/// Seats a rider made by build_rider_model on bike `bike_index`: hands on its grips, feet on its pegs.
/// The outfit worn is kept.
void pose_rider(ks::SceneObject& rider, int bike_index);

/// The named textures of outfit `outfit` (0 to 5): "RiderBody<n>" for the suit, "RiderHelmet<n>" for the
/// helmet. build_rider_model registers all six pairs with the named-texture table.
[[nodiscard]] std::string rider_body_texture(int outfit);
[[nodiscard]] std::string rider_helmet_texture(int outfit);
/// The main colour of outfit `outfit`'s suit (for the outfit buttons).
[[nodiscard]] glm::vec4 rider_outfit_colour(int outfit);

/// On a bike model's object: seats `rider` on this bike whenever the bike is shown, so one rider can move
/// between bikes as the garage browses them. Does nothing once the rider is gone.
class RiderMount : public ks::Component {
 public:
  KS_COMPONENT(RiderMount)

  ks::Ref<ks::SceneObject> rider;
  int bike_index = 0;

 protected:
  void on_enable() override;
};
