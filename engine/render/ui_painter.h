#pragma once
// Turns the live canvases into triangles for the renderer: images (plain, sprite, filled horizontally,
// vertically or radially), raw images, button tints, sliders, drop-downs with their open lists, and text.
// Canvases go by sort order (scene order within), objects in hierarchy order, children over parents; an
// open drop-down list goes over everything. Internal to the render module.
#include <functional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/render/font.h"
#include "engine/render/render_device.h"
#include "engine/ui/ui_layout.h"

namespace ks {

class Canvas;
class Dropdown;
class Engine;
class Image;
class SceneObject;
class Slider;

class UiPainter {
 public:
  using SpriteLookup = std::function<Texture*(std::string_view)>;
  UiPainter(Font& font, SpriteLookup sprites) : font_(font), sprites_(std::move(sprites)) {}

  /// Builds this frame's triangles for a `width` x `height` screen.
  void build(Engine& engine, int width, int height);
  [[nodiscard]] std::span<const UiVertex> vertices() const { return vertices_; }
  [[nodiscard]] std::span<const UiBatch> batches() const { return batches_; }
  /// What plain rects over the whole screen at the bottom of the UI lay over the 3D view: colour (times its
  /// cover) and cover, the view becoming view * (1 - a) + rgb (PassSetup::tint). They are left out of the
  /// triangles: blended over the finished picture they would cost a pass over every pixel of the screen, and
  /// shaded into the view's own pixels they cost next to nothing. An opaque one (cover 1) hides the view and
  /// everything painted before it, which is then left out too.
  [[nodiscard]] glm::vec4 screen_tint() const { return tint_; }

 private:
  /// Where `o` stands in the loaded scenes' depth-first order, appended to path_ (its scene's rank, then
  /// the sibling index at each level); false when it is not shown (a scene not loaded, or an object on the
  /// way destroyed).
  bool scene_path(Engine& engine, const SceneObject& o);
  void paint(SceneObject& o, const LayoutFrame& parent, float scale, bool root);
  void paint_image(const Image& image, const LayoutRect& r, glm::vec4 color);
  void paint_slider(const Slider& slider, const LayoutRect& r, float alpha);
  void paint_dropdown_list(const Dropdown& dropdown);
  void text(std::string_view s, float pixels, const LayoutRect& r, TextAlign align, glm::vec4 color,
            bool wrap);

  void use(const Texture* texture);
  void vertex(glm::vec2 p, glm::vec2 uv, glm::u8vec4 c);
  /// A rect with texture coordinates from uv0 (top left) to uv1 (bottom right).
  void rect(const LayoutRect& r, glm::vec2 uv0, glm::vec2 uv1, glm::vec4 color);
  void plain(const LayoutRect& r, glm::vec4 color);
  /// Takes a plain rect into the screen tint when it covers the screen and nothing but tints is under it,
  /// or when it is opaque; false when it has to be drawn.
  bool fold_into_tint(const LayoutRect& r, glm::vec4 color);
  void radial(const LayoutRect& r, float amount, glm::vec2 uv0, glm::vec2 uv1, glm::u8vec4 c);
  [[nodiscard]] bool on_screen(const LayoutRect& r) const;

  Font& font_;
  SpriteLookup sprites_;
  glm::vec2 screen_{0.0f};
  const Texture* texture_ = nullptr;
  std::vector<UiVertex> vertices_;
  std::vector<UiBatch> batches_;
  glm::vec4 tint_{0.0f};
  struct Entry {
    Canvas* canvas;
    std::uint32_t path_from, path_to;  // its scene_path in path_
  };
  std::vector<Entry> canvases_;
  std::vector<std::uint32_t> path_;
  std::vector<Dropdown*> open_lists_;
  std::vector<Font::GlyphQuad> glyphs_;
};

}  // namespace ks
