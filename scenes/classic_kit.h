#pragma once
// What the older menu scenes share: a lit showroom with a turning stand and the scenery props, the menu
// music (which runs on across those scenes), and a button wired to a handler of a component.
#include <string>

#include "engine/core/handle.h"
#include "engine/input/input.h"
#include "scenes/ui_kit.h"

namespace ks {
class AudioSource;
class Button;
class Scene;
class SceneObject;
}  // namespace ks

namespace classic {

/// The showroom on `root`: floor, lights, sky, a windmill (HeliRotator), a circling drone (RotateAround),
/// a turning platform (PlatformRotator), a tyre stack (TyreRotator), a sign that turns (Rotate) and a
/// spotlight that follows the stand (lookAt). Returns the stand, where the bikes go.
ks::SceneObject& showroom(ks::SceneObject& root);
/// The camera of a showroom, looking at the stand from `at`.
ks::SceneObject& showroom_camera(ks::Scene& scene, glm::vec3 at, glm::vec3 euler);
/// The menu music on a new object "Music" (looping, not yet playing).
ks::AudioSource& music(ks::Scene& scene);

/// A panel of the older screens: their components switch panels on and off (no tween plays them in), so
/// a panel shows at rest as soon as it is on.
ks::SceneObject& panel(ks::SceneObject& parent, std::string name, kit::Look look);
ks::SceneObject& panel(ks::SceneObject& parent, std::string name, kit::Look look, kit::Place place,
                       glm::vec4 colour);

/// A button that calls `f` on `target` (nothing once the target is gone); the label names the handler.
template <class T, class F>
ks::Button& button(ks::SceneObject& parent, std::string name, std::string caption, kit::Place place,
                   T& target, std::string handler, F f) {
  ks::Button& b = kit::button(parent, std::move(name), std::move(caption), place);
  kit::on_click(b, std::string(T::kTypeName) + "." + handler, kit::bind(target, f));
  return b;
}

/// Lets `key` (or `alt`) click `button` for keyboard players.
ks::Button& shortcut(ks::Button& button, ks::Key key, ks::Key alt = ks::Key::Unknown);

}  // namespace classic
