#pragma once
// The menu's settings corner: the settings panel (music and effect volumes, the sound switch, graphics
// quality, and the way to the rating prompt, sharing, privacy options and the about page), the rating
// prompt, the about page, the energy row of the upper bar, the menu's music and button clicks, and the
// panel animator with the panels it knows.
namespace ks {
class Scene;
class SceneObject;
class Button;
}  // namespace ks
class UIManager;

namespace menu_settings {

/// The store page's host, the game's store identifier and the support address: the game's settings.
inline constexpr const char* kStoreAddress = "https://store.kickstand.games";
inline constexpr const char* kSupportEmail = "support@kickstand.games";

/// Builds the settings, rating and about panels on `canvas`, opened from `open_button` (on `main`), the
/// Sound, Settings, SoundManager and UIAnimator components, and the energy row on `upper_bar`. Call it
/// after every other menu panel exists: the click sound goes on every button under the canvas.
void build(ks::Scene& scene, UIManager& ui, ks::SceneObject& canvas, ks::SceneObject& main,
           ks::SceneObject& upper_bar, ks::Button& open_button);

}  // namespace menu_settings
