#include "scenes/model_kit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene_object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"

namespace model_kit {

void Geometry::add(const ks::Mesh& m, const glm::mat4& xf) {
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

namespace {
float g_detail = 1.0f;

std::shared_ptr<ks::Mesh> joined(const std::vector<std::pair<std::shared_ptr<ks::Material>, Geometry>>& slots,
                                 std::vector<std::shared_ptr<ks::Material>>* materials) {
  auto mesh = std::make_shared<ks::Mesh>();
  for (const auto& [mat, g] : slots) {
    if (g.indices.empty()) continue;
    const auto base = static_cast<std::uint32_t>(mesh->positions.size());
    mesh->submeshes.push_back(
        {static_cast<std::uint32_t>(mesh->indices.size()), static_cast<std::uint32_t>(g.indices.size())});
    mesh->positions.insert(mesh->positions.end(), g.positions.begin(), g.positions.end());
    mesh->normals.insert(mesh->normals.end(), g.normals.begin(), g.normals.end());
    mesh->uvs.insert(mesh->uvs.end(), g.uvs.begin(), g.uvs.end());
    for (std::uint32_t i : g.indices) mesh->indices.push_back(base + i);
    if (materials) materials->push_back(mat);
  }
  mesh->changed();
  mesh->release_after_upload = true;  // nothing reads a model's triangles back
  return mesh;
}
}  // namespace

void Parts::finish(ks::SceneObject& o, const Parts* coarse) const {
  std::vector<std::shared_ptr<ks::Material>> materials;
  auto* r = o.get_component<ks::MeshRenderer>();
  if (!r) r = &o.add_component<ks::MeshRenderer>();
  r->mesh = joined(slots_, &materials);
  r->coarse_mesh = coarse ? joined(coarse->slots_, nullptr) : nullptr;
  if (r->coarse_mesh && r->coarse_mesh->submesh_count() != r->mesh->submesh_count()) r->coarse_mesh = nullptr;
  r->set_shared_materials(std::move(materials));
}

int cut(int segments, int least) {
  return std::max(least, static_cast<int>(std::lround(static_cast<float>(segments) * g_detail)));
}
std::shared_ptr<ks::Mesh> sphere(float radius, int segments, int rings) {
  return ks::Mesh::sphere(radius, cut(segments, 6), cut(rings, 4));
}
std::shared_ptr<ks::Mesh> cylinder(float radius, float height, int segments) {
  return ks::Mesh::cylinder(radius, height, cut(segments, 6));
}
std::shared_ptr<ks::Mesh> capsule(float radius, float height, int segments) {
  return ks::Mesh::capsule(radius, height, cut(segments, 6));
}

void build_parts(ks::SceneObject& o, const std::function<void(Parts&)>& build) {
  Parts fine, coarse;
  build(fine);
  const float saved = g_detail;
  g_detail = kCoarseDetail;
  build(coarse);
  g_detail = saved;
  fine.finish(o, &coarse);
}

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
void tube(Geometry& g, vec3 a, vec3 b, float r, int segments) {
  const float len = glm::length(b - a);
  if (len < 1e-5f) return;
  g.add(*cylinder(r, len, segments), translate((a + b) * 0.5f) * y_onto((b - a) / len));
}
// A bar with round ends from a to b (limbs, grips).
void rod(Geometry& g, vec3 a, vec3 b, float r, int segments) {
  const float len = glm::length(b - a);
  if (len < 1e-5f) return;
  g.add(*capsule(r, len + 2.0f * r, segments), translate((a + b) * 0.5f) * y_onto((b - a) / len));
}
// Bars through the points, with a ball at each bend so the path reads as one bent pipe.
void pipe(Geometry& g, std::initializer_list<vec3> points, float r) {
  const vec3* prev = nullptr;
  for (const vec3& p : points) {
    if (prev) tube(g, *prev, p, r);
    if (prev && &p != points.end() - 1) g.add(*sphere(r, 12, 8), translate(p));
    prev = &p;
  }
}
void ball(Geometry& g, vec3 c, float r) { g.add(*sphere(r, 18, 12), translate(c)); }
// A squashed sphere of full `size`, turned by `degrees`.
void blob(Geometry& g, vec3 c, vec3 size, vec3 degrees) {
  g.add(*sphere(0.5f, 28, 18), translate(c) * euler(degrees) * scale(size));
}
void block(Geometry& g, vec3 c, vec3 size, vec3 degrees) {
  g.add(*ks::Mesh::box(size), translate(c) * euler(degrees));
}
// A flat bar from a to b in the side plane: `thick` across the length within the plane, `wide` along Z.
void slab(Geometry& g, vec3 a, vec3 b, float thick, float wide) {
  const float len = glm::length(b - a);
  if (len < 1e-5f) return;
  g.add(*ks::Mesh::box({thick, len, wide}), translate((a + b) * 0.5f) * y_onto((b - a) / len));
}
// A disc on the Z axis (a brake rotor, a lens, an engine cover).
void disc(Geometry& g, vec3 c, float r, float thick, int segments) {
  g.add(*cylinder(r, thick, segments), translate(c) * euler({90, 0, 0}));
}
// A disc facing along X (a headlight).
void lens(Geometry& g, vec3 c, float r, float thick, float tilt) {
  g.add(*cylinder(r, thick, 24), translate(c) * euler({0, 0, -90 + tilt}));
}

// A ring round the Z axis: `major` from the axis to the middle of its section, an elliptic section
// `radial` by `axial` (half sizes), from angle a0 to a1 (degrees from +X toward +Y). Tyres, rims, fenders.
std::shared_ptr<ks::Mesh> ring(float major, float radial, float axial, float a0, float a1, int segments,
                               int sides) {
  segments = cut(segments, 6);
  sides = cut(sides, 4);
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

std::shared_ptr<ks::Material> lit(const char* name, vec4 colour, float specular, float rim) {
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

ks::SceneObject& child(ks::SceneObject& parent, const char* name) {
  ks::SceneObject& o = ks::child(parent, name);
  o.set_layer(parent.layer());
  return o;
}

}  // namespace model_kit
