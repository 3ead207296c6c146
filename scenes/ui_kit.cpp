/*
 * Builds ready-made UI pieces for scene code, along with an outdoor set's sky, two lights and a
 * striped texture. A caller makes a canvas, hangs panels from it and fills them; a Place says
 * where a piece goes and rect() turns it into a UiRect. The builders return the new object or its
 * main component, so the caller can set what the arguments leave out. Nothing is cached: calling a
 * builder twice makes two objects.
 */
#include "scenes/ui_kit.h"

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/panel_tween.h"
#include "engine/ui/ui_rect.h"
#include "src/ui/rotate_sky.h"
#include "src/ui/skybox_manager.h"

namespace kit {

namespace {
// The pivot is fixed at the centre, so `position` places the middle of the element, not its
// corner: with top_left() a 200x100 piece needs {100, 50} to sit flush in the corner.
ks::UiRect& rect(ks::SceneObject& o, const Place& p) {
  auto& r = o.add_component<ks::UiRect>();
  r.set(p.anchor_min, p.anchor_max, {0.5f, 0.5f}, p.position, p.size);
  return r;
}
}  // namespace

Place centered(glm::vec2 position, glm::vec2 size) { return {{0.5f, 0.5f}, {0.5f, 0.5f}, position, size}; }
Place top_right(glm::vec2 position, glm::vec2 size) { return {{1.0f, 0.0f}, {1.0f, 0.0f}, position, size}; }
Place top_left(glm::vec2 position, glm::vec2 size) { return {{0.0f, 0.0f}, {0.0f, 0.0f}, position, size}; }
// With the anchors on opposite corners, `size` is added to the parent's size instead of standing
// alone. A margin of 20 gives {-40, -40}, which takes 20 off each side because the pivot is
// central.
Place stretch(float margin) {
  return {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {-2.0f * margin, -2.0f * margin}};
}

ks::SceneObject& canvas(ks::Scene& scene, std::string name) {
  ks::SceneObject& o = scene.create_object(std::move(name));
  o.add_component<ks::Canvas>();
  return o;
}

// The place and colour are fillers: kBadge is the one look that reads them, and through this
// overload it would cover its parent in white.
ks::SceneObject& panel(ks::SceneObject& parent, std::string name, Look look) {
  return panel(parent, std::move(name), look, stretch(), glm::vec4(1.0f));
}

ks::SceneObject& panel(ks::SceneObject& parent, std::string name, Look look, Place place, glm::vec4 colour) {
  ks::SceneObject& o = child(parent, std::move(name));
  o.set_active(false);
  auto& tween = o.add_component<ks::PanelTween>();
  // There is no default, so a new look needs a case of its own; without one the panel would come
  // back with a tween but no UiRect.
  switch (look) {
    case kBackdrop: {
      rect(o, stretch());
      o.add_component<ks::Image>().color = {0.08f, 0.1f, 0.16f, 1.0f};
      tween.fade_from = 0.0f;
      tween.in_duration = 0.35f;
      break;
    }
    case kVeil: {
      rect(o, stretch());
      o.add_component<ks::Image>().color = {0.02f, 0.03f, 0.07f, 0.28f};
      tween.fade_from = 0.0f;
      tween.in_duration = 0.35f;
      break;
    }
    case kDialog: {
      rect(o, stretch());
      o.add_component<ks::Image>().color = {0.0f, 0.0f, 0.0f, 0.6f};
      tween.fade_from = 0.0f;
      tween.in_duration = 0.25f;
      ks::SceneObject& card = child(o, "Card");
      rect(card, centered({0.0f, 0.0f}, {1300.0f, 720.0f}));
      card.add_component<ks::Image>().color = {0.14f, 0.17f, 0.25f, 0.94f};
      auto& pop = card.add_component<ks::PanelTween>();
      pop.scale_from = 0.6f;
      pop.in_duration = 0.3f;
      break;
    }
    case kClear: {
      rect(o, stretch());
      tween.move_from = {0.0f, 1080.0f};
      tween.in_duration = 0.4f;
      break;
    }
    case kBar: {
      auto& r = o.add_component<ks::UiRect>();
      // Set by hand because rect() puts the pivot in the middle, which would leave 60 of the 120
      // units above the screen. With the pivot on the top edge the strip hangs from it.
      r.set({0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.0f}, {0.0f, 120.0f});
      o.add_component<ks::Image>().color = {0.05f, 0.06f, 0.1f, 0.85f};
      tween.move_from = {0.0f, -140.0f};
      tween.in_duration = 0.3f;
      break;
    }
    case kPage: {
      rect(o, stretch());
      tween.move_from = {320.0f, 0.0f};
      tween.in_duration = 0.35f;
      tween.out_duration = 0.25f;
      break;
    }
    case kBadge: {
      rect(o, place);
      o.add_component<ks::Image>().color = colour;
      tween.scale_from = 0.2f;
      tween.in_duration = 0.3f;
      tween.out_duration = 0.3f;
      tween.easing = ks::Ease::OutBack;
      break;
    }
  }
  return o;
}

ks::Text& text(ks::SceneObject& parent, std::string name, std::string content, Place place, float font_size) {
  ks::SceneObject& o = child(parent, std::move(name));
  rect(o, place);
  auto& t = o.add_component<ks::Text>(std::move(content));
  t.font_size = font_size;
  return t;
}

ks::Image& image(ks::SceneObject& parent, std::string name, glm::vec4 colour, Place place) {
  ks::SceneObject& o = child(parent, std::move(name));
  rect(o, place);
  auto& i = o.add_component<ks::Image>();
  i.color = colour;
  return i;
}

ks::Button& button(ks::SceneObject& parent, std::string name, std::string caption, Place place) {
  ks::SceneObject& o = child(parent, std::move(name));
  rect(o, place);
  o.add_component<ks::Image>().color = kButtonColour;
  auto& b = o.add_component<ks::Button>();
  // The caption is sized from the button's height, 45 for a height of 100, so `place` must carry a
  // real height; the default stretch() has zero.
  text(o, "Label", std::move(caption), stretch(), place.size.y * 0.45f);
  return b;
}

ks::Slider& slider(ks::SceneObject& parent, std::string name, Place place, bool draggable) {
  ks::SceneObject& o = child(parent, std::move(name));
  rect(o, place);
  o.add_component<ks::Image>().color = {0.2f, 0.22f, 0.3f, 1.0f};
  auto& s = o.add_component<ks::Slider>();
  s.interactable = draggable;
  s.handle = draggable;
  return s;
}

ks::Text& title(ks::SceneObject& parent, std::string name, std::string content, Place place,
                float font_size) {
  Place behind = place;
  behind.position += glm::vec2(0.0f, font_size * 0.06f);
  // Made before the caption so that it lies behind it, and given copies of the strings, since both
  // are moved from below. The caller gets just the front text back, so a later change of wording
  // has to be made on the shadow too.
  ks::Text& shadow = text(parent, name + "Shadow", content, behind, font_size);
  shadow.color = {0.0f, 0.0f, 0.0f, 0.55f};
  return text(parent, std::move(name), std::move(content), place, font_size);
}

std::vector<std::shared_ptr<ks::Material>> skies() {
  struct SkyLook {
    glm::vec4 top, horizon, ground;
    float clouds, exposure;
  };
  const SkyLook looks[] = {
      {{0.2f, 0.44f, 0.86f, 1}, {0.76f, 0.86f, 0.96f, 1}, {0.33f, 0.32f, 0.31f, 1}, 0.45f, 1.0f},
      {{0.26f, 0.42f, 0.74f, 1}, {0.98f, 0.78f, 0.56f, 1}, {0.36f, 0.3f, 0.27f, 1}, 0.55f, 1.0f},
      {{0.14f, 0.16f, 0.42f, 1}, {0.86f, 0.56f, 0.62f, 1}, {0.22f, 0.2f, 0.24f, 1}, 0.4f, 0.95f},
  };
  std::vector<std::shared_ptr<ks::Material>> out;
  for (const SkyLook& l : looks) {
    // Each look needs a material of its own: if default_sky() returned a shared one, the last look
    // would overwrite the others.
    auto sky = ks::Material::default_sky();
    sky->set_color("_SkyTint", l.top);
    sky->set_color("_HorizonColor", l.horizon);
    sky->set_color("_GroundColor", l.ground);
    sky->set_float("_CloudCover", l.clouds);
    sky->set_float("_Exposure", l.exposure);
    out.push_back(std::move(sky));
  }
  return out;
}

void sky_and_lights(ks::Scene& scene, const SunAndFill& lights) {
  ks::SceneObject& sky = scene.create_object("Sky");
  sky.add_component<SkyboxManager>(skies());
  sky.add_component<RotateSky>();

  ks::SceneObject& sun = scene.create_object("Sun");
  sun.transform().set_euler_angles(lights.sun_angles);
  auto& sun_light = sun.add_component<ks::Light>();
  sun_light.color = {1.0f, 0.95f, 0.86f};
  sun_light.intensity = lights.sun_intensity;
  ks::SceneObject& fill = scene.create_object("FillLight");
  fill.transform().set_euler_angles(lights.fill_angles);
  auto& fill_light = fill.add_component<ks::Light>();
  fill_light.color = {0.55f, 0.65f, 0.9f};
  fill_light.intensity = lights.fill_intensity;
}

std::shared_ptr<ks::Texture> stripes(glm::u8vec4 a, glm::u8vec4 b) {
  constexpr int kSize = 64;
  ks::Bitmap bits(kSize, kSize);
  // x + y is the same along a diagonal, and every 16 steps of it switch the colour: (10, 5) gives
  // 0 and `a`, (10, 6) gives 1 and `b`. The pattern repeats every 32 pixels, which divides 64, so
  // the edges meet without a seam.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) bits.set(x, y, ((x + y) / 16) % 2 == 0 ? a : b);
  auto t = std::make_shared<ks::Texture>(std::move(bits));
  t->wrap = ks::TextureWrap::Repeat;
  return t;
}

void show_icon(ks::SceneObject& object, std::string sprite) {
  if (auto* image = object.get_component<ks::Image>()) image->sprite = std::move(sprite);
}

// If the action uses something that may be destroyed first, wrap it with bind(), which checks the
// target at the click.
void on_click(ks::Button& button, std::string label, std::function<void()> action) {
  button.on_click.add(std::move(label), std::move(action));
}

}  // namespace kit
