#include "scenes/bike_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/statics.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "src/shared/material_slots.h"

namespace {

constexpr float kPi = 3.14159265358979f;
using glm::vec3;
using glm::vec4;

// ------------------------------------------------------------------------------------------ geometry

// Triangles for one material of a renderer, gathered from transformed primitives.
struct Geometry {
  std::vector<vec3> positions;
  std::vector<vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<std::uint32_t> indices;

  void add(const ks::Mesh& m, const glm::mat4& xf) {
    const auto base = static_cast<std::uint32_t>(positions.size());
    // Inverse transpose: squashed spheres keep normals that face out of their surface.
    const glm::mat3 turn = glm::transpose(glm::inverse(glm::mat3(xf)));
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
      positions.push_back(vec3(xf * vec4(m.positions[i], 1.0f)));
      const vec3 n = i < m.normals.size() ? turn * m.normals[i] : vec3(0, 1, 0);
      normals.push_back(glm::length(n) > 1e-8f ? glm::normalize(n) : vec3(0, 1, 0));
      uvs.push_back(i < m.uvs.size() ? m.uvs[i] : glm::vec2(0.0f));
    }
    for (std::uint32_t i : m.indices) indices.push_back(base + i);
  }
};

// One renderer's mesh: a geometry per material, joined as submeshes (empty ones left out).
class Parts {
 public:
  void use(std::shared_ptr<ks::Material> m) { current_ = &slot(std::move(m)); }
  Geometry& operator()() { return *current_; }
  Geometry& slot(const std::shared_ptr<ks::Material>& m) {
    for (auto& [mat, g] : slots_)
      if (mat == m) return g;
    slots_.emplace_back(m, Geometry{});
    return slots_.back().second;
  }

  // Puts the mesh and its materials on a new renderer of `o`, or onto the one it has.
  void finish(ks::SceneObject& o) const {
    auto mesh = std::make_shared<ks::Mesh>();
    std::vector<std::shared_ptr<ks::Material>> materials;
    for (const auto& [mat, g] : slots_) {
      if (g.indices.empty()) continue;
      const auto base = static_cast<std::uint32_t>(mesh->positions.size());
      mesh->submeshes.push_back(
          {static_cast<std::uint32_t>(mesh->indices.size()), static_cast<std::uint32_t>(g.indices.size())});
      mesh->positions.insert(mesh->positions.end(), g.positions.begin(), g.positions.end());
      mesh->normals.insert(mesh->normals.end(), g.normals.begin(), g.normals.end());
      mesh->uvs.insert(mesh->uvs.end(), g.uvs.begin(), g.uvs.end());
      for (std::uint32_t i : g.indices) mesh->indices.push_back(base + i);
      materials.push_back(mat);
    }
    mesh->changed();
    auto* r = o.get_component<ks::MeshRenderer>();
    if (!r) r = &o.add_component<ks::MeshRenderer>();
    r->mesh = std::move(mesh);
    r->set_shared_materials(std::move(materials));
  }

 private:
  std::vector<std::pair<std::shared_ptr<ks::Material>, Geometry>> slots_;
  Geometry* current_ = nullptr;
};

glm::mat4 translate(vec3 p) { return glm::translate(glm::mat4(1.0f), p); }
glm::mat4 euler(vec3 degrees) {
  return glm::mat4_cast(glm::quat(glm::radians(vec3(degrees.x, degrees.y, degrees.z))));
}
glm::mat4 scale(vec3 s) { return glm::scale(glm::mat4(1.0f), s); }

// Turns +Y onto `dir` (unit).
glm::mat4 y_onto(vec3 dir) {
  const vec3 y(0, 1, 0);
  const float c = glm::dot(y, dir);
  if (c > 0.99999f) return glm::mat4(1.0f);
  if (c < -0.99999f) return glm::mat4_cast(glm::angleAxis(kPi, vec3(1, 0, 0)));
  return glm::mat4_cast(glm::angleAxis(std::acos(c), glm::normalize(glm::cross(y, dir))));
}

// A round bar from a to b.
void tube(Geometry& g, vec3 a, vec3 b, float r, int segments = 12) {
  const float len = glm::length(b - a);
  if (len < 1e-5f) return;
  g.add(*ks::Mesh::cylinder(r, len, segments), translate((a + b) * 0.5f) * y_onto((b - a) / len));
}
// A bar with round ends from a to b (limbs, grips).
void rod(Geometry& g, vec3 a, vec3 b, float r, int segments = 14) {
  const float len = glm::length(b - a);
  if (len < 1e-5f) return;
  g.add(*ks::Mesh::capsule(r, len + 2.0f * r, segments), translate((a + b) * 0.5f) * y_onto((b - a) / len));
}
// Bars through the points, with a ball at each bend so the path reads as one bent pipe.
void pipe(Geometry& g, std::initializer_list<vec3> points, float r) {
  const vec3* prev = nullptr;
  for (const vec3& p : points) {
    if (prev) tube(g, *prev, p, r);
    if (prev && &p != points.end() - 1) g.add(*ks::Mesh::sphere(r, 12, 8), translate(p));
    prev = &p;
  }
}
void ball(Geometry& g, vec3 c, float r) { g.add(*ks::Mesh::sphere(r, 18, 12), translate(c)); }
// A squashed sphere of full `size`, turned by `degrees`.
void blob(Geometry& g, vec3 c, vec3 size, vec3 degrees = vec3(0.0f)) {
  g.add(*ks::Mesh::sphere(0.5f, 28, 18), translate(c) * euler(degrees) * scale(size));
}
void block(Geometry& g, vec3 c, vec3 size, vec3 degrees = vec3(0.0f)) {
  g.add(*ks::Mesh::box(size), translate(c) * euler(degrees));
}
// A flat bar from a to b in the side plane: `thick` across the length within the plane, `wide` along Z.
void slab(Geometry& g, vec3 a, vec3 b, float thick, float wide) {
  const float len = glm::length(b - a);
  if (len < 1e-5f) return;
  g.add(*ks::Mesh::box({thick, len, wide}), translate((a + b) * 0.5f) * y_onto((b - a) / len));
}
// A disc on the Z axis (a brake rotor, a lens, an engine cover).
void disc(Geometry& g, vec3 c, float r, float thick, int segments = 28) {
  g.add(*ks::Mesh::cylinder(r, thick, segments), translate(c) * euler({90, 0, 0}));
}
// A disc facing along X (a headlight).
void lens(Geometry& g, vec3 c, float r, float thick, float tilt = 0.0f) {
  g.add(*ks::Mesh::cylinder(r, thick, 24), translate(c) * euler({0, 0, -90 + tilt}));
}

// A ring round the Z axis: `major` from the axis to the middle of its section, an elliptic section
// `radial` by `axial` (half sizes), from angle a0 to a1 (degrees from +X toward +Y). Tyres, rims, fenders.
std::shared_ptr<ks::Mesh> ring(float major, float radial, float axial, float a0 = 0.0f, float a1 = 360.0f,
                               int segments = 48, int sides = 12) {
  auto m = std::make_shared<ks::Mesh>();
  for (int i = 0; i <= segments; ++i) {
    const float t = glm::radians(a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(segments));
    const vec3 out(std::cos(t), std::sin(t), 0.0f);
    for (int j = 0; j <= sides; ++j) {
      const float f = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(sides);
      m->positions.push_back(out * (major + radial * std::cos(f)) + vec3(0, 0, axial * std::sin(f)));
      m->normals.push_back(glm::normalize(out * (std::cos(f) / radial) + vec3(0, 0, std::sin(f) / axial)));
      m->uvs.emplace_back(static_cast<float>(i) / static_cast<float>(segments),
                          static_cast<float>(j) / static_cast<float>(sides));
    }
  }
  const auto at = [&](int i, int j) { return static_cast<std::uint32_t>(i * (sides + 1) + j); };
  for (int i = 0; i < segments; ++i)
    for (int j = 0; j < sides; ++j)
      m->indices.insert(m->indices.end(),
                        {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
  m->changed();
  return m;
}

// --------------------------------------------------------------------------------------- materials

std::shared_ptr<ks::Material> lit(const char* name, vec4 colour, float specular, float rim = 0.15f) {
  auto m = std::make_shared<ks::Material>(std::string(name) + " (Instance)", ks::ShaderKind::Lit);
  m->color = colour;
  m->set_float("_Specular", specular);
  m->set_float("_Rim", rim);
  return m;
}
std::shared_ptr<ks::Material> glow(const char* name, vec4 colour) {
  auto m = std::make_shared<ks::Material>(std::string(name) + " (Instance)", ks::ShaderKind::Unlit);
  m->color = colour;
  return m;
}

struct BikeMaterials {
  std::shared_ptr<ks::Material> body, frame, chrome, engine, seat, tyre, rim, plastic, light, tail, glass;
};

BikeMaterials bike_materials(vec4 frame, vec4 rim, vec4 plastic) {
  BikeMaterials m;
  m.body = lit("Body", {0.0f, 0.0f, 1.0f, 1.0f}, 0.9f, 0.2f);
  m.frame = lit("Frame", frame, 0.5f);
  m.chrome = lit("Chrome", {0.78f, 0.8f, 0.84f, 1.0f}, 1.4f, 0.35f);
  m.engine = lit("Engine", {0.22f, 0.23f, 0.25f, 1.0f}, 0.35f);
  m.seat = lit("Seat", {0.07f, 0.07f, 0.08f, 1.0f}, 0.08f, 0.1f);
  m.tyre = lit("Tyre", {0.06f, 0.06f, 0.065f, 1.0f}, 0.05f, 0.08f);
  m.rim = lit("Rim", rim, 0.8f, 0.2f);
  m.plastic = lit("Plastic", plastic, 0.3f);
  m.light = glow("Light", {1.0f, 0.96f, 0.82f, 1.0f});
  m.tail = glow("TailLight", {0.9f, 0.06f, 0.04f, 1.0f});
  m.glass = lit("Glass", {0.15f, 0.2f, 0.25f, 0.55f}, 1.2f, 0.3f);
  m.glass->blend = ks::BlendMode::Transparent;
  m.glass->double_sided = true;
  return m;
}

// ------------------------------------------------------------------------------------------- wheels

struct WheelStyle {
  float radius;
  float tyre;     // half the tyre's height from rim to tread
  float width;    // half the tyre's width
  bool knobby;    // off-road tread
  int spokes;     // wire spokes; 0 for a cast wheel
  int cast_arms;  // arms of a cast wheel
  float rotor;    // brake disc radius, 0 for none
};

// In the wheel's own frame: centred on the axle, the axle along Z.
void build_wheel(Parts& p, const WheelStyle& s, const BikeMaterials& m) {
  const float rim_r = s.radius - 2.0f * s.tyre;
  p.use(m.tyre);
  p().add(*ring(s.radius - s.tyre, s.tyre, s.width, 0.0f, 360.0f, 56, 14), glm::mat4(1.0f));
  if (s.knobby) {
    constexpr int kKnobs = 30;
    for (int k = 0; k < kKnobs; ++k) {
      const float a = 360.0f * static_cast<float>(k) / kKnobs;
      const float z = (k % 2 == 0) ? 0.0f : 0.6f * s.width;
      for (float side : {1.0f, -1.0f}) {
        if (k % 2 == 0 && side < 0.0f) continue;
        const glm::mat4 xf = euler({0, 0, a}) * translate({s.radius - 0.004f, 0, side * z});
        p().add(*ks::Mesh::box({0.03f, 0.04f, k % 2 == 0 ? 1.1f * s.width : 0.7f * s.width}), xf);
      }
    }
  }
  p.use(m.rim);
  p().add(*ring(rim_r + 0.012f, 0.018f, s.width * 0.72f, 0.0f, 360.0f, 56, 8), glm::mat4(1.0f));
  p.use(m.chrome);
  disc(p(), {0, 0, 0}, 0.055f, 0.17f, 20);
  if (s.spokes > 0) {
    for (int k = 0; k < s.spokes; ++k) {
      const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(s.spokes);
      // Laced from alternate hub flanges and crossed, the way a wire wheel is built.
      const float side = (k % 2 == 0) ? 1.0f : -1.0f;
      const float lean = (k % 4 < 2) ? 0.22f : -0.22f;
      const vec3 hub(0.045f * std::cos(a), 0.045f * std::sin(a), 0.06f * side);
      const vec3 rim(rim_r * std::cos(a + lean), rim_r * std::sin(a + lean), 0.012f * side);
      tube(p(), hub, rim, 0.0045f, 6);
    }
  } else {
    p.use(m.rim);
    for (int k = 0; k < s.cast_arms; ++k) {
      const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(s.cast_arms);
      for (float split : {-0.09f, 0.09f}) {
        const vec3 hub(0.05f * std::cos(a), 0.05f * std::sin(a), 0.0f);
        const vec3 rim(rim_r * std::cos(a + split), rim_r * std::sin(a + split), 0.0f);
        slab(p(), hub, rim, 0.022f, 0.03f);
      }
    }
  }
  if (s.rotor > 0.0f) {
    p.use(m.chrome);
    disc(p(), {0, 0, -0.075f}, s.rotor, 0.006f, 36);
    p.use(m.engine);
    disc(p(), {0, 0, -0.079f}, s.rotor * 0.55f, 0.004f, 24);
  }
}

// ------------------------------------------------------------------------------------------- frames

// Where the rider's body meets a bike: the hips on the seat, hands on the grips, feet on the pegs.
struct Seat {
  vec3 hips;
  vec3 grip;   // the left grip (z < 0); the right one mirrors it
  vec3 peg;    // the left peg
  float lean;  // torso, degrees forward from upright
};

struct BikeDesign {
  BikeModelInfo info;
  WheelStyle rear, front;
  vec4 frame, rim, plastic;
  Seat seat;
  void (*body)(Parts&, const BikeMaterials&, const BikeModelInfo&);
};

// Two fork legs from the axle up the steering axis; returns the top of the legs.
vec3 fork(Parts& p, const BikeMaterials& m, vec3 axle, float rake_degrees, float length, float spread,
          float lower_r, float upper_r, const std::shared_ptr<ks::Material>& lower) {
  const float rake = glm::radians(rake_degrees);
  const vec3 up(-std::sin(rake), std::cos(rake), 0.0f);
  const vec3 top = axle + up * length;
  for (float z : {-spread, spread}) {
    const vec3 a = axle + vec3(0, 0, z);
    p.use(lower);
    tube(p(), a - up * 0.03f, a + up * (length * 0.45f), lower_r, 14);
    p.use(m.chrome);
    tube(p(), a + up * (length * 0.4f), a + up * length, upper_r, 14);
  }
  // Triple clamps joining the legs.
  p.use(m.frame);
  for (float at : {length - 0.03f, length - 0.2f}) {
    const vec3 c = axle + up * at;
    block(p(), c + vec3(-0.02f, 0, 0), {0.09f, 0.035f, 2.0f * spread + 0.07f}, {0, 0, -rake_degrees});
  }
  p.use(m.engine);
  tube(p(), axle + vec3(0, 0, -spread - 0.02f), axle + vec3(0, 0, spread + 0.02f), 0.016f);
  return top;
}

void bars(Parts& p, const BikeMaterials& m, vec3 clamp, vec3 grip_left, float riser) {
  p.use(m.chrome);
  const vec3 rise = clamp + vec3(0, riser, 0);
  tube(p(), clamp, rise, 0.016f);
  const vec3 inner_l(rise.x, rise.y, -0.14f), inner_r(rise.x, rise.y, 0.14f);
  const vec3 grip_r(grip_left.x, grip_left.y, -grip_left.z);
  pipe(p(),
       {vec3(grip_left.x + 0.02f, grip_left.y, grip_left.z + 0.12f), inner_l, inner_r,
        vec3(grip_r.x + 0.02f, grip_r.y, grip_r.z - 0.12f)},
       0.012f);
  p.use(m.seat);
  for (const vec3& g : {grip_left, grip_r})
    rod(p(), g + vec3(0.02f, 0, g.z < 0 ? 0.06f : -0.06f), g - vec3(0, 0, g.z < 0 ? 0.06f : -0.06f), 0.02f);
  // Levers reaching forward of the grips.
  p.use(m.engine);
  for (const vec3& g : {grip_left, grip_r}) {
    const float in = g.z < 0 ? 1.0f : -1.0f;
    tube(p(), g + vec3(0.03f, 0.0f, in * 0.07f), g + vec3(0.08f, -0.01f, -in * 0.02f), 0.007f);
  }
}

void pegs(Parts& p, const BikeMaterials& m, vec3 left) {
  p.use(m.chrome);
  for (float z : {left.z, -left.z})
    tube(p(), vec3(left.x, left.y, z * 0.55f), vec3(left.x, left.y, z * 1.25f), 0.014f);
}

// The dirt bike: tall, thin, long travel, knobbly tyres, number plate, high pipe.
void dirt_body(Parts& p, const BikeMaterials& m, const BikeModelInfo& in) {
  const float r = in.wheel_radius, half = in.wheelbase * 0.5f;
  const vec3 front(half, r, 0), rear(-half, r, 0);
  const vec3 top = fork(p, m, front, 27.0f, 0.98f, 0.1f, 0.034f, 0.026f, m.plastic);
  bars(p, m, top + vec3(-0.01f, 0.03f, 0), {0.2f, 1.36f, -0.38f}, 0.06f);

  // Frame: a steel cradle round the engine and a subframe under the seat.
  p.use(m.frame);
  const vec3 head_top = top + vec3(0.06f, -0.1f, 0), head_low = top + vec3(0.12f, -0.3f, 0);
  tube(p(), head_top, head_low, 0.038f);
  for (float z : {-0.07f, 0.07f}) {
    pipe(p(),
         {head_top + vec3(0, 0, z), vec3(-0.05f, 1.0f, z), vec3(-0.16f, 0.86f, z), vec3(-0.17f, 0.5f, z)},
         0.022f);
    pipe(p(),
         {head_low + vec3(0, 0, z), vec3(0.3f, 0.42f, z), vec3(0.14f, 0.27f, z), vec3(-0.12f, 0.3f, z),
          vec3(-0.17f, 0.5f, z)},
         0.02f);
    pipe(p(), {vec3(-0.1f, 0.98f, z), vec3(-0.62f, 1.06f, z)}, 0.016f);
    pipe(p(), {vec3(-0.17f, 0.62f, z), vec3(-0.55f, 1.04f, z)}, 0.014f);
  }
  // Swingarm and shock.
  for (float z : {-0.09f, 0.09f}) slab(p(), vec3(-0.17f, 0.52f, z), rear + vec3(0, 0, z), 0.06f, 0.025f);
  tube(p(), rear + vec3(0, 0, -0.1f), rear + vec3(0, 0, 0.1f), 0.016f);
  p.use(m.chrome);
  tube(p(), {-0.13f, 0.92f, 0}, {-0.3f, 0.56f, 0}, 0.02f);
  p.use(m.plastic);
  for (int k = 0; k < 7; ++k) {
    const float t = 0.15f + 0.1f * static_cast<float>(k);
    ball(p(), glm::mix(vec3(-0.13f, 0.92f, 0), vec3(-0.3f, 0.56f, 0), t), 0.032f);
  }

  // Engine: a single with a finned barrel leaning forward.
  p.use(m.engine);
  block(p(), {0.08f, 0.47f, 0}, {0.34f, 0.3f, 0.22f});
  for (int k = 0; k < 5; ++k)
    block(p(), vec3(0.17f, 0.66f, 0) + vec3(0.02f, 0.045f, 0) * static_cast<float>(k), {0.2f, 0.02f, 0.2f},
          {0, 0, -15});
  block(p(), {0.23f, 0.86f, 0}, {0.16f, 0.07f, 0.17f}, {0, 0, -15});
  p.use(m.chrome);
  disc(p(), {0.02f, 0.46f, -0.115f}, 0.09f, 0.02f);

  // Exhaust: up from the barrel and back along the left side under the seat.
  p.use(m.chrome);
  pipe(p(),
       {vec3(0.27f, 0.72f, -0.05f), vec3(0.34f, 0.6f, -0.1f), vec3(0.26f, 0.5f, -0.15f),
        vec3(0.02f, 0.66f, -0.17f), vec3(-0.36f, 0.88f, -0.17f)},
       0.026f);
  p.use(m.engine);
  tube(p(), {-0.34f, 0.87f, -0.17f}, {-0.82f, 1.02f, -0.17f}, 0.052f, 18);
  p.use(m.chrome);
  tube(p(), {-0.82f, 1.02f, -0.17f}, {-0.88f, 1.04f, -0.17f}, 0.03f, 14);

  // Plastics: tank and radiator shrouds in the paint, side plates, fenders.
  p.use(m.body);
  blob(p(), {0.12f, 1.05f, 0}, {0.5f, 0.22f, 0.3f}, {0, 0, -8});
  for (float z : {-0.16f, 0.16f}) {
    block(p(), {0.27f, 0.9f, z}, {0.3f, 0.22f, 0.025f}, {0, z < 0 ? 8.0f : -8.0f, -22});
    block(p(), {-0.4f, 0.94f, z * 0.85f}, {0.36f, 0.17f, 0.02f}, {0, 0, 6});
  }
  p().add(*ring(r + 0.1f, 0.008f, 0.055f, 45.0f, 135.0f, 20, 8), translate(front + vec3(-0.04f, 0.05f, 0)));
  slab(p(), {-0.52f, 1.07f, 0}, {-1.08f, 1.15f, 0}, 0.03f, 0.17f);
  p.use(m.plastic);
  block(p(), top + vec3(0.09f, -0.2f, 0), {0.03f, 0.24f, 0.22f}, {0, 0, -27});
  p.use(m.seat);
  p().add(*ks::Mesh::capsule(0.07f, 0.82f, 18),
          translate({-0.28f, 1.13f, 0}) * euler({0, 0, 94}) * scale({1.0f, 1.0f, 1.7f}));

  p.use(m.light);
  lens(p(), top + vec3(0.11f, -0.19f, 0), 0.045f, 0.02f, -27);
  p.use(m.tail);
  block(p(), {-1.05f, 1.14f, 0}, {0.04f, 0.03f, 0.07f});
  pegs(p, m, {-0.13f, 0.44f, -0.17f});
  // The kickstand, folded up along the swingarm on the left.
  p.use(m.engine);
  tube(p(), {-0.12f, 0.42f, -0.12f}, {-0.45f, 0.36f, -0.14f}, 0.012f);
}

// The sport bike: full fairing, twin spar, clip-ons, rear-set pegs, fat slicks, cast wheels.
void sport_body(Parts& p, const BikeMaterials& m, const BikeModelInfo& in) {
  const float r = in.wheel_radius, half = in.wheelbase * 0.5f;
  const vec3 front(half, r, 0), rear(-half, r, 0);
  const vec3 top = fork(p, m, front, 24.0f, 0.8f, 0.1f, 0.034f, 0.03f, m.rim);
  // Clip-ons: bars clamped low on the fork legs.
  p.use(m.chrome);
  for (float z : {-1.0f, 1.0f}) {
    const vec3 g(0.33f, 1.0f, 0.3f * z);
    tube(p(), top + vec3(0.02f, -0.06f, 0.1f * z), g + vec3(0.02f, 0, -0.08f * z), 0.014f);
    p.use(m.seat);
    rod(p(), g + vec3(0, 0, -0.06f * z), g + vec3(-0.01f, 0, 0.05f * z), 0.02f);
    p.use(m.chrome);
  }

  // Twin aluminium spars from the steering head to the swingarm pivot; a box swingarm.
  p.use(m.frame);
  for (float z : {-0.13f, 0.13f}) {
    slab(p(), top + vec3(0.04f, -0.12f, z * 0.5f), vec3(-0.18f, 0.78f, z), 0.11f, 0.05f);
    slab(p(), vec3(-0.18f, 0.82f, z), vec3(-0.22f, 0.5f, z), 0.1f, 0.05f);
    slab(p(), vec3(-0.22f, 0.55f, z * 0.85f), rear + vec3(0, 0, z * 0.85f), 0.09f, 0.04f);
    pipe(p(), {vec3(-0.18f, 0.86f, z * 0.6f), vec3(-0.7f, 1.0f, z * 0.4f)}, 0.014f);
  }
  tube(p(), rear + vec3(0, 0, -0.12f), rear + vec3(0, 0, 0.12f), 0.016f);

  // Engine: an inline four, mostly behind the fairing.
  p.use(m.engine);
  block(p(), {0.08f, 0.5f, 0}, {0.4f, 0.3f, 0.36f});
  block(p(), {0.2f, 0.72f, 0}, {0.24f, 0.22f, 0.32f}, {0, 0, -25});
  // Exhaust: headers under the engine into a short can on the left.
  p.use(m.chrome);
  for (float z : {-0.09f, -0.03f, 0.03f, 0.09f})
    pipe(p(),
         {vec3(0.3f, 0.7f, z), vec3(0.38f, 0.45f, z), vec3(0.22f, 0.24f, z * 0.6f), vec3(-0.1f, 0.25f, 0)},
         0.017f);
  pipe(p(), {vec3(-0.1f, 0.25f, 0), vec3(-0.25f, 0.32f, -0.12f), vec3(-0.38f, 0.44f, -0.18f)}, 0.028f);
  p.use(m.frame);
  tube(p(), {-0.36f, 0.43f, -0.19f}, {-0.72f, 0.62f, -0.2f}, 0.065f, 20);
  p.use(m.chrome);
  tube(p(), {-0.72f, 0.62f, -0.2f}, {-0.76f, 0.64f, -0.2f}, 0.045f, 18);

  // Bodywork: nose, side panels, tank and a tail that rises to the back.
  p.use(m.body);
  blob(p(), {0.58f, 0.9f, 0}, {0.64f, 0.3f, 0.34f}, {0, 0, -20});
  blob(p(), {0.3f, 0.66f, 0}, {0.86f, 0.42f, 0.4f}, {0, 0, -12});
  blob(p(), {0.08f, 0.98f, 0}, {0.56f, 0.26f, 0.38f}, {0, 0, -6});
  blob(p(), {-0.46f, 0.99f, 0}, {0.72f, 0.2f, 0.26f}, {0, 0, 13});
  p().add(*ring(r + 0.03f, 0.008f, 0.06f, 40.0f, 125.0f, 20, 8), translate(front));
  p.use(m.plastic);
  blob(p(), {0.16f, 0.36f, 0}, {0.56f, 0.18f, 0.34f}, {0, 0, 6});
  p.use(m.glass);
  blob(p(), {0.55f, 1.1f, 0}, {0.32f, 0.025f, 0.28f}, {0, 0, -38});
  p.use(m.seat);
  blob(p(), {-0.2f, 0.97f, 0}, {0.42f, 0.09f, 0.27f}, {0, 0, 4});
  p.use(m.light);
  for (float z : {-0.075f, 0.075f}) blob(p(), {0.8f, 0.86f, z}, {0.07f, 0.05f, 0.07f}, {0, 0, -22});
  p.use(m.tail);
  block(p(), {-0.82f, 1.08f, 0}, {0.03f, 0.03f, 0.12f}, {0, 0, 13});
  pegs(p, m, {-0.3f, 0.5f, -0.15f});
  p.use(m.engine);
  tube(p(), {-0.2f, 0.4f, -0.12f}, {-0.5f, 0.33f, -0.14f}, 0.012f);
}

// The cruiser: long and low, raked fork, V-twin, wide tank, pulled-back bars, forward pegs, shotgun pipes.
void cruiser_body(Parts& p, const BikeMaterials& m, const BikeModelInfo& in) {
  const float r = in.wheel_radius, half = in.wheelbase * 0.5f;
  const vec3 front(half, r, 0), rear(-half, r, 0);
  const vec3 top = fork(p, m, front, 32.0f, 1.0f, 0.11f, 0.036f, 0.03f, m.chrome);
  bars(p, m, top + vec3(-0.02f, 0.03f, 0), {0.05f, 1.34f, -0.42f}, 0.14f);

  p.use(m.frame);
  const vec3 head_top = top + vec3(0.05f, -0.12f, 0), head_low = top + vec3(0.14f, -0.32f, 0);
  tube(p(), head_top, head_low, 0.04f);
  pipe(p(), {head_top, vec3(-0.2f, 0.9f, 0), vec3(-0.32f, 0.72f, 0)}, 0.03f);
  for (float z : {-0.08f, 0.08f}) {
    pipe(p(),
         {head_low + vec3(0, 0, z), vec3(0.3f, 0.28f, z), vec3(-0.3f, 0.26f, z), vec3(-0.34f, 0.7f, z),
          vec3(-0.85f, 0.7f, z)},
         0.02f);
    pipe(p(), {vec3(-0.34f, 0.52f, z), rear + vec3(0, 0, z)}, 0.02f);
    pipe(p(), {vec3(-0.55f, 0.7f, z), rear + vec3(0, 0, z)}, 0.018f);
  }
  tube(p(), rear + vec3(0, 0, -0.12f), rear + vec3(0, 0, 0.12f), 0.016f);

  // V-twin: a crankcase and two finned cylinders in a vee.
  p.use(m.engine);
  block(p(), {0.0f, 0.4f, 0}, {0.4f, 0.24f, 0.26f});
  for (const auto& [tilt, dir] :
       {std::pair{-30.0f, vec3(0.5f, 0.866f, 0)}, std::pair{30.0f, vec3(-0.5f, 0.866f, 0)}}) {
    const vec3 base = vec3(0.0f, 0.48f, 0) + vec3(dir.x * 0.08f, 0, 0);
    p.use(m.engine);
    for (int k = 0; k < 7; ++k)
      p().add(*ks::Mesh::cylinder(0.095f, 0.016f, 24),
              translate(base + dir * (0.06f + 0.04f * static_cast<float>(k))) * euler({0, 0, tilt}));
    p.use(m.chrome);
    p().add(*ks::Mesh::cylinder(0.085f, 0.07f, 24), translate(base + dir * 0.36f) * euler({0, 0, tilt}));
  }
  p.use(m.chrome);
  disc(p(), {0.0f, 0.38f, -0.135f}, 0.1f, 0.02f);
  // Shotgun pipes along the left, one from each cylinder.
  pipe(p(),
       {vec3(0.2f, 0.76f, -0.08f), vec3(0.26f, 0.62f, -0.16f), vec3(0.12f, 0.36f, -0.19f),
        vec3(-1.02f, 0.4f, -0.19f)},
       0.03f);
  pipe(p(),
       {vec3(-0.2f, 0.76f, -0.08f), vec3(-0.22f, 0.6f, -0.2f), vec3(-0.3f, 0.52f, -0.21f),
        vec3(-1.02f, 0.54f, -0.21f)},
       0.03f);

  // A teardrop tank, deep fenders, a low scooped seat.
  p.use(m.body);
  blob(p(), {0.03f, 1.0f, 0}, {0.62f, 0.25f, 0.34f}, {0, 0, -7});
  p().add(*ring(r + 0.04f, 0.01f, 0.12f, 25.0f, 175.0f, 30, 10), translate(rear));
  p().add(*ring(r + 0.03f, 0.01f, 0.1f, 15.0f, 150.0f, 26, 10), translate(front));
  p.use(m.seat);
  blob(p(), {-0.36f, 0.8f, 0}, {0.5f, 0.11f, 0.34f}, {0, 0, 5});
  blob(p(), {-0.66f, 0.86f, 0}, {0.3f, 0.1f, 0.26f}, {0, 0, -8});
  // A big round headlight in a chrome bucket.
  p.use(m.chrome);
  lens(p(), top + vec3(0.1f, -0.16f, 0), 0.11f, 0.12f);
  p.use(m.light);
  lens(p(), top + vec3(0.165f, -0.16f, 0), 0.095f, 0.012f);
  p.use(m.tail);
  block(p(), rear + vec3(-0.36f, 0.24f, 0), {0.04f, 0.05f, 0.12f});
  pegs(p, m, {0.4f, 0.42f, -0.2f});
  p.use(m.engine);
  tube(p(), {-0.25f, 0.3f, -0.12f}, {-0.55f, 0.26f, -0.14f}, 0.014f);
}

const std::array<BikeDesign, kBikeModels>& designs() {
  static const std::array<BikeDesign, kBikeModels> d = {{
      {{"Dirt bike", 1.45f, 0.36f},
       {0.36f, 0.06f, 0.06f, true, 32, 0, 0.11f},
       {0.36f, 0.05f, 0.045f, true, 32, 0, 0.13f},
       {0.72f, 0.74f, 0.76f, 1.0f},
       {0.12f, 0.12f, 0.13f, 1.0f},
       {0.94f, 0.94f, 0.92f, 1.0f},
       {{-0.26f, 1.22f, 0}, {0.2f, 1.36f, -0.38f}, {-0.13f, 0.48f, -0.21f}, 28.0f},
       dirt_body},
      {{"Sport bike", 1.42f, 0.33f},
       {0.33f, 0.075f, 0.09f, false, 0, 5, 0.1f},
       {0.33f, 0.065f, 0.06f, false, 0, 5, 0.15f},
       {0.62f, 0.64f, 0.68f, 1.0f},
       {0.85f, 0.62f, 0.12f, 1.0f},
       {0.1f, 0.1f, 0.11f, 1.0f},
       {{-0.24f, 1.06f, 0}, {0.33f, 1.0f, -0.3f}, {-0.3f, 0.54f, -0.19f}, 52.0f},
       sport_body},
      {{"Cruiser", 1.62f, 0.34f},
       {0.34f, 0.085f, 0.1f, false, 40, 0, 0.12f},
       {0.34f, 0.075f, 0.08f, false, 40, 0, 0.14f},
       {0.06f, 0.06f, 0.07f, 1.0f},
       {0.78f, 0.8f, 0.84f, 1.0f},
       {0.1f, 0.1f, 0.11f, 1.0f},
       {{-0.36f, 0.88f, 0}, {0.05f, 1.34f, -0.42f}, {0.4f, 0.46f, -0.26f}, -6.0f},
       cruiser_body},
  }};
  return d;
}

const BikeDesign& design(int index) {
  return designs()[static_cast<std::size_t>(index >= 0 && index < kBikeModels ? index : 0)];
}

ks::SceneObject& child(ks::SceneObject& parent, const char* name) {
  ks::SceneObject& o = ks::child(parent, name);
  o.set_layer(parent.layer());
  return o;
}

// -------------------------------------------------------------------------------------------- rider

struct Outfit {
  vec4 suit, suit_accent, helmet, helmet_accent;
};

constexpr std::array<Outfit, kRiderOutfits> kOutfits = {{
    {{0.78f, 0.08f, 0.08f, 1}, {0.95f, 0.95f, 0.95f, 1}, {0.95f, 0.95f, 0.95f, 1}, {0.82f, 0.08f, 0.08f, 1}},
    {{0.08f, 0.26f, 0.78f, 1}, {1.0f, 0.84f, 0.1f, 1}, {1.0f, 0.84f, 0.1f, 1}, {0.08f, 0.26f, 0.78f, 1}},
    {{0.1f, 0.1f, 0.12f, 1}, {0.45f, 0.9f, 0.1f, 1}, {0.45f, 0.9f, 0.1f, 1}, {0.1f, 0.1f, 0.12f, 1}},
    {{1.0f, 0.45f, 0.04f, 1}, {0.1f, 0.12f, 0.3f, 1}, {0.1f, 0.12f, 0.3f, 1}, {1.0f, 0.45f, 0.04f, 1}},
    {{0.92f, 0.92f, 0.94f, 1}, {0.5f, 0.18f, 0.75f, 1}, {0.5f, 0.18f, 0.75f, 1}, {0.92f, 0.92f, 0.94f, 1}},
    {{1.0f, 0.8f, 0.08f, 1}, {0.08f, 0.08f, 0.08f, 1}, {0.08f, 0.08f, 0.08f, 1}, {1.0f, 0.8f, 0.08f, 1}},
}};

glm::u8vec4 bytes(vec4 c) { return glm::u8vec4(glm::round(glm::clamp(c, 0.0f, 1.0f) * 255.0f)); }

// A racing suit laid out on the primitives' (around, along) coordinates: a stripe runs down every limb
// and the torso, with a thin pinstripe beside it and a band round the middle of each part.
std::shared_ptr<ks::Texture> suit_texture(const Outfit& o) {
  constexpr int kSize = 64;
  ks::Bitmap b(kSize, kSize, bytes(o.suit));
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool stripe = x >= 4 && x < 13;
      const bool pin = x == 15;
      const bool band = y >= 28 && y < 33;
      if (stripe || band) b.set(x, y, bytes(o.suit_accent));
      if (pin) b.set(x, y, {235, 235, 235, 255});
    }
  return std::make_shared<ks::Texture>(std::move(b));
}

// A helmet: the top colour over an accent chin band, with a stripe over the crown front to back.
std::shared_ptr<ks::Texture> helmet_texture(const Outfit& o) {
  constexpr int kSize = 64;
  ks::Bitmap b(kSize, kSize, bytes(o.helmet));
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Rows run top first; v = 0 is the bottom of the sphere.
      const float v = 1.0f - (static_cast<float>(y) + 0.5f) / kSize;
      const float u = (static_cast<float>(x) + 0.5f) / kSize;
      const bool chin = v < 0.42f;
      const bool crown = std::abs(u - 0.5f) < 0.06f || u < 0.06f || u > 0.94f;
      if (chin || crown) b.set(x, y, bytes(o.helmet_accent));
      if (!chin && std::abs(v - 0.45f) < 0.02f) b.set(x, y, {240, 240, 240, 255});
    }
  return std::make_shared<ks::Texture>(std::move(b));
}

struct OutfitTextures {
  std::vector<std::shared_ptr<ks::Texture>> body, helmet;
};
OutfitTextures& outfit_cache() {
  static OutfitTextures cache;
  return cache;
}
KS_STATIC_RESET({ outfit_cache() = {}; });

// Made once per run; registered every time, which costs nothing once the table has them.
void register_outfits() {
  OutfitTextures& c = outfit_cache();
  if (c.body.empty())
    for (const Outfit& o : kOutfits) {
      c.body.push_back(suit_texture(o));
      c.helmet.push_back(helmet_texture(o));
    }
  for (int n = 0; n < kRiderOutfits; ++n) {
    add_named_texture(rider_body_texture(n), c.body[static_cast<std::size_t>(n)]);
    add_named_texture(rider_helmet_texture(n), c.helmet[static_cast<std::size_t>(n)]);
  }
}

// Body measures, metres.
constexpr float kThigh = 0.44f, kShin = 0.44f, kUpperArm = 0.3f, kForearm = 0.29f, kSpine = 0.52f;
constexpr float kShoulderHalf = 0.19f, kHipHalf = 0.12f;

// The middle joint of a two-bone limb from `root` toward `target`, bending toward `pole`.
vec3 joint(vec3 root, vec3& target, float upper, float lower, vec3 pole) {
  vec3 d = target - root;
  float len = glm::length(d);
  const float reach = (upper + lower) * 0.999f;
  if (len > reach) {
    target = root + d * (reach / len);  // out of reach: the limb straightens toward it
    d = target - root;
    len = reach;
  }
  len = std::max(len, std::abs(upper - lower) + 1e-3f);
  const vec3 u = d / std::max(glm::length(d), 1e-6f);
  const float a = (upper * upper - lower * lower + len * len) / (2.0f * len);
  const float h = std::sqrt(std::max(upper * upper - a * a, 0.0f));
  vec3 side = pole - u * glm::dot(pole, u);
  side = glm::length(side) > 1e-5f ? glm::normalize(side) : vec3(0, 1, 0);
  return root + u * a + side * h;
}

struct Pose {
  vec3 head;
  vec3 spine;  // unit, hips to shoulders
};

Pose build_suit(Parts& p, const Seat& s, const std::shared_ptr<ks::Material>& suit,
                const std::shared_ptr<ks::Material>& gear) {
  const float lean = glm::radians(s.lean);
  const vec3 spine(std::sin(lean), std::cos(lean), 0.0f);
  const vec3 hips = s.hips, chest = hips + spine * kSpine;
  const vec3 neck = chest + spine * 0.07f;

  p.use(suit);
  // Torso: hips, a belly and a broad chest, each turned along the spine.
  const glm::mat4 along = y_onto(spine);
  p().add(*ks::Mesh::sphere(0.5f, 24, 16),
          translate(hips + spine * 0.04f) * along * scale({0.26f, 0.2f, 0.32f}));
  p().add(*ks::Mesh::capsule(0.5f, 1.0f, 24),
          translate(hips + spine * (kSpine * 0.45f)) * along * scale({0.26f, kSpine * 0.75f, 0.34f}));
  p().add(*ks::Mesh::sphere(0.5f, 24, 16),
          translate(chest - spine * 0.06f) * along * scale({0.28f, 0.22f, 0.42f}));
  rod(p(), chest, neck, 0.05f);

  for (float side : {-1.0f, 1.0f}) {
    const vec3 shoulder = chest + vec3(0, 0, side * kShoulderHalf) - spine * 0.03f;
    vec3 hand(s.grip.x, s.grip.y, side * std::abs(s.grip.z));
    const vec3 elbow = joint(shoulder, hand, kUpperArm, kForearm, vec3(-0.2f, -1.0f, side * 0.8f));
    p.use(suit);
    ball(p(), shoulder, 0.075f);
    rod(p(), shoulder, elbow, 0.058f);
    rod(p(), elbow, hand, 0.05f);
    p.use(gear);
    ball(p(), hand, 0.048f);

    const vec3 hip = hips + vec3(0, -0.02f, side * kHipHalf);
    vec3 foot(s.peg.x, s.peg.y + 0.04f, side * std::abs(s.peg.z));
    const vec3 knee = joint(hip, foot, kThigh, kShin, vec3(1.0f, 0.4f, side * 0.25f));
    p.use(suit);
    rod(p(), hip, knee, 0.078f);
    rod(p(), knee, foot + vec3(0, 0.06f, 0), 0.062f);
    p.use(gear);
    ball(p(), knee + (knee - hip) * 0.02f, 0.072f);
    // A boot along the peg, toe forward; the shin's last part is the boot's top.
    rod(p(), foot + vec3(0.0f, 0.12f, 0), foot + vec3(0, 0.02f, 0), 0.06f);
    block(p(), foot + vec3(0.06f, -0.01f, 0), {0.24f, 0.07f, 0.1f});
  }
  return {neck + spine * 0.16f, spine};
}

void build_helmet(Parts& p, const std::shared_ptr<ks::Material>& shell,
                  const std::shared_ptr<ks::Material>& visor) {
  // In the helmet's own frame: its centre at the origin, looking along +X.
  p.use(shell);
  p().add(*ks::Mesh::sphere(0.5f, 32, 20), euler({0, 90, 0}) * scale({0.3f, 0.3f, 0.3f}));
  // Chin bar and a short peak, as off-road helmets have.
  p().add(*ks::Mesh::sphere(0.5f, 20, 12), translate({0.09f, -0.08f, 0}) * scale({0.16f, 0.12f, 0.22f}));
  block(p(), {0.13f, 0.11f, 0}, {0.14f, 0.012f, 0.2f}, {0, 0, -10});
  p.use(visor);
  p().add(*ks::Mesh::sphere(0.5f, 24, 14), translate({0.055f, 0.01f, 0}) * scale({0.21f, 0.09f, 0.23f}));
}

}  // namespace

BikeModelInfo bike_model_info(int bike_index) { return design(bike_index).info; }

std::string rider_body_texture(int outfit) { return "RiderBody" + std::to_string(outfit); }
std::string rider_helmet_texture(int outfit) { return "RiderHelmet" + std::to_string(outfit); }

glm::vec4 rider_outfit_colour(int outfit) {
  return kOutfits[static_cast<std::size_t>(std::clamp(outfit, 0, kRiderOutfits - 1))].suit;
}

BikeModel build_bike_model(ks::SceneObject& parent, int bike_index) {
  const BikeDesign& d = design(bike_index);
  const BikeMaterials m = bike_materials(d.frame, d.rim, d.plastic);
  BikeModel out;
  ks::SceneObject& root = child(parent, "Model");
  ks::SceneObject& body = child(root, "Body");
  Parts frame;
  d.body(frame, m, d.info);
  frame.finish(body);

  const float half = d.info.wheelbase * 0.5f;
  for (const auto& [name, style, x] :
       {std::tuple{"RearWheelModel", &d.rear, -half}, std::tuple{"FrontWheelModel", &d.front, half}}) {
    ks::SceneObject& wheel = child(root, name);
    wheel.transform().local_position = {x, d.info.wheel_radius, 0.0f};
    Parts w;
    build_wheel(w, *style, m);
    w.finish(wheel);
    (x < 0.0f ? out.rear_wheel : out.front_wheel) = ks::Ref<ks::SceneObject>(&wheel);
  }
  out.root = root;
  out.body = body;
  return out;
}

ks::SceneObject& build_rider_model(ks::SceneObject& parent, int bike_index) {
  register_outfits();
  ks::SceneObject& rider = child(parent, "Rider");
  ks::SceneObject& suit = child(rider, "Suit");
  ks::SceneObject& helmet = child(rider, "Helmet");
  auto body = lit("DriverBody", vec4(1.0f), 0.25f, 0.2f);
  body->main_texture = named_texture(rider_body_texture(0));
  auto gear = lit("Gear", {0.09f, 0.09f, 0.1f, 1.0f}, 0.3f);
  auto shell = lit("Helmet", vec4(1.0f), 1.0f, 0.25f);
  shell->main_texture = named_texture(rider_helmet_texture(0));
  auto visor = lit("Visor", {0.05f, 0.06f, 0.08f, 1.0f}, 1.6f, 0.4f);
  // Empty meshes with their materials in place; pose_rider shapes them.
  suit.add_component<ks::MeshRenderer>().set_shared_materials({body, gear});
  Parts hp;
  build_helmet(hp, shell, visor);
  hp.finish(helmet);
  pose_rider(rider, bike_index);
  return rider;
}

void pose_rider(ks::SceneObject& rider, int bike_index) {
  ks::SceneObject* suit = rider.find_child("Suit");
  ks::SceneObject* helmet = rider.find_child("Helmet");
  auto* renderer = suit ? suit->get_component<ks::MeshRenderer>() : nullptr;
  if (!renderer || !helmet || renderer->shared_materials().size() < 2) return;
  const auto materials = renderer->shared_materials();
  Parts p;
  const Pose pose = build_suit(p, design(bike_index).seat, materials[0], materials[1]);
  p.finish(*suit);
  helmet->transform().local_position = pose.head;
  // The head stays near level whatever the torso does: riders look where they are going.
  const float tilt = -0.35f * glm::degrees(std::atan2(pose.spine.x, pose.spine.y));
  helmet->transform().set_local_euler_angles({0, 0, tilt});
}

void RiderMount::on_enable() {
  if (ks::SceneObject* r = rider.get()) pose_rider(*r, bike_index);
}
