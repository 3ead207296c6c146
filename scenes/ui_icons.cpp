/*
 * Paints the UI icons in code, each as a stack of layers on a small square canvas. A drawing
 * function combines signed distances into shapes, `Canvas::paint` turns each distance into pixel
 * coverage and blends the colour over what is there, and `texture()` converts the result to bytes.
 * The `kIcons` table ties names to drawing functions. `install_icons` only registers makers, and a
 * maker calls `icon`, which draws on the first request and afterwards answers from its cache.
 * Within a drawing the order of the paint calls matters, since later layers cover earlier ones.
 */
#include "scenes/ui_icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace kit {

namespace {

using glm::vec2;
using glm::vec4;

// Shapes are laid out in the -1 to 1 square, so this sets only the resolution: one pixel is 2 /
// 128 = 0.015625 units wide.
constexpr int kSize = 128;

// Shapes are signed distances in a square from -1 to 1 (y up): negative inside. Edges are smoothed over
// one pixel, so the icons stay clean at any size the UI draws them.
using Shape = std::function<float(vec2)>;

float circle(vec2 p, vec2 c, float r) { return glm::length(p - c) - r; }

// `half` is the full half-size with the rounding included: the box is shrunk by `r`, then grown
// back by it. Keep `r` no larger than the smaller half-side. The length term measures from outside
// the shrunk box, the min term from inside.
float rounded_box(vec2 p, vec2 c, vec2 half, float r) {
  const vec2 q = glm::abs(p - c) - half + vec2(r);
  return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// A line with round ends of radius `r`. Clamping `h` keeps the nearest point between the ends; `a`
// and `b` must differ, or the division is 0 / 0.
float segment(vec2 p, vec2 a, vec2 b, float r) {
  const vec2 pa = p - a, ba = b - a;
  const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - r;
}

// `d` holds the smallest squared distance to an edge, so one square root at the end is enough, and
// `s` flips at each edge crossed, leaving it negative inside. The corners may run either way
// round; the list must not be empty, and neighbouring corners, last and first included, must
// differ.
float polygon(vec2 p, const std::vector<vec2>& v) {
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1.0f;
  for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    const vec2 e = v[j] - v[i], w = p - v[i];
    const vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    // Counts the edges that a ray from `p` towards +x crosses. One end is tested with >= and the
    // other with <, so a corner exactly at the ray's height is not counted for both of its edges.
    const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

// Ten corners 36 degrees apart, starting at the top: even ones on the outer radius, odd ones on
// the inner.
std::vector<vec2> star_points(vec2 c, float outer, float inner) {
  std::vector<vec2> v;
  for (int i = 0; i < 10; ++i) {
    const float a = glm::half_pi<float>() + glm::pi<float>() * static_cast<float>(i) / 5.0f;
    const float r = i % 2 == 0 ? outer : inner;
    v.push_back(c + r * vec2(std::cos(a), std::sin(a)));
  }
  return v;
}

// Layers painted one over the other.
class Canvas {
 public:
  Canvas() : pixels_(static_cast<std::size_t>(kSize * kSize), vec4(0.0f)) {}

  void paint(const Shape& shape, vec4 colour) {
    paint(shape, [colour](vec2) { return colour; });
  }
  // Blends with straight alpha, so the colour is evaluated only at pixels the shape touches.
  void paint(const Shape& shape, const std::function<vec4(vec2)>& colour_at) {
    const float pixel = 2.0f / static_cast<float>(kSize);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        // Samples at pixel centres and flips y: row 0 is the top of the picture, at y = 0.992.
        const vec2 p{(static_cast<float>(x) + 0.5f) * pixel - 1.0f,
                     1.0f - (static_cast<float>(y) + 0.5f) * pixel};
        // Half covered right on the edge, full from half a pixel inside, nothing from half a pixel
        // outside. A shape whose values are not true distances gets a softer or harder edge.
        const float cover = std::clamp(0.5f - shape(p) / pixel, 0.0f, 1.0f);
        if (cover <= 0.0f) continue;
        const vec4 c = colour_at(p);
        vec4& dst = pixels_[static_cast<std::size_t>(y * kSize + x)];
        const float a = c.a * cover;
        const float out_a = a + dst.a * (1.0f - a);
        // A fully transparent colour over an empty pixel would otherwise divide by zero below.
        if (out_a <= 0.0f) continue;
        // The stored colour is not multiplied by its alpha, so both sides are weighted here and
        // divided by the combined alpha: 0.5 over 0.5 gives 0.75.
        const glm::vec3 rgb = (glm::vec3(c) * a + glm::vec3(dst) * dst.a * (1.0f - a)) / out_a;
        dst = vec4(rgb, out_a);
      }
  }

  [[nodiscard]] std::shared_ptr<ks::Texture> texture() const {
    ks::Bitmap b(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        // The cast cuts off fractions, so adding 0.5 rounds to the nearest: 0.72 becomes 184. The
        // clamp keeps the values within what a byte can hold.
        const vec4 c =
            glm::clamp(pixels_[static_cast<std::size_t>(y * kSize + x)], 0.0f, 1.0f) * 255.0f + 0.5f;
        b.set(x, y,
              {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g), static_cast<std::uint8_t>(c.b),
               static_cast<std::uint8_t>(c.a)});
      }
    return std::make_shared<ks::Texture>(std::move(b));
  }

 private:
  // Row by row from the top, channels from 0 to 1.
  std::vector<vec4> pixels_;
};

vec4 grey(float v, float a = 1.0f) { return {v, v, v, a}; }

void star(Canvas& c) {
  const auto pts = star_points({0, -0.04f}, 0.98f, 0.42f);
  c.paint([pts](vec2 p) { return polygon(p, pts); }, grey(0.72f));
  // Adding to a distance shrinks the shape, so the darker star beneath shows as a rim 0.09 wide.
  c.paint([pts](vec2 p) { return polygon(p, pts) + 0.09f; },
          [](vec2 p) { return grey(0.9f + 0.1f * std::clamp(p.y, 0.0f, 1.0f)); });
}

void star_outline(Canvas& c) {
  const auto pts = star_points({0, -0.04f}, 0.98f, 0.42f);
  c.paint([pts](vec2 p) { return polygon(p, pts); }, grey(1.0f, 0.3f));
  // The band covers distances from -0.1 to 0, so the outline stays within the same silhouette that
  // `star` fills.
  c.paint([pts](vec2 p) { return std::abs(polygon(p, pts) + 0.05f) - 0.05f; }, grey(0.95f));
}

void lock(Canvas& c) {
  // The shackle: the top half of a ring, with straight legs down into the body.
  c.paint(
      [](vec2 p) {
        const float ring = std::abs(circle(p, {0, 0.22f}, 0.4f)) - 0.11f;
        // `max` intersects: below y 0.22 the second term is positive and cuts away the ring's
        // lower half.
        const float arc = std::max(ring, -(p.y - 0.22f));
        const float legs = std::min(segment(p, {-0.4f, 0.22f}, {-0.4f, -0.2f}, 0.11f),
                                    segment(p, {0.4f, 0.22f}, {0.4f, -0.2f}, 0.11f));
        return std::min(arc, legs);
      },
      grey(0.78f));
  // Painted after the shackle, so the body, whose top is at y 0.1, hides the ends of the legs that
  // reach below it.
  c.paint(
      [](vec2 p) {
        return rounded_box(p, {0, -0.42f}, {0.68f, 0.52f}, 0.14f);
      },
      [](vec2 p) { return grey(0.86f + 0.14f * std::clamp((p.y + 0.94f) / 1.04f, 0.0f, 1.0f)); });
  c.paint(
      [](vec2 p) {
        return std::min(circle(p, {0, -0.32f}, 0.13f), segment(p, {0, -0.32f}, {0, -0.64f}, 0.055f));
      },
      grey(0.35f));
}

void disc(Canvas& c) {
  c.paint([](vec2 p) { return circle(p, {0, 0}, 0.97f); }, grey(0.82f));
  c.paint([](vec2 p) { return circle(p, {0, 0}, 0.88f); }, grey(1.0f));
}

// Every size is a fraction of `r`, so the same coin serves the single icon and the pile.
void coin_at(Canvas& c, vec2 at, float r, vec4 rim, vec4 face, vec4 mark) {
  c.paint([at, r](vec2 p) { return circle(p, at, r); }, rim);
  c.paint([at, r](vec2 p) { return circle(p, at, r * 0.84f); }, face);
  c.paint([at, r](vec2 p) { return std::abs(circle(p, at, r * 0.66f)) - r * 0.035f; }, mark);
  const auto pts = star_points(at + vec2(0, -r * 0.03f), r * 0.42f, r * 0.18f);
  c.paint([pts](vec2 p) { return polygon(p, pts); }, mark);
}

void coin(Canvas& c) { coin_at(c, {0, 0}, 0.97f, grey(0.72f), grey(1.0f), grey(0.8f)); }

void coins(Canvas& c) {
  const vec4 rim{0.78f, 0.5f, 0.05f, 1}, face{1.0f, 0.8f, 0.2f, 1}, mark{0.9f, 0.62f, 0.1f, 1};
  coin_at(c, {-0.4f, -0.4f}, 0.52f, rim, face, mark);
  coin_at(c, {0.42f, -0.36f}, 0.52f, rim, face, mark);
  // Last, so the upper coin overlaps the two below it.
  coin_at(c, {0.0f, 0.36f}, 0.56f, rim, face, mark);
}

void finish_flag(Canvas& c) {
  c.paint(
      [](vec2 p) {
        return segment(p, {-0.72f, -0.95f}, {-0.72f, 0.9f}, 0.065f);
      },
      {0.78f, 0.8f, 0.86f, 1});
  // A cloth that waves a little, in a board of black and white squares.
  const auto wave = [](vec2 p) { return vec2(p.x, p.y - 0.07f * std::sin((p.x + 0.64f) * 4.0f)); };
  c.paint(
      [wave](vec2 p) {
        const vec2 q = wave(p);
        return rounded_box(q, {0.12f, 0.45f}, {0.78f, 0.42f}, 0.03f);
      },
      [wave](vec2 p) {
        // The same bend as the cloth's outline, so the squares wave with it.
        const vec2 q = wave(p);
        // The cloth holds 6 columns by 3 rows: 1.56 / 0.26 and 0.84 / 0.28. `floor` puts a point
        // just past the left edge in column -1, and an odd negative sum still counts as black.
        const int cx = static_cast<int>(std::floor((q.x + 0.66f) / 0.26f));
        const int cy = static_cast<int>(std::floor((q.y - 0.03f) / 0.28f));
        return (cx + cy) % 2 == 0 ? grey(0.97f) : grey(0.1f);
      });
}

void stunt(Canvas& c) {
  const vec4 orange{1.0f, 0.55f, 0.1f, 1.0f};
  // Round most of the way, then the arrow's head: a flip.
  c.paint(
      [](vec2 p) {
        const float ring = std::abs(circle(p, {0, -0.05f}, 0.62f)) - 0.13f;
        const float gap = polygon(p, {{0.0f, -0.05f}, {1.2f, 0.25f}, {1.2f, 1.2f}, {0.45f, 1.2f}});
        // `max` with the negated distance cuts the wedge out of the ring; the arrowhead painted
        // next sits at the upper end of that gap.
        return std::max(ring, -gap);
      },
      orange);
  c.paint([](vec2 p) { return polygon(p, {{0.28f, 0.98f}, {0.72f, 0.42f}, {0.02f, 0.32f}}); }, orange);
}

void fuel_can(Canvas& c) {
  const vec4 red{0.86f, 0.14f, 0.1f, 1}, dark{0.5f, 0.06f, 0.05f, 1};
  c.paint([](vec2 p) { return segment(p, {-0.42f, 0.55f}, {-0.78f, 0.9f}, 0.11f); }, grey(0.3f));
  c.paint(
      [](vec2 p) {
        const float body = rounded_box(p, {0.06f, -0.12f}, {0.64f, 0.8f}, 0.12f);
        const float corner = polygon(p, {{-0.7f, 0.3f}, {-0.7f, 1.0f}, {-0.1f, 1.0f}});
        // Cuts the top left corner off on a slant. The spout was painted earlier, so the body
        // covers its lower end.
        return std::max(body, -corner);
      },
      [red](vec2 p) {
        return vec4(glm::vec3(red) * (0.85f + 0.2f * std::clamp(p.x + 0.6f, 0.0f, 1.0f)), 1.0f);
      });
  c.paint([](vec2 p) { return rounded_box(p, {0.28f, 0.5f}, {0.24f, 0.09f}, 0.08f); }, dark);
  c.paint(
      [](vec2 p) {
        return std::min(segment(p, {-0.3f, -0.62f}, {0.42f, 0.12f}, 0.06f),
                        segment(p, {-0.3f, 0.12f}, {0.42f, -0.62f}, 0.06f));
      },
      dark);
}

void stopwatch(Canvas& c) {
  c.paint([](vec2 p) { return rounded_box(p, {0, 0.82f}, {0.16f, 0.12f}, 0.04f); }, grey(0.85f));
  c.paint([](vec2 p) { return circle(p, {0, -0.1f}, 0.8f); }, grey(0.92f));
  c.paint([](vec2 p) { return circle(p, {0, -0.1f}, 0.66f); }, {0.18f, 0.42f, 0.85f, 1});
  // Twelve marks 30 degrees apart, between 0.5 and 0.58 from the centre and so inside the blue
  // face.
  for (int i = 0; i < 12; ++i) {
    const float a = glm::two_pi<float>() * static_cast<float>(i) / 12.0f;
    const vec2 d{std::cos(a), std::sin(a)};
    c.paint([d](vec2 p) { return segment(p, vec2(0, -0.1f) + d * 0.5f, vec2(0, -0.1f) + d * 0.58f, 0.025f); },
            grey(0.95f));
  }
  c.paint([](vec2 p) { return segment(p, {0, -0.1f}, {0.3f, 0.26f}, 0.06f); }, grey(1.0f));
  c.paint([](vec2 p) { return circle(p, {0, -0.1f}, 0.09f); }, grey(1.0f));
}

// A lightning bolt (energy), white so the image's colour paints it.
void energy_bolt(Canvas& c) {
  const std::vector<vec2> bolt{{0.22f, 0.98f},   {-0.55f, -0.08f}, {-0.05f, -0.08f},
                               {-0.28f, -0.98f}, {0.58f, 0.14f},   {0.06f, 0.14f}};
  c.paint([bolt](vec2 p) { return polygon(p, bolt); }, grey(0.78f));
  c.paint([bolt](vec2 p) { return polygon(p, bolt) + 0.07f; }, grey(1.0f));
}

// A loudspeaker: a box and a cone facing right.
float speaker(vec2 p) {
  return std::min(rounded_box(p, {-0.62f, 0.0f}, {0.2f, 0.26f}, 0.05f),
                  polygon(p, {{-0.46f, 0.26f}, {0.02f, 0.7f}, {0.02f, -0.7f}, {-0.46f, -0.26f}}));
}

void sound_on(Canvas& c) {
  c.paint(speaker, grey(1.0f));
  for (float r : {0.42f, 0.72f})
    c.paint(
        [r](vec2 p) {
          const vec2 q = p - vec2(0.02f, 0.0f);
          const float ring = std::abs(glm::length(q) - r) - 0.07f;
          const float right_side = std::abs(std::atan2(q.y, q.x)) - 0.85f;  // an arc facing right
          // The second term is an angle in radians, not a length. Halving it roughly matches the
          // arcs' radii of 0.42 and 0.72, which keeps the smoothing at their ends close to a
          // pixel.
          return std::max(ring, right_side * 0.5f);
        },
        grey(1.0f));
}

void sound_off(Canvas& c) {
  c.paint(speaker, grey(1.0f));
  c.paint(
      [](vec2 p) {
        return std::min(segment(p, {0.3f, 0.3f}, {0.9f, -0.3f}, 0.08f),
                        segment(p, {0.3f, -0.3f}, {0.9f, 0.3f}, 0.08f));
      },
      {1.0f, 0.35f, 0.3f, 1.0f});
}

struct Entry {
  const char* name;
  void (*draw)(Canvas&);
};
// The count must match the list: spare entries would hold null names, which `icon` compares
// against. "Fuel" and "ObjectiveFuel" share a drawing but are cached as separate textures.
constexpr std::array<Entry, 14> kIcons{{{"Star", star},
                                        {"StarOutline", star_outline},
                                        {"Lock", lock},
                                        {"Circle", disc},
                                        {"Coin", coin},
                                        {"Fuel", fuel_can},
                                        {"ObjectiveFinish", finish_flag},
                                        {"ObjectiveStunt", stunt},
                                        {"ObjectiveCoins", coins},
                                        {"ObjectiveFuel", fuel_can},
                                        {"ObjectiveTime", stopwatch},
                                        {"Energy", energy_bolt},
                                        {"SoundOn", sound_on},
                                        {"SoundOff", sound_off}}};

}  // namespace

std::shared_ptr<ks::Texture> icon(std::string_view name) {
  // Drawn once per process: the pixels never change, and a test run builds many renderers.
  static std::map<std::string, std::shared_ptr<ks::Texture>, std::less<>> made;
  // `std::less<>` lets the map be searched with the string view directly, without building a
  // string.
  if (auto it = made.find(name); it != made.end()) return it->second;
  for (const Entry& e : kIcons)
    if (name == e.name) {
      Canvas canvas;
      e.draw(canvas);
      return made.emplace(std::string(name), canvas.texture()).first->second;
    }
  // A failed lookup is not cached.
  return nullptr;
}

void install_icons(ks::Renderer& renderer) {
  // Drawn when first shown: painting them all held the first frame back by tens of milliseconds.
  for (const Entry& e : kIcons) {
    const std::string name = e.name;
    // The maker owns a copy of the name and goes through `icon`, so several renderers share one
    // texture per name.
    renderer.add_sprite_maker(name, [name] { return icon(name); });
  }
}

}  // namespace kit
