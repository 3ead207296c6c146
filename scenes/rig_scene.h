#pragma once
// The older race scene "scene2": the jointed bike with its ragdoll rider on a side-on track of hills, two
// checkpoints and a finish line, against an opponent bike in the next lane.
#include <span>

#include <glm/glm.hpp>

#include "engine/core/handle.h"
#include "engine/core/scene.h"

namespace ks {
class SceneObject;
}

namespace rig_scene {
// Where things stand on the track (metres along x; the bikes ride in the plane z = 0, the opponent in its
// own lane behind).
inline constexpr float kStartX = 0.0f;
inline constexpr float kCheckpoint1X = 95.0f;
inline constexpr float kCheckpoint2X = 185.0f;
inline constexpr float kFinishX = 265.0f;
inline constexpr float kOpponentLane = 1.6f;

/// The ground height of the track at `x`.
[[nodiscard]] float ground_height(float x);
/// The corners of the track's profile, (x, height), left to right: flats and even slopes between them.
[[nodiscard]] std::span<const glm::vec2> track_corners();

/// Builds a player's rig on `root` (whose position is where the bike's wheels touch the ground): frame,
/// forks, wheels, the seated rider and the controller. `opponent` is any part of the opponent's rig
/// (the rider's body trigger stops it on the opponent's finish line).
void build_motorcycle_rig(ks::SceneObject& root, int bike, ks::Ref<ks::SceneObject> opponent);
}  // namespace rig_scene

/// "scene2".
ks::SceneBuild build_rig_scene(ks::Scene& scene);
