#pragma once
// The menu's 3D garage: the arena round the podium, the roster bikes and the rider on it, and the orbiting
// camera with its moves between the menu's screens. Used by the menu scene's builder only.
namespace ks {
class Scene;
class SceneObject;
}  // namespace ks
class AnimationController;
class UIManager;

namespace menu_garage {

/// Builds the garage world into `scene`: the turntable's ring goes on `garage_bike` (shown only in the
/// garage), the bikes and the stand are handed to `ui`, and showing `garage_panel` turns the camera to the
/// bike's side. Returns the camera moves the menu's buttons play.
AnimationController& build_world(ks::Scene& scene, UIManager& ui, ks::SceneObject& garage_bike,
                                 ks::SceneObject& garage_panel);

}  // namespace menu_garage
