/*
 * Rebuilds the UI's vertices and batches from nothing on each build(): shown canvases are
 * collected and sorted, each one's object tree is walked, and the open drop-down lists met on the
 * way are drawn last. Shapes end in rect() or radial(), which emit triangles through vertex() with
 * the texture last given to use(), so use() has to come first. Plain colour samples the font atlas
 * at white_uv(), which lets it share a batch with text. A plain rect over the whole screen may
 * become the tint instead, and an opaque one empties the lists, so paint order matters.
 */
#include "engine/render/ui_painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include <glm/common.hpp>

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/widget_group.h"

namespace ks {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The look of the controls that have no graphics of their own.
constexpr glm::vec4 kTrack{0.16f, 0.18f, 0.24f, 1.0f};
constexpr glm::vec4 kFill{0.3f, 0.72f, 1.0f, 1.0f};
constexpr glm::vec4 kHandle{0.96f, 0.97f, 1.0f, 1.0f};
constexpr glm::vec4 kDropBack{0.94f, 0.95f, 0.97f, 1.0f};
constexpr glm::vec4 kListBack{0.98f, 0.98f, 0.99f, 1.0f};
constexpr glm::vec4 kListPick{0.78f, 0.87f, 1.0f, 1.0f};
constexpr glm::vec4 kListShadow{0.0f, 0.0f, 0.0f, 0.35f};
constexpr glm::vec4 kCaption{0.1f, 0.11f, 0.14f, 1.0f};
// Multiplied into the slider colours, so an opaque part drops to alpha 0.5 as well as getting
// darker.
constexpr glm::vec4 kDisabledTint{0.78f, 0.78f, 0.78f, 0.5f};

// Clamping comes first because casting a float outside the byte's range is undefined. Rounding
// keeps the nearest step: 0.72 * 255 = 183.6 becomes 184, where a bare cast would give 183.
glm::u8vec4 to_bytes(glm::vec4 c) {
  const glm::vec4 v = glm::round(glm::clamp(c, glm::vec4(0.0f), glm::vec4(1.0f)) * 255.0f);
  return {static_cast<std::uint8_t>(v.r), static_cast<std::uint8_t>(v.g), static_cast<std::uint8_t>(v.b),
          static_cast<std::uint8_t>(v.a)};
}

// A disabled component does not hide an enabled one of the same type behind it; null means none is
// live.
template <class T>
T* live(const SceneObject& o) {
  for (T* c : o.get_components<T>())
    if (c->is_active_and_enabled()) return c;
  return nullptr;
}

glm::vec4 with_alpha(glm::vec4 c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }

// Trims the sides only. Margins wider than the rect give width 0, which rect() then drops.
LayoutRect inset(const LayoutRect& r, float left, float right) {
  return {{r.position.x + left, r.position.y}, {std::max(r.size.x - left - right, 0.0f), r.size.y}};
}

}  // namespace

void UiPainter::build(Engine& engine, int width, int height) {
  vertices_.clear();
  batches_.clear();
  tint_ = glm::vec4(0.0f);
  canvases_.clear();
  open_lists_.clear();
  screen_ = {static_cast<float>(width), static_cast<float>(height)};
  // The live canvases, in the loaded scenes' depth-first order (SceneManager::loaded(), then each scene's
  // objects), found from the canvases themselves: a level has thousands of objects and a few canvases.
  path_.clear();
  for (Canvas* c : Canvas::all()) {
    // Start of this canvas's stretch of path_. scene_path() may fail after pushing some levels, so
    // the failure branch cuts back to here. Entries hold indices, not pointers, because path_ can
    // reallocate as it grows.
    const auto from = static_cast<std::uint32_t>(path_.size());
    if (c->is_active_and_enabled() && scene_path(engine, c->object()))
      canvases_.push_back({c, from, static_cast<std::uint32_t>(path_.size())});
    else
      path_.resize(from);
  }
  // Lower sort orders first so higher ones draw over them; equal orders keep scene order.
  std::sort(canvases_.begin(), canvases_.end(), [this](const Entry& a, const Entry& b) {
    if (a.canvas->sort_order != b.canvas->sort_order) return a.canvas->sort_order < b.canvas->sort_order;
    // A parent's path is a prefix of its child's and so compares lower: {0, 2} comes before {0, 2,
    // 1}, which comes before {0, 3}. That is depth-first order.
    return std::lexicographical_compare(path_.begin() + a.path_from, path_.begin() + a.path_to,
                                        path_.begin() + b.path_from, path_.begin() + b.path_to);
  });
  for (const Entry& entry : canvases_) {
    Canvas* c = entry.canvas;
    // The canvas's own object uses this frame as it is. Passing true also skips the nested-canvas
    // test, which would otherwise end the walk at the canvas itself.
    paint(c->object(), LayoutFrame{c->rect()}, c->scale_factor(), true);
  }
  for (Dropdown* d : open_lists_) paint_dropdown_list(*d);
}

bool UiPainter::scene_path(Engine& engine, const SceneObject& o) {
  SceneManager& scenes = engine.scenes();
  const Scene* scene = &o.scene();
  std::uint32_t rank = 0;
  if (scene == scenes.active())
    rank = 0;
  else if (scene == &scenes.survivors())
    rank = 1;
  else
    return false;
  // The walk runs from the object up, so only the part added from here on is reversed. Sibling 1
  // under top-level object 2 in the active scene is pushed as 1, 2, 0 and ends as 0, 2, 1.
  const auto from = path_.size();
  for (const SceneObject* at = &o; at; at = at->parent()) {
    if (at->destroy_pending() || !at->active_in_hierarchy()) return false;
    path_.push_back(static_cast<std::uint32_t>(at->sibling_index()));
  }
  path_.push_back(rank);
  std::reverse(path_.begin() + static_cast<std::ptrdiff_t>(from), path_.end());
  return true;
}

// Draws the object, then recurses, which puts children on top. An inactive object ends its whole
// branch, but a transparent or off-screen one still passes on to its children, since they may lie
// outside its rect.
void UiPainter::paint(SceneObject& o, const LayoutFrame& parent, float scale, bool root) {
  if (!o.active_in_hierarchy() || o.destroy_pending()) return;
  if (!root) {
    // Going on here would paint the branch twice, as it has its own entry in canvases_. A disabled
    // canvas does not stop the walk, so its objects are painted with the outer one.
    if (const Canvas* c = o.get_component<Canvas>(); c && c->enabled()) return;  // painted as its own canvas
  }
  // Without a UiRect the object hands its parent's frame on to its children unchanged.
  LayoutFrame frame = parent;
  if (!root)
    if (const UiRect* r = o.get_component<UiRect>()) frame = layout_child(parent, r->placement());
  const LayoutRect cr = frame.canvas();
  const LayoutRect px{cr.position * scale, cr.size * scale};

  Image* image = live<Image>(o);
  RawImage* raw = live<RawImage>(o);
  Slider* slider = live<Slider>(o);
  Dropdown* dropdown = live<Dropdown>(o);
  Text* label = live<Text>(o);
  if (image || raw || slider || dropdown || label) {
    const float alpha = effective_alpha(o);
    if (alpha > 0.0f && on_screen(px)) {
      // A button tints the graphic on its own object; its caption, a child, keeps its colour.
      const Button* button = live<Button>(o);
      const glm::vec4 tint = button ? button->current_color() : glm::vec4(1.0f);
      if (image) paint_image(*image, px, with_alpha(image->color * tint, alpha));
      if (raw) {
        // With both an image and a raw image on the object, the button's tint goes to the image
        // alone.
        const glm::vec4 c = with_alpha(raw->color * (image ? glm::vec4(1.0f) : tint), alpha);
        Texture* t = Texture::from_widget(raw->texture);
        // The name is looked up only when the texture field yields nothing; if both fail, the area
        // is filled with plain colour.
        if (!t && !raw->texture_name.empty()) t = sprites_(raw->texture_name);
        if (t) {
          use(t);
          // Corner in x, y and extent in z, w. Texture v runs against screen y, so {0, 0, 1, 1}
          // puts (0, 1) at the top left and (1, 0) at the bottom right.
          const glm::vec4 uv = raw->uv_rect;
          rect(px, {uv.x, uv.y + uv.w}, {uv.x + uv.z, uv.y}, c);
        } else {
          plain(px, c);
        }
      }
      if (slider) paint_slider(*slider, px, alpha);
      if (dropdown) {
        if (!image && !raw) plain(px, with_alpha(kDropBack, alpha));
        // The parts are sized from the height. At 40 pixels the caption is 20 high and starts 10
        // in, and the right 40 are kept free for the arrow's square.
        const float h = px.size.y;
        const glm::vec4 caption = with_alpha(kCaption, alpha * (dropdown->can_click() ? 1.0f : 0.5f));
        text(dropdown->selected_text(), h * 0.5f, inset(px, h * 0.25f, h), TextAlign::Left, caption, false);
        const LayoutRect arrow{{px.position.x + px.size.x - h, px.position.y}, {h, h}};
        text("\u25BC", h * 0.35f, arrow, TextAlign::Center, caption, false);
      }
      if (label) {
        text(label->text(), label->font_size * frame.scale * scale, px, label->alignment,
             with_alpha(label->color, alpha), true);
      }
    }
    // Outside the visibility test on purpose of position: a control that is off screen can still
    // have its list on screen.
    if (dropdown && dropdown->is_open()) open_lists_.push_back(dropdown);
  }
  for (std::size_t i = 0; i < o.child_count(); ++i) paint(o.child(i), frame, scale, false);
}

void UiPainter::paint_image(const Image& image, const LayoutRect& r, glm::vec4 color) {
  if (color.a <= 0.0f) return;
  Texture* t = image.sprite.empty() ? nullptr : sprites_(image.sprite);
  LayoutRect area = r;
  // Both corners start as the same point, so the partial-fill arithmetic below also works without
  // a sprite.
  glm::vec2 uv0 = font_.white_uv(), uv1 = font_.white_uv();
  if (t) {
    uv0 = {0.0f, 1.0f};
    uv1 = {1.0f, 0.0f};
    if (image.preserve_aspect && r.size.x > 0.0f && r.size.y > 0.0f) {
      // A 200 x 100 sprite in a 300 x 100 rect: want is 2 and the rect's ratio 3, so the width
      // shrinks to 200 and 50 pixels stay free on each side.
      const float want = static_cast<float>(t->width()) / static_cast<float>(t->height());
      glm::vec2 size = r.size;
      if (size.x / size.y > want)
        size.x = size.y * want;
      else
        size.y = size.x / want;
      area = {r.center() - size * 0.5f, size};
    }
  }
  use(t ? t : &font_.atlas());
  const float a = image.fill_amount();
  switch (image.fill_method) {
    case Image::FillMethod::None:
      // Only a whole image without a sprite can become tint, as the tint holds a single colour.
      if (!t && fold_into_tint(area, color)) return;
      rect(area, uv0, uv1, color);
      break;
    case Image::FillMethod::Horizontal: {
      if (a <= 0.0f) return;
      const LayoutRect part{area.position, {area.size.x * a, area.size.y}};
      // Texture and rect are cut by the same share, so the sprite is uncovered rather than
      // squeezed: at 0.25, a 200 pixel width draws 50 pixels with the first quarter of the sprite.
      rect(part, uv0, {uv0.x + (uv1.x - uv0.x) * a, uv1.y}, color);
      break;
    }
    case Image::FillMethod::Vertical: {
      if (a <= 0.0f) return;
      // Fills from the bottom up.
      const LayoutRect part{{area.position.x, area.position.y + area.size.y * (1.0f - a)},
                            {area.size.x, area.size.y * a}};
      // At 0.25 with a sprite, the top edge lies three quarters down and takes v = 0.25, while the
      // bottom keeps v = 0.
      rect(part, {uv0.x, uv1.y + (uv0.y - uv1.y) * a}, uv1, color);
      break;
    }
    case Image::FillMethod::Radial360:
      if (a <= 0.0f) return;
      if (a >= 1.0f)
        rect(area, uv0, uv1, color);
      else
        radial(area, a, uv0, uv1, to_bytes(color));
      break;
  }
}

void UiPainter::radial(const LayoutRect& r, float amount, glm::vec2 uv0, glm::vec2 uv1, glm::u8vec4 c) {
  // A pie from the bottom centre, turning clockwise as seen on screen (y runs down, so angles grow
  // clockwise), cut along the rect's edges so a square gauge fills its corners.
  const glm::vec2 centre = r.center();
  const glm::vec2 half = r.size * 0.5f;
  if (half.x <= 0.0f || half.y <= 0.0f) return;
  // With y running down, a quarter turn from the x axis points to the bottom. An amount of 0.25
  // sweeps on to angle pi, the left side.
  const float start = 0.5f * kPi;
  const float sweep = 2.0f * kPi * amount;
  // Follows the ray to the nearer of the two side lines. A component close to zero gets a huge
  // distance, so it neither divides by zero nor wins the min.
  const auto edge = [&](float angle) {
    const glm::vec2 d(std::cos(angle), std::sin(angle));
    const float inf = std::numeric_limits<float>::max();
    const float tx = std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : inf;
    const float ty = std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : inf;
    return centre + d * std::min(tx, ty);
  };
  const float c0 = std::atan2(half.y, half.x);
  std::array<float, 4> corners = {c0, kPi - c0, kPi + c0, 2.0f * kPi - c0};
  // Moves each corner past the start so that sorting gives the order of the sweep. In a square,
  // the corner at pi/4 becomes 9pi/4 and is reached last.
  for (float& a : corners)
    while (a <= start) a += 2.0f * kPi;
  std::sort(corners.begin(), corners.end());

  // Room for the start, at most four corners and the end. Half a square passes two corners, giving
  // four points and three triangles.
  std::array<glm::vec2, 6> ring{};
  std::size_t n = 0;
  ring[n++] = edge(start);
  for (float a : corners)
    if (a < start + sweep)
      ring[n++] =
          centre + glm::vec2(std::cos(a) >= 0.0f ? half.x : -half.x, std::sin(a) >= 0.0f ? half.y : -half.y);
  ring[n++] = edge(start + sweep);

  const auto uv_at = [&](glm::vec2 p) {
    const glm::vec2 t = (p - r.position) / r.size;
    return glm::vec2(uv0.x + t.x * (uv1.x - uv0.x), uv0.y + t.y * (uv1.y - uv0.y));
  };
  for (std::size_t i = 0; i + 1 < n; ++i) {
    vertex(centre, uv_at(centre), c);
    vertex(ring[i], uv_at(ring[i]), c);
    vertex(ring[i + 1], uv_at(ring[i + 1]), c);
  }
}

void UiPainter::paint_slider(const Slider& slider, const LayoutRect& r, float alpha) {
  // A slider without a handle is never greyed out, whatever its interactable flag says.
  const bool enabled = !slider.handle || (slider.interactable && effective_interactable(slider.object()));
  const glm::vec4 k = enabled ? glm::vec4(1.0f) : kDisabledTint;
  const float t = slider.normalized_value();
  const float h = r.size.y;
  const LayoutRect track{{r.position.x, r.position.y + h * 0.3f}, {r.size.x, h * 0.4f}};
  plain(track, with_alpha(kTrack * k, alpha));
  plain({track.position, {r.size.x * t, track.size.y}}, with_alpha(kFill * k, alpha));
  if (!slider.handle) return;
  // The handle is centred on the end of the fill, so at 0 and 1 half of it sticks out: 5 pixels
  // for a height of 20.
  const float hw = std::max(h * 0.5f, 4.0f);
  plain({{r.position.x + r.size.x * t - hw * 0.5f, r.position.y}, {hw, h}}, with_alpha(kHandle * k, alpha));
}

void UiPainter::paint_dropdown_list(const Dropdown& d) {
  const int n = static_cast<int>(d.options().size());
  if (n == 0) return;
  const float alpha = effective_alpha(d.object());
  const LayoutRect first = d.option_rect(0);
  // Takes the rows to be as high as the first and stacked downwards. Positions from option_rect()
  // are used as pixels, with no canvas scale applied.
  const LayoutRect all{first.position, {first.size.x, first.size.y * static_cast<float>(n)}};
  // The shadow reaches 2 pixels out at the left, top and right and 4 below; the rows then cover
  // its middle.
  plain({all.position - glm::vec2(2.0f), all.size + glm::vec2(4.0f, 6.0f)}, with_alpha(kListShadow, alpha));
  for (int i = 0; i < n; ++i) {
    const LayoutRect r = d.option_rect(i);
    plain(r, with_alpha(i == d.value() ? kListPick : kListBack, alpha));
    text(d.options()[static_cast<std::size_t>(i)], r.size.y * 0.5f,
         inset(r, r.size.y * 0.25f, r.size.y * 0.25f), TextAlign::Left, with_alpha(kCaption, alpha), false);
  }
}

void UiPainter::text(std::string_view s, float pixels, const LayoutRect& r, TextAlign align, glm::vec4 color,
                     bool wrap) {
  if (s.empty() || color.a <= 0.0f) return;
  // A scratch buffer kept between calls to reuse its memory; its contents matter only within this
  // one.
  glyphs_.clear();
  font_.layout(s, pixels, r, align, wrap, glyphs_);
  if (glyphs_.empty()) return;
  use(&font_.atlas());
  for (const Font::GlyphQuad& g : glyphs_) rect({g.min, g.max - g.min}, g.uv_min, g.uv_max, color);
}

void UiPainter::use(const Texture* texture) { texture_ = texture; }

// Batches cover vertices_ in order and without gaps, so the two lists must be cleared together.
void UiPainter::vertex(glm::vec2 p, glm::vec2 uv, glm::u8vec4 c) {
  // A batch starts only when something is drawn with another texture, so skipped graphics cost nothing.
  if (batches_.empty() || batches_.back().texture != texture_)
    batches_.push_back({texture_, static_cast<std::uint32_t>(vertices_.size()), 0});
  vertices_.push_back({p, uv, c});
  ++batches_.back().count;
}

void UiPainter::rect(const LayoutRect& r, glm::vec2 uv0, glm::vec2 uv1, glm::vec4 color) {
  if (r.size.x <= 0.0f || r.size.y <= 0.0f || color.a <= 0.0f) return;
  const glm::u8vec4 c = to_bytes(color);
  const glm::vec2 a = r.position, b = r.position + r.size;
  // Two triangles sharing the diagonal from a to b, both wound the same way; without indices the
  // shared corners are repeated.
  vertex(a, uv0, c);
  vertex({b.x, a.y}, {uv1.x, uv0.y}, c);
  vertex(b, uv1, c);
  vertex(a, uv0, c);
  vertex(b, uv1, c);
  vertex({a.x, b.y}, {uv0.x, uv1.y}, c);
}

void UiPainter::plain(const LayoutRect& r, glm::vec4 color) {
  if (fold_into_tint(r, color)) return;
  use(&font_.atlas());
  rect(r, font_.white_uv(), font_.white_uv(), color);
}

// Two black covers of alpha 0.4 in a row leave a tint of black with cover 1 - 0.6 * 0.6 = 0.64.
bool UiPainter::fold_into_tint(const LayoutRect& r, glm::vec4 color) {
  if (color.a <= 0.0f) return false;
  const glm::vec2 a = r.position, b = r.position + r.size;
  if (a.x > 0.0f || a.y > 0.0f || b.x < screen_.x || b.y < screen_.y) return false;
  // In the bytes the blend would have had.
  const glm::vec4 c = glm::vec4(to_bytes(color)) / 255.0f;
  // Tested after rounding to bytes, so an alpha of 0.999 already counts as opaque.
  if (c.a >= 1.0f) {
    vertices_.clear();
    batches_.clear();
    tint_ = {glm::vec3(c), 1.0f};
    return true;
  }
  // The tint lies beneath all triangles, so a see-through rect painted over some has to be drawn
  // to blend with them.
  if (!vertices_.empty()) return false;
  // Over the tints before it: view * (1 - a0) * (1 - a) + rgb0 * (1 - a) + c * a.
  tint_ = {glm::vec3(tint_) * (1.0f - c.a) + glm::vec3(c) * c.a, 1.0f - (1.0f - tint_.a) * (1.0f - c.a)};
  return true;
}

// A rect that only touches a screen edge counts as outside, as does one without area.
bool UiPainter::on_screen(const LayoutRect& r) const {
  return r.size.x > 0.0f && r.size.y > 0.0f && r.position.x < screen_.x && r.position.y < screen_.y &&
         r.position.x + r.size.x > 0.0f && r.position.y + r.size.y > 0.0f;
}

}  // namespace ks
