#pragma once
// The rider of the game's bikes, built from primitives: sits on any bike of scenes/bike_model.h with hands
// on the bars and feet on the pegs, in one of six outfits. Renderers only, in the bike model's frame; its
// materials are named as that header says ("DriverBody (Instance)", "Helmet (Instance)", "Gear", "Visor").
#include <string>

#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

inline constexpr int kRiderOutfits = 6;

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
