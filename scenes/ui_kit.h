#pragma once
// The building blocks scene builders lay their screens out with: a canvas, panels with their tween
// animator, texts, images and buttons, placed in canvas units of a 1920x1080 screen (y runs down).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/type_precision.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/handle.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace ks {
class Material;
class Scene;
class SceneObject;
class Texture;
}  // namespace ks

namespace kit {

struct Place {
  glm::vec2 anchor_min{0.5f};
  glm::vec2 anchor_max{0.5f};
  glm::vec2 position{0.0f};
  glm::vec2 size{100.0f};
};
/// `position` from the parent's centre.
[[nodiscard]] Place centered(glm::vec2 position, glm::vec2 size);
/// `position` from the parent's top-right corner.
[[nodiscard]] Place top_right(glm::vec2 position, glm::vec2 size);
/// `position` from the parent's top-left corner.
[[nodiscard]] Place top_left(glm::vec2 position, glm::vec2 size);
/// Fills the parent, less `margin` on every side.
[[nodiscard]] Place stretch(float margin = 0.0f);

/// How a panel looks and moves in.
enum Look {
  kBackdrop,  // fills the screen with the menu's backdrop; fades in
  kVeil,      // fills the screen with a light tint the 3D view shows through; fades in
  kDialog,    // a dimmed screen with a card in the middle; the card scales up
  kClear,     // fills the screen, transparent (the 3D view shows through); slides in
  kBar,       // a strip along the top; drops down
  kPage,      // fills its parent, transparent; slides in from the right (a page of a paged panel)
  kBadge,     // a small widget at `place` in its parent; pops in (locks, stars)
};

inline constexpr glm::vec4 kCoinColour{1.0f, 0.78f, 0.16f, 1.0f};
inline constexpr glm::vec4 kButtonColour{0.95f, 0.45f, 0.1f, 1.0f};

ks::SceneObject& canvas(ks::Scene& scene, std::string name);
/// A panel, switched off: the panel manager switches it on when it shows it.
ks::SceneObject& panel(ks::SceneObject& parent, std::string name, Look look);
/// A panel placed at `place` (for kBadge; other looks ignore it and fill the parent).
ks::SceneObject& panel(ks::SceneObject& parent, std::string name, Look look, Place place, glm::vec4 colour);
ks::Text& text(ks::SceneObject& parent, std::string name, std::string content, Place place, float font_size);
ks::Image& image(ks::SceneObject& parent, std::string name, glm::vec4 colour, Place place);
/// A button with a background and a caption child "Label".
ks::Button& button(ks::SceneObject& parent, std::string name, std::string caption, Place place);

/// A display bar from 0 to 1 (not draggable unless `draggable`).
ks::Slider& slider(ks::SceneObject& parent, std::string name, Place place, bool draggable = false);

/// A caption with a soft dark copy behind it, so it reads over the sky and the garage.
ks::Text& title(ks::SceneObject& parent, std::string name, std::string content, Place place, float font_size);

/// Shows the named sprite (see ui_icons.h) in the object's image, tinted by the image's colour.
void show_icon(ks::SceneObject& object, std::string sprite);

/// Adds a click action with a label the dump shows.
void on_click(ks::Button& button, std::string label, std::function<void()> action);

/// The skies the scenes choose from (SkyboxManager): a clear noon, a warm late afternoon and a violet dusk.
[[nodiscard]] std::vector<std::shared_ptr<ks::Material>> skies();

/// An outdoor set's sky and lights, made as scene roots: "Sky" (one of skies(), turning), a warm "Sun" and
/// a cool "FillLight" from the other side, each light turned to its world angles (degrees).
struct SunAndFill {
  glm::vec3 sun_angles;
  float sun_intensity;
  glm::vec3 fill_angles;
  float fill_intensity;
};
void sky_and_lights(ks::Scene& scene, const SunAndFill& lights);

/// Diagonal stripes of two colours (ramps, barriers), made to repeat.
[[nodiscard]] std::shared_ptr<ks::Texture> stripes(glm::u8vec4 a, glm::u8vec4 b);

/// An action on `target` that does nothing once the target is gone.
template <class T, class F>
std::function<void()> bind(T& target, F f) {
  return [ref = ks::Ref<T>(&target), f] {
    if (T* t = ref.get()) f(*t);
  };
}

}  // namespace kit
