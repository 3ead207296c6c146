#pragma once
// What the bike and rider models are built from: primitives gathered, transformed, into one renderer's
// submeshes, the models' materials, and where a rider meets each bike. Used by scenes/bike_model.cpp and
// scenes/rider_model.cpp only.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace ks {
class Material;
class Mesh;
class SceneObject;
}  // namespace ks

namespace model_kit {

inline constexpr float kPi = 3.14159265358979f;
using glm::vec3;
using glm::vec4;

// Triangles for one material of a renderer, gathered from transformed primitives.
struct Geometry {
  std::vector<vec3> positions;
  std::vector<vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<std::uint32_t> indices;

  void add(const ks::Mesh& m, const glm::mat4& xf);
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

  // Puts the mesh and its materials on a new renderer of `o`, or onto the one it has; `coarse`, the same
  // parts cut coarser, becomes its coarse mesh (none without).
  void finish(ks::SceneObject& o, const Parts* coarse = nullptr) const;

 private:
  std::vector<std::pair<std::shared_ptr<ks::Material>, Geometry>> slots_;
  Geometry* current_ = nullptr;
};

// Round parts are cut into their segments times the detail: 1 for the model as seen, kCoarseDetail for the
// stand-in reflections draw (a quarter of a sphere's triangles), at least a few.
inline constexpr float kCoarseDetail = 0.5f;
int cut(int segments, int least);
// The engine's primitives, cut by the detail.
std::shared_ptr<ks::Mesh> sphere(float radius, int segments, int rings);
std::shared_ptr<ks::Mesh> cylinder(float radius, float height, int segments);
std::shared_ptr<ks::Mesh> capsule(float radius, float height, int segments);

// Builds one renderer's parts with `build(Parts&)` twice, as seen and at kCoarseDetail, and puts both on
// `o` (MeshRenderer::mesh and coarse_mesh). `build` must do the same both times but for the detail.
void build_parts(ks::SceneObject& o, const std::function<void(Parts&)>& build);

glm::mat4 translate(vec3 p);
glm::mat4 euler(vec3 degrees);
glm::mat4 scale(vec3 s);
// Turns +Y onto `dir` (unit).
glm::mat4 y_onto(vec3 dir);
// A round bar from a to b.
void tube(Geometry& g, vec3 a, vec3 b, float r, int segments = 12);
// A bar with round ends from a to b (limbs, grips).
void rod(Geometry& g, vec3 a, vec3 b, float r, int segments = 14);
// Bars through the points, with a ball at each bend so the path reads as one bent pipe.
void pipe(Geometry& g, std::initializer_list<vec3> points, float r);
void ball(Geometry& g, vec3 c, float r);
// A squashed sphere of full `size`, turned by `degrees`.
void blob(Geometry& g, vec3 c, vec3 size, vec3 degrees = vec3(0.0f));
void block(Geometry& g, vec3 c, vec3 size, vec3 degrees = vec3(0.0f));
// A flat bar from a to b in the side plane: `thick` across the length within the plane, `wide` along Z.
void slab(Geometry& g, vec3 a, vec3 b, float thick, float wide);
// A disc on the Z axis (a brake rotor, a lens, an engine cover).
void disc(Geometry& g, vec3 c, float r, float thick, int segments = 28);
// A disc facing along X (a headlight).
void lens(Geometry& g, vec3 c, float r, float thick, float tilt = 0.0f);
// A ring round the Z axis: `major` from the axis to the middle of its section, an elliptic section
// `radial` by `axial` (half sizes), from angle a0 to a1 (degrees from +X toward +Y). Tyres, rims, fenders.
std::shared_ptr<ks::Mesh> ring(float major, float radial, float axial, float a0 = 0.0f, float a1 = 360.0f,
                               int segments = 48, int sides = 12);

// A lit material named "<name> (Instance)", the way the garage finds a model's materials.
std::shared_ptr<ks::Material> lit(const char* name, vec4 colour, float specular, float rim = 0.15f);
// An unlit one (lamps), named the same way.
std::shared_ptr<ks::Material> glow(const char* name, vec4 colour);

// A child that takes its parent's layer.
ks::SceneObject& child(ks::SceneObject& parent, const char* name);

// Where the rider's body meets a bike: the hips on the seat, hands on the grips, feet on the pegs.
struct Seat {
  vec3 hips;
  vec3 grip;   // the left grip (z < 0); the right one mirrors it
  vec3 peg;    // the left peg
  float lean;  // torso, degrees forward from upright
};

/// Where the rider sits on bike `bike_index`; any other number reads as 0.
const Seat& bike_seat(int bike_index);

}  // namespace model_kit
