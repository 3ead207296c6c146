/*
 * Builds coloured, textured triangle geometry for level scenery and paints the repeating pictures
 * that go on it. A shape is first made around the origin in a LocalMesh, then add_shape() places
 * it, works out texture coordinates and shading, and appends it to the shared vertex and index
 * arrays; add_terrain() appends height-field strips to the same arrays. take() moves everything
 * gathered so far into a mesh and leaves the builder empty for the next one. The pictures and the
 * stones draw on a seeded hash rather than a random generator, so the same input gives the same
 * result.
 */
#include "src/gameplay/scenery_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>

#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;

constexpr float kPi = std::numbers::pi_v<float>;

// ------------------------------------------------------------------------------------------ noise

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  // Unsigned arithmetic wraps on overflow, so these products are well defined and the same cell
  // and seed give the same bits each time.
  std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

// Keeps the low 24 bits, which a float holds exactly, and scales them to 0..1 with both ends
// possible. Code that multiplies the result into an index has to allow for a full 1.
float unit(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  return static_cast<float>(hash(x, y, seed) & 0xffffffu) / static_cast<float>(0xffffff);
}

float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Value noise on a lattice; with periods it wraps, so a texture painted with it tiles.
float lattice_noise(float x, float y, std::uint32_t seed, int period_x = 0, int period_y = 0) {
  const float fx = std::floor(x), fy = std::floor(y);
  const float tx = smooth(x - fx), ty = smooth(y - fy);
  auto at = [&](int i, int j) {
    // The remainder of a negative number is negative in C++, hence the second step: with a period
    // of 4, cell -1 gives -1, then 3. A period of 0 leaves that axis unwrapped.
    if (period_x > 0) i = ((i % period_x) + period_x) % period_x;
    if (period_y > 0) j = ((j % period_y) + period_y) % period_y;
    return unit(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), seed);
  };
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
  // Blends the lower pair of corners along x, then the upper pair, then the two results along y.
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// A few octaves of tiling noise over a texture `px` by `py` lattice cells, 0..1.
float fbm(float x, float y, std::uint32_t seed, int px, int py, int octaves) {
  // Each octave doubles the coordinates and the periods together, which keeps the finer layers
  // tiling at the same edges. Dividing by the summed weights, 1 + 0.5 + 0.25 = 1.75 for three
  // octaves, brings the result back to 0..1, so at least one octave is needed.
  float sum = 0.0f, weight = 0.0f, amp = 1.0f;
  for (int o = 0; o < octaves; ++o) {
    sum += lattice_noise(x, y, seed + static_cast<std::uint32_t>(o), px, py) * amp;
    weight += amp;
    amp *= 0.5f;
    x *= 2.0f;
    y *= 2.0f;
    px *= 2;
    py *= 2;
  }
  return sum / weight;
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The two edges must differ, since their distance is the divisor.
float smoothstep(float a, float b, float x) { return smooth(clamp01((x - a) / (b - a))); }

// ------------------------------------------------------------------------------------------ patterns

enum class Faces { All, Upright, Top };

// One named picture and the rules for laying it on a shape. The tile size turns metres into
// repeats. Faces the pattern leaves out get the blank coordinate at their vertices, so it should
// point at a plain part of the picture: for the windows, (0.005, 0.04) of 128 texels is texel (0,
// 5), bare wall above the slab line.
struct Pattern {
  std::string_view name;
  vec2 tile;  // metres one repeat covers
  Faces faces = Faces::All;
  bool fit_v = false;  // v runs 0..1 across the face instead of in metres
  vec2 blank{0.0f};    // where faces the pattern leaves out read from
  int size = 128;
  // Paints texel (x, y) of a size x size picture, y from the bottom (the texture-coordinate habit).
  std::function<vec3(int x, int y, int size)> paint;
};

vec3 grey(float v) { return vec3(v); }

// The facade patterns: 4 x 4 windows, each cell 32 texels, a slab line under each storey.
vec3 facade(int x, int y, bool night) {
  // The cell arithmetic relies on a 128 texel picture to get four cells each way. With the 12 by
  // 12.8 m tile that makes a window bay 3 m wide and a storey 3.2 m high.
  const int cx = x / 32, cy = y / 32, lx = x % 32, ly = y % 32;
  const float grain = 0.94f + 0.06f * unit(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 11);
  const bool window = lx >= 6 && lx < 26 && ly >= 9 && ly < 27;
  if (!window) {
    const float slab = ly < 3 ? 0.82f : 1.0f;
    return grey((night ? 0.13f : 1.0f) * slab * grain);
  }
  // The draw is made per cell, not per texel, so a whole window shares one state. Day and night
  // use different seeds and therefore separate draws.
  const float pick = unit(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy), night ? 7u : 5u);
  const bool frame = lx == 6 || lx == 25 || ly == 9 || ly == 26 || lx == 15 || lx == 16;
  if (night) {
    if (frame) return vec3(0.08f, 0.08f, 0.1f);
    if (pick < 0.45f) return vec3(1.0f, 0.82f, 0.45f) * (0.85f + 0.15f * static_cast<float>(ly - 9) / 17.0f);
    if (pick < 0.6f) return vec3(0.55f, 0.75f, 1.0f);
    return vec3(0.05f, 0.06f, 0.09f);
  }
  if (frame) return grey(0.85f);
  // Glass darker at the bottom, a pale sky reflection over the top; some blinds half down.
  const float t = static_cast<float>(ly - 9) / 17.0f;
  // Squaring t keeps the lower glass dark for longer. A blind needs t above 0.45, so it begins at
  // ly = 17, where t is 8 / 17 = 0.47, and hangs down from the top of the window.
  vec3 glass = glm::mix(vec3(0.16f, 0.2f, 0.28f), vec3(0.42f, 0.5f, 0.62f), t * t);
  if (pick > 0.78f && t > 0.45f) glass = vec3(0.78f, 0.74f, 0.66f);
  return glass;
}

// The list is built on first use and stays in place afterwards, so pointers into it remain valid.
// pattern_texture() uses an entry's position as its cache slot, so the cache there must grow with
// this array.
const std::array<Pattern, 11>& patterns() {
  static const std::array<Pattern, 11> list = {{
      {"grain",
       {4.0f, 4.0f},
       Faces::All,
       false,
       {},
       128,
       [](int x, int y, int s) {
         // At 128 texels a noise cell is 8 texels wide, so 16 cells span the picture. That equals
         // the period passed on the next line, and the two must agree for the edges to match.
         const float f = static_cast<float>(s) / 16.0f;
         const float n = fbm(static_cast<float>(x) / f, static_cast<float>(y) / f, 3, 16, 16, 4);
         // Soft grains rather than single specks: calmer to the eye and kinder to a picture's size.
         const float fine =
             lattice_noise(static_cast<float>(x) / 2.0f, static_cast<float>(y) / 2.0f, 4, s / 2, s / 2);
         return grey(0.78f + 0.2f * n + 0.06f * fine);
       }},
      {"strata",
       {8.0f, 6.0f},
       Faces::All,
       false,
       {},
       128,
       [](int x, int y, int s) {
         const float u = static_cast<float>(x) / static_cast<float>(s),
                     v = static_cast<float>(y) / static_cast<float>(s);
         // Depends on u alone, so a whole column of layers shifts together, by at most 0.04 of the
         // picture's height, or 0.24 m on the 6 m tile.
         const float wobble = (fbm(u * 4.0f, 0.5f, 21, 4, 0, 2) - 0.5f) * 0.08f;
         const float band = (v + wobble) * 9.0f;
         // A whole-number coordinate reads a single lattice value without blending, which gives
         // each band one flat shade. The period of 9 equals the number of bands, so a band pushed
         // past the top takes the shade of the one at the bottom.
         const float shade = lattice_noise(std::floor(band), 0.0f, 22, 9);
         const float n = fbm(u * 16.0f, v * 16.0f, 23, 16, 16, 3);
         return grey(0.72f + 0.22f * shade + 0.12f * n - (band - std::floor(band) < 0.08f ? 0.08f : 0.0f));
       }},
      {"planks",
       {2.0f, 2.0f},
       Faces::All,
       false,
       {},
       64,
       [](int x, int y, int) {
         // Four boards of 16 texels fill the 64 texel picture, each 0.5 m wide on the 2 m tile.
         // The hash gives each board its own joint column and shade.
         const int board = y / 16, ly = y % 16;
         const int joint = static_cast<int>(unit(static_cast<std::uint32_t>(board), 0, 31) * 64.0f);
         const float shade = 0.78f + 0.2f * unit(static_cast<std::uint32_t>(board), 1, 32);
         // Noise cells 8 texels long and 2 high draw the streaks out along the board; the periods
         // 8 and 32 are the picture's size in those cells.
         const float streak = 0.93f + 0.07f * lattice_noise(static_cast<float>(x) / 8.0f,
                                                            static_cast<float>(y) / 2.0f, 33, 8, 32);
         if (ly == 0 || x == joint) return grey(0.42f);
         return grey(shade * streak);
       }},
      {"bricks",
       {2.0f, 1.0f},
       Faces::Upright,
       false,
       {0.02f, 0.02f},
       64,
       [](int x, int y, int) {
         // Odd rows move by 8 texels, half a brick. The column wraps at 4 so that a brick cut by
         // the picture's edge has one shade on both sides: in an odd row, x = 60 gives column 4,
         // wrapped to 0, the same as x = 0.
         const int row = y / 8, ly = y % 8;
         const int shift = (row % 2) * 8;
         const int col = ((x + shift) / 16) % 4, lx = (x + shift) % 16;
         if (ly == 0 || lx == 0) return grey(1.0f);
         const float shade =
             0.66f + 0.22f * unit(static_cast<std::uint32_t>(col), static_cast<std::uint32_t>(row), 41);
         return grey(shade * (0.95f + 0.05f * unit(static_cast<std::uint32_t>(x),
                                                   static_cast<std::uint32_t>(y), 42)));
       }},
      {"windows",
       {12.0f, 12.8f},
       Faces::Upright,
       false,
       {0.005f, 0.04f},
       128,
       [](int x, int y, int) { return facade(x, y, false); }},
      {"lit_windows",
       {12.0f, 12.8f},
       Faces::Upright,
       false,
       {0.005f, 0.04f},
       128,
       [](int x, int y, int) { return facade(x, y, true); }},
      {"lane",
       {6.0f, 1.0f},
       Faces::Top,
       true,
       {0.25f, 0.3f},
       64,
       [](int x, int y, int s) {
         // This pattern sets fit_v, so v is the share of the road's width whatever that width is:
         // kerbs at both edges and a centre line at 0.5. Along the road the dash fills half of the
         // 6 m tile, 3 m painted and 3 m bare.
         const float v = static_cast<float>(y) / static_cast<float>(s);
         const float asphalt =
             0.85f + 0.15f * unit(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 51);
         const bool dash = std::abs(v - 0.5f) < 0.025f && x < s / 2;
         const bool kerb = v < 0.035f || v > 0.965f;
         return dash || kerb ? grey(0.98f) : grey(asphalt);
       }},
      {"ribs",
       {0.6f, 2.6f},
       Faces::All,
       false,
       {},
       32,
       [](int x, int y, int s) {
         const float u = static_cast<float>(x) / static_cast<float>(s);
         // One full cosine cycle per tile puts a rib every 0.6 m and meets itself at the edge.
         const float rib = 0.82f + 0.18f * std::cos(u * 2.0f * kPi);
         const bool rail = y < 2 || y >= s - 2;
         return grey(rail ? 0.7f : rib);
       }},
      {"stripes",
       {1.2f, 1.2f},
       Faces::All,
       false,
       {},
       64,
       [](int x, int y, int s) {
         // Diagonal bands 16 texels wide at size 64. Moving a full picture along either axis adds
         // 4 to the band number, which leaves odd and even unchanged, so the stripes join up
         // across repeats.
         const int band = ((x + y) * 4 / s) % 2;
         return band ? grey(1.0f) : grey(0.18f);
       }},
      {"waves",
       {9.0f, 9.0f},
       Faces::All,
       false,
       {},
       128,
       [](int x, int y, int s) {
         const float u = static_cast<float>(x) / static_cast<float>(s),
                     v = static_cast<float>(y) / static_cast<float>(s);
         // Four cells across and sixteen up on a square tile make the noise four times as long as
         // it is high, which reads as flat ripples.
         const float n = fbm(u * 4.0f, v * 16.0f, 61, 4, 16, 3);
         const float crest = smoothstep(0.62f, 0.72f, n);
         return grey(0.82f + 0.12f * n + 0.25f * crest);
       }},
      {"snow",
       {5.0f, 5.0f},
       Faces::All,
       false,
       {},
       128,
       [](int x, int y, int s) {
         const float f = static_cast<float>(s) / 8.0f;
         const float n = fbm(static_cast<float>(x) / f, static_cast<float>(y) / f, 71, 8, 8, 4);
         return grey(0.88f + 0.12f * n);
       }},
  }};
  return list;
}

const Pattern* find_pattern(std::string_view name) {
  if (name.empty()) return nullptr;
  for (const Pattern& p : patterns())
    if (p.name == name) return &p;
  return nullptr;
}

// Clamping comes first because some patterns add up to more than 1 and a value beyond the byte
// range must not reach the cast. Adding 0.5 turns truncation into rounding: 0.5 becomes 128, and 1
// becomes 255.5, cut to 255.
glm::u8vec4 to_texel(vec3 c) {
  const vec3 v = glm::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f;
  return {static_cast<std::uint8_t>(v.r), static_cast<std::uint8_t>(v.g), static_cast<std::uint8_t>(v.b),
          255};
}

// ------------------------------------------------------------------------------------------ shapes

// A vertex in its shape's own frame, before it is placed. Flat faces carry their axes, so their texture
// coordinates can follow the piece's place in the world and run on across pieces that meet.
struct Local {
  vec3 p;
  vec3 n;
  vec2 metres;        // texture coordinates in metres on curved surfaces
  vec2 fit{0.0f};     // across the face, 0..1
  bool flat = false;  // metres come from the face axes below
  vec3 u{1, 0, 0}, v{0, 1, 0};
};

// Collects one shape before it is placed. Faces do not share vertices, since each needs its own
// normal and texture axes even where corners coincide.
struct LocalMesh {
  std::vector<Local> v;
  std::vector<std::uint32_t> i;

  // A flat convex polygon with outward normal `n`, its texture running along `u`.
  void face(const std::vector<vec3>& pts, vec3 n, vec3 u) {
    // The given u is flattened into the face's plane, so it only has to be roughly right, but it
    // must not be parallel to n or nothing would be left to normalize. The third axis w then
    // supplies the 0..1 measure across the face.
    n = glm::normalize(n);
    u = glm::normalize(u - n * glm::dot(u, n));
    const vec3 w = glm::cross(n, u);
    float vmin = 1e9f, vmax = -1e9f;
    for (const vec3& p : pts) {
      vmin = std::min(vmin, glm::dot(p, w));
      vmax = std::max(vmax, glm::dot(p, w));
    }
    const auto base = static_cast<std::uint32_t>(v.size());
    for (const vec3& p : pts) {
      Local l{p, n, {}, {0.0f, (glm::dot(p, w) - vmin) / std::max(vmax - vmin, 1e-6f)}, true, u, w};
      v.push_back(l);
    }
    // A fan from the first corner: four points give triangles 0-1-2 and 0-2-3. This covers the
    // outline correctly only if it is convex.
    for (std::uint32_t k = 1; k + 1 < pts.size(); ++k) tri(base, base + k, base + k + 1, n);
  }

  // A triangle whose front faces `facing`, whichever order its corners came in.
  void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c, vec3 facing) {
    // The cross product points to the side from which the corners run anticlockwise. If that is
    // away from the wanted side, swapping two corners turns the triangle over.
    const vec3 n = glm::cross(v[b].p - v[a].p, v[c].p - v[a].p);
    if (glm::dot(n, facing) < 0.0f) std::swap(b, c);
    i.insert(i.end(), {a, b, c});
  }
};

// Aims at sides of about 0.55 m within fixed limits: 2 m across gives 11 segments, anything under
// about 1.4 m gets 8, and from about 3.5 m up it stays at 20.
int segments_for(float across) { return std::clamp(static_cast<int>(kPi * across / 0.55f), 8, 20); }

void box(LocalMesh& m, vec3 s) {
  const vec3 h = s * 0.5f;
  struct Side {
    vec3 n, u, v;
  };
  // u x v = n, so the corners below go round anticlockwise seen from outside.
  const Side sides[6] = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
                         {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                         {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  for (const Side& f : sides) {
    const vec3 c = f.n * h;
    // The dot product picks the half size along whichever axis the side vector follows. For the +X
    // side u is (0, 0, -1), so eu is half the depth along -Z.
    const vec3 eu = f.u * glm::dot(glm::abs(f.u), h), ev = f.v * glm::dot(glm::abs(f.v), h);
    m.face({c - eu - ev, c + eu - ev, c + eu + ev, c - eu + ev}, f.n, f.u);
  }
}

// The same ramp the renderer's wedge is: rising along +Z, the back face upright.
void wedge(LocalMesh& m, vec3 s) {
  const vec3 h = s * 0.5f;
  const vec3 a{-h.x, -h.y, -h.z}, b{h.x, -h.y, -h.z}, c{h.x, -h.y, h.z}, d{-h.x, -h.y, h.z};
  const vec3 e{-h.x, h.y, h.z}, f{h.x, h.y, h.z};
  m.face({a, b, c, d}, {0, -1, 0}, {1, 0, 0});
  m.face({d, c, f, e}, {0, 0, 1}, {1, 0, 0});
  // The slope climbs s.y over a run of s.z, so (0, s.z, -s.y) is at right angles to it: the dot
  // product with (0, s.y, s.z) is zero.
  m.face({a, b, f, e}, {0, s.z, -s.y}, {1, 0, 0});
  m.face({b, c, f}, {1, 0, 0}, {0, 0, 1});
  m.face({a, d, e}, {-1, 0, 0}, {0, 0, 1});
}

// Cylinders and cones: `top` is the top's share of the bottom's width (0 comes to a point). Cones are
// faceted, cylinders smooth.
void round_solid(LocalMesh& m, vec3 s, float top) {
  const int n = segments_for(std::max(s.x, s.z));
  const vec3 h = s * 0.5f;
  // The mean radius of a possibly oval section, used to turn angles into metres of texture around
  // the side.
  const float r = (s.x + s.z) * 0.25f;
  std::vector<vec3> bottom_ring, top_ring;
  for (int k = 0; k < n; ++k) {
    const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(n);
    bottom_ring.push_back({h.x * std::cos(a), -h.y, h.z * std::sin(a)});
    top_ring.push_back({h.x * top * std::cos(a), h.y, h.z * top * std::sin(a)});
  }
  m.face(bottom_ring, {0, -1, 0}, {1, 0, 0});
  if (top > 0.0f) m.face(top_ring, {0, 1, 0}, {1, 0, 0});
  const float slope = (1.0f - top) * r / std::max(s.y, 1e-4f);
  if (top <= 0.0f) {
    for (int k = 0; k < n; ++k) {
      // The angles run on to the full circle while the ring index wraps to 0. The last facet
      // therefore closes the cone without its texture coordinate jumping back to the start.
      const float a0 = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(n);
      const float a1 = 2.0f * kPi * static_cast<float>(k + 1) / static_cast<float>(n);
      const vec3 p0 = bottom_ring[static_cast<std::size_t>(k)];
      const vec3 p1 = bottom_ring[static_cast<std::size_t>((k + 1) % n)];
      const vec3 apex{0.0f, h.y, 0.0f};
      const vec3 mid = (p0 + p1) * 0.5f;
      vec3 out = glm::normalize(glm::cross(p1 - p0, apex - p0));
      // The cross product's sign depends on the corner order, so it is checked against the
      // horizontal direction from the axis to the edge's middle and flipped if it points inward.
      if (glm::dot(out, vec3(mid.x, 0.0f, mid.z)) < 0.0f) out = -out;
      const auto base = static_cast<std::uint32_t>(m.v.size());
      m.v.push_back({p0, out, {a0 * r, 0.0f}});
      m.v.push_back({p1, out, {a1 * r, 0.0f}});
      m.v.push_back({apex, out, {(a0 + a1) * 0.5f * r, s.y}});
      m.tri(base, base + 1, base + 2, out);
    }
    return;
  }
  const auto base = static_cast<std::uint32_t>(m.v.size());
  // One column more than there are segments: the last lies on the first but carries the texture
  // coordinate of a full turn. Sharing the first column instead would squeeze the whole texture
  // backwards into the last strip.
  for (int k = 0; k <= n; ++k) {
    const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(n);
    // Dividing by the half widths gives the true normal of an oval, which differs from the
    // direction to the point unless x and z are equal; the lower limit avoids dividing by zero on
    // a flat shape.
    const vec3 out =
        glm::normalize(vec3(std::cos(a) / std::max(h.x, 1e-4f), 0.0f, std::sin(a) / std::max(h.z, 1e-4f)));
    const vec3 nrm = glm::normalize(out + vec3(0.0f, slope, 0.0f));
    m.v.push_back({{h.x * std::cos(a), -h.y, h.z * std::sin(a)}, nrm, {a * r, 0.0f}});
    m.v.push_back({{h.x * top * std::cos(a), h.y, h.z * top * std::sin(a)}, nrm, {a * r, s.y}});
  }
  for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(n); ++k) {
    const std::uint32_t b0 = base + 2 * k, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
    const vec3 facing = m.v[b0].n;
    m.tri(b0, b1, t1, facing);
    m.tri(b0, t1, t0, facing);
  }
}

// A smooth ellipsoid, or (`lumps`) a rough faceted stone whose corners the seed pushes in and out.
void ball(LocalMesh& m, vec3 s, bool lumps, std::uint32_t seed) {
  const vec3 h = s * 0.5f;
  const int seg = lumps ? 9 : segments_for(std::max(s.x, s.z));
  const int rings = lumps ? 6 : std::max(6, seg / 2 + 1);
  auto corner = [&](int k, int j) {
    // Wrapping k gives the closing column exactly the first column's position, and for a stone the
    // same bump, so no gap opens at the seam.
    const float lon = 2.0f * kPi * static_cast<float>(k % seg) / static_cast<float>(seg);
    const float lat = -0.5f * kPi + kPi * static_cast<float>(j) / static_cast<float>(rings);
    vec3 d{std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon)};
    if (lumps) {
      // At a pole the corners of all columns are one point, so they must share one bump or the tip
      // would split. Bumps run from 0.78 to 1.12, so a stone can reach 12% beyond its nominal
      // size.
      const bool pole = j == 0 || j == rings;
      const float bump = 0.78f + 0.34f * unit(pole ? 0u : static_cast<std::uint32_t>(k % seg),
                                              static_cast<std::uint32_t>(j), seed);
      d *= bump;
      if (j == 0) d.y *= 0.6f;  // rocks sit flat
    }
    return d * h;
  };
  if (lumps) {
    for (int j = 0; j < rings; ++j)
      for (int k = 0; k < seg; ++k) {
        const vec3 a = corner(k, j), b = corner(k + 1, j), c = corner(k + 1, j + 1), d = corner(k, j + 1);
        for (const std::array<vec3, 3>& t : {std::array<vec3, 3>{a, b, c}, std::array<vec3, 3>{a, c, d}}) {
          vec3 fn = glm::cross(t[1] - t[0], t[2] - t[0]);
          // A triangle with next to no area has no direction to normalize, so it is dropped before
          // that step.
          if (glm::length(fn) < 1e-9f) continue;
          fn = glm::normalize(fn);
          const vec3 centre = (t[0] + t[1] + t[2]) / 3.0f;
          // The shape surrounds the origin, so the direction to the triangle's centre tells
          // outside from inside.
          if (glm::dot(fn, centre) < 0.0f) fn = -fn;
          const auto base = static_cast<std::uint32_t>(m.v.size());
          for (const vec3& p : t) m.v.push_back({p, fn, {std::atan2(p.z, p.x) * (h.x + h.z) * 0.5f, p.y}});
          m.tri(base, base + 1, base + 2, fn);
        }
      }
    return;
  }
  const auto base = static_cast<std::uint32_t>(m.v.size());
  for (int j = 0; j <= rings; ++j)
    for (int k = 0; k <= seg; ++k) {
      const vec3 p = corner(k, j);
      // The normal of an ellipsoid is the point divided by the squared half sizes; using the point
      // itself would shade a stretched ball wrongly.
      const vec3 n = glm::normalize(p / glm::max(h * h, vec3(1e-6f)));
      const float lon = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(seg);
      m.v.push_back({p, n, {lon * (h.x + h.z) * 0.5f, p.y}});
    }
  const auto at = [&](int k, int j) { return base + static_cast<std::uint32_t>(j * (seg + 1) + k); };
  for (int j = 0; j < rings; ++j)
    for (int k = 0; k < seg; ++k) {
      const std::uint32_t a = at(k, j), b = at(k + 1, j), c = at(k + 1, j + 1), d = at(k, j + 1);
      const vec3 facing = m.v[a].n + m.v[c].n;
      // In the bottom row a and b meet at the pole, and in the top row c and d do. The triangle
      // using both would have no area, so each end row emits only one per segment.
      if (j > 0) m.tri(a, b, c, facing);
      if (j < rings - 1) m.tri(a, c, d, facing);
    }
}

}  // namespace

// ------------------------------------------------------------------------------------------ public

bool is_pattern(std::string_view name) { return find_pattern(name) != nullptr; }

std::shared_ptr<ks::Texture> pattern_texture(std::string_view name) {
  const Pattern* p = find_pattern(name);
  if (!p) return nullptr;
  // Shared by every level built while one is alive; painted again once all of them are gone.
  static std::array<std::weak_ptr<ks::Texture>, 11> cache;
  // The distance from the start of the list is the pattern's index, which is also its slot here.
  std::weak_ptr<ks::Texture>& slot = cache[static_cast<std::size_t>(p - patterns().data())];
  if (auto t = slot.lock()) return t;
  ks::Bitmap pixels(p->size, p->size);
  // The painter counts rows from the bottom and the bitmap is filled in the opposite order, so in
  // a 64 texel picture painted row 0 is stored as row 63.
  for (int y = 0; y < p->size; ++y)
    for (int x = 0; x < p->size; ++x) pixels.set(x, p->size - 1 - y, to_texel(p->paint(x, y, p->size)));
  auto texture = std::make_shared<ks::Texture>(std::move(pixels));
  // Texture coordinates are metres divided by the tile size and run well past 1, so the picture
  // has to repeat.
  texture->wrap = ks::TextureWrap::Repeat;
  slot = texture;
  return texture;
}

// The four arrays grow together so that one index addresses a whole vertex; adding to one of them
// elsewhere would shift the rest.
std::uint32_t SceneryGeometry::vertex(vec3 p, vec3 n, vec2 uv, vec4 c) {
  positions_.push_back(p);
  normals_.push_back(n);
  uvs_.push_back(uv);
  colors_.push_back(c);
  return static_cast<std::uint32_t>(positions_.size() - 1);
}

void SceneryGeometry::triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  indices_.insert(indices_.end(), {a, b, c});
}

void SceneryGeometry::add_shape(PieceShape shape, vec3 size, const glm::mat4& m, vec4 color,
                                std::string_view pattern_name, Shading shading, std::uint32_t seed,
                                const glm::mat4* pattern_frame) {
  // The shape is built at its real size around the origin, so the matrix only has to place it.
  LocalMesh local;
  switch (shape) {
    case PieceShape::Box:
      box(local, size);
      break;
    case PieceShape::Wedge:
      wedge(local, size);
      break;
    case PieceShape::Cylinder:
      round_solid(local, size, 1.0f);
      break;
    case PieceShape::Cone:
      round_solid(local, size, 0.0f);
      break;
    case PieceShape::Sphere:
      ball(local, size, false, seed);
      break;
    case PieceShape::Rock:
      ball(local, size, true, seed);
      break;
  }
  const Pattern* pattern = find_pattern(pattern_name);
  const glm::mat3 turn = glm::mat3(m);
  // Under uneven scaling, normals turned by the matrix itself would no longer stand at right
  // angles to their faces; the inverse transpose keeps them so. The matrix must be invertible.
  const glm::mat3 normal_turn = glm::inverseTranspose(turn);
  // Positions use m, but the pattern can be measured in another frame. The texture coordinates and
  // the test for upright or top faces then both follow that frame.
  const glm::mat4& measure = pattern_frame ? *pattern_frame : m;
  const glm::mat3 measure_turn(measure);
  const vec3 origin(measure[3]);
  const float half = size.y * 0.5f;
  const auto base = static_cast<std::uint32_t>(positions_.size());
  for (const Local& l : local.v) {
    const vec3 n = glm::normalize(normal_turn * l.n);
    vec2 uv(0.0f);
    if (pattern) {
      // Flat faces measure in the world along their turned axes, so patterns run on across pieces.
      vec2 metres = l.metres;
      if (l.flat) {
        const vec3 at = measure_turn * l.p + origin;
        metres = {glm::dot(at, glm::normalize(measure_turn * l.u)),
                  glm::dot(at, glm::normalize(measure_turn * l.v))};
      }
      // Metres become repeats: 5 m along a 2 m tile gives 2.5.
      uv = metres / pattern->tile;
      if (pattern->fit_v) uv.y = l.fit.y;
      const float up = glm::normalize(glm::mat3(glm::inverseTranspose(measure_turn)) * l.n).y;
      // The limit of 0.7 lies near 45 degrees. Upright patterns leave out both floors and
      // ceilings, hence the absolute value, while top patterns also leave out undersides, where up
      // is negative.
      if ((pattern->faces == Faces::Upright && std::abs(up) > 0.7f) ||
          (pattern->faces == Faces::Top && up < 0.7f))
        uv = pattern->blank;
    }
    float shade = 1.0f;
    // Track pieces are shaded in their own frame, before any turn: full on top, 0.55 underneath,
    // and sides that darken with depth below the top. A corner 1 m down gets 1 - 0.4 * 0.4 = 0.84,
    // and from 2.5 m it stays at 0.6.
    if (shading == Shading::Track) {
      if (l.n.y < -0.5f)
        shade = 0.55f;
      else if (l.n.y < 0.5f)
        shade = 1.0f - 0.4f * clamp01((half - l.p.y) / 2.5f);
    } else {
      // Other pieces darken toward their base, from 0.72 up to 1 within the first metre, or within
      // their height if they are lower.
      shade = 0.72f + 0.28f * smoothstep(0.0f, 1.0f, (l.p.y + half) / std::clamp(size.y, 0.05f, 1.0f));
    }
    vertex(vec3(m * vec4(l.p, 1.0f)), n, uv, vec4(vec3(color) * shade, color.a));
  }
  // A mirrored frame turns triangles inside out; put their fronts back outside.
  const bool mirrored = glm::determinant(turn) < 0.0f;
  for (std::size_t k = 0; k + 2 < local.i.size(); k += 3) {
    const std::uint32_t a = base + local.i[k], b = base + local.i[k + 1], c = base + local.i[k + 2];
    if (mirrored)
      triangle(a, c, b);
    else
      triangle(a, b, c);
  }
}

void SceneryGeometry::add_terrain(const TerrainPatch& t, int first, int last) {
  const int cols = t.columns();
  const int rows = static_cast<int>(t.z.size());
  if (cols < 2 || rows < 2) return;
  // Columns first to last are both included, and a cell needs two of them, so neighbouring strips
  // must share their border column: 0 to 10, then 10 to 20. The slopes below look past the strip
  // into the whole patch, which gives that column equal normals in both strips.
  first = std::clamp(first, 0, cols - 1);
  last = std::clamp(last, 0, cols - 1);
  if (last <= first) return;
  const Pattern* pattern = find_pattern(t.texture);
  const bool upright_bands = pattern && pattern->name == "strata";
  auto height = [&](int c, int r) {
    return t.heights[static_cast<std::size_t>(std::clamp(r, 0, rows - 1))]
                    [static_cast<std::size_t>(std::clamp(c, 0, cols - 1))];
  };
  const auto base = static_cast<std::uint32_t>(positions_.size());
  for (int r = 0; r < rows; ++r) {
    for (int c = first; c <= last; ++c) {
      const float x = t.x_at(c), z = t.z[static_cast<std::size_t>(r)], y = height(c, r);
      // Slopes from the neighbours on each side (one-sided at the patch's edges).
      const int c0 = std::max(c - 1, 0), c1 = std::min(c + 1, cols - 1);
      const int r0 = std::max(r - 1, 0), r1 = std::min(r + 1, rows - 1);
      const float dx = t.x_at(c1) - t.x_at(c0);
      const float dz = t.z[static_cast<std::size_t>(r1)] - t.z[static_cast<std::size_t>(r0)];
      const float sx = (height(c1, r) - height(c0, r)) / std::max(dx, 1e-4f);
      const float sz = (height(c, r1) - height(c, r0)) / std::max(dz, 1e-4f);
      // For a surface given as a height, the normal leans against the slope: a rise of 1 in x
      // gives a y of about 0.71.
      const vec3 n = glm::normalize(vec3(-sx, 1.0f, -sz));
      const float blend =
          lattice_noise(x / 9.0f, z / 9.0f, 81) * 0.7f + lattice_noise(x / 3.0f, z / 3.0f, 82) * 0.3f;
      vec4 colour = glm::mix(t.color, t.color_alt, blend);
      // Cliff colour starts where n.y falls below 0.7, about 46 degrees, and is complete at 0.4,
      // about 66 degrees. It goes on before the peak colour, so high cliffs are covered by that
      // too.
      colour = glm::mix(colour, t.cliff, smoothstep(0.3f, 0.6f, 1.0f - n.y));
      colour =
          glm::mix(colour, t.peak, smoothstep(t.peak_above, t.peak_above + 2.5f, y + (blend - 0.5f) * 3.0f));
      vec2 uv(0.0f);
      // Strata take the height as v, so the layers lie level on a slope. Mixing some z into u
      // keeps the picture from smearing on faces where x hardly changes.
      if (pattern) uv = (upright_bands ? vec2(x + z * 0.6f, y) : vec2(x, z)) / pattern->tile;
      vertex({x, y, z}, n, uv, colour);
    }
  }
  const int span = last - first + 1;
  const auto at = [&](int c, int r) { return base + static_cast<std::uint32_t>(r * span + (c - first)); };
  for (int r = 0; r + 1 < rows; ++r)
    for (int c = first; c < last; ++c) {
      // Split each cell along the diagonal that follows the ground better.
      const std::uint32_t a = at(c, r), b = at(c + 1, r), cc = at(c + 1, r + 1), d = at(c, r + 1);
      // The diagonal with the smaller height difference is the better fit: with a and cc at 0 m, b
      // at 2 m and d at 0 m, the cell is split from a to cc.
      const float diag1 = std::abs(positions_[a].y - positions_[cc].y);
      const float diag2 = std::abs(positions_[b].y - positions_[d].y);
      // Rows go up in z and columns in x: a, d, cc faces +Y.
      if (diag1 <= diag2) {
        triangle(a, d, cc);
        triangle(a, cc, b);
      } else {
        triangle(a, d, b);
        triangle(b, d, cc);
      }
    }
}

// Hands over the arrays by moving them, without a copy. A moved-from vector has no guaranteed
// content, so each is cleared explicitly; the next shape then starts again at index 0.
std::shared_ptr<ks::Mesh> SceneryGeometry::take() {
  auto mesh = std::make_shared<ks::Mesh>();
  mesh->positions = std::move(positions_);
  mesh->normals = std::move(normals_);
  mesh->uvs = std::move(uvs_);
  mesh->colors = std::move(colors_);
  mesh->indices = std::move(indices_);
  mesh->changed();
  mesh->release_after_upload = true;  // drawn only; the level's colliders are built from its own data
  positions_.clear();
  normals_.clear();
  uvs_.clear();
  colors_.clear();
  indices_.clear();
  return mesh;
}
