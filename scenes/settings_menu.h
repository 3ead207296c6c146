#pragma once
// The menu's settings corner: the settings panel (music and effect volumes, the sound switch, graphics
// quality, and the way to the rating prompt, sharing, privacy and the about page), the rating prompt, the
// privacy panel with its withdrawal question, the about page, the energy row of the upper bar, and the
// menu's music and button clicks.
namespace ks {
class Scene;
class SceneObject;
class Button;
}  // namespace ks
class UIAnimator;
class UIManager;

namespace menu_settings {

/// Builds the settings, rating, privacy and about panels on `canvas`, opened from `open_button` (on
/// `main`), the Sound, Settings and SoundManager components, and the energy row on `upper_bar`; sets the
/// panels of `animator` it builds and moves them with it. Call it after every other menu panel exists:
/// the click sound goes on every button under the canvas.
void build(ks::Scene& scene, UIManager& ui, UIAnimator& animator, ks::SceneObject& canvas,
           ks::SceneObject& main, ks::SceneObject& upper_bar, ks::Button& open_button);

}  // namespace menu_settings
