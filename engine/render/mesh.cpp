/*
 * Holds triangle geometry on the CPU and builds the stock shapes. Code that edits the arrays ends
 * with changed(), which checks the indices and submeshes, fills in missing normals, refits the
 * bounds and moves the revision on. The generators add vertices and triangles through a Builder,
 * which winds each triangle to match a facing vector and finishes with changed(). release_arrays()
 * drops the arrays once their sizes are noted, so append() insists that its source still has them.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>
#include <glm/trigonometric.hpp>

#include "engine/core/assert.h"
#include "engine/render/texture.h"

namespace ks {

Bounds Bounds::transformed(const glm::mat4& m) const {
  const glm::vec3 c = glm::vec3(m * glm::vec4(center(), 1.0f));
  const glm::vec3 e = extents();
  glm::vec3 r(0.0f);
  // Absolute matrix entries make each axis add to the reach, whatever its sign, so the new box
  // encloses the turned one. A quarter turn about Z takes extents (2, 1, 0) to (1, 2, 0). The
  // translation is already in the centre.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i] += std::abs(m[j][i]) * e[j];
  return {c - r, c + r};
}

Mesh::Mesh() : id_(detail::next_resource_id()) {}

// Only the id is queued, since the object itself is going away. While nothing is collecting,
// nothing is added.
Mesh::~Mesh() {
  auto& releases = detail::gpu_releases();
  if (releases.collecting) releases.meshes.push_back(id_);
}

Submesh Mesh::submesh(std::size_t i) const {
  // Without submeshes the whole index list is one range. Otherwise an index past the end falls
  // back to the last submesh: with two of them, 5 gives submesh 1.
  if (submeshes.empty()) return {0, static_cast<std::uint32_t>(index_count())};
  return submeshes[std::min(i, submeshes.size() - 1)];
}

void Mesh::release_arrays() {
  // A second call must stop here, or the sizes noted below would be overwritten with zeros.
  if (released_) return;
  released_vertices_ = positions.size();
  released_indices_ = indices.size();
  released_colors_ = !colors.empty();
  released_ = true;
  // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
  std::vector<glm::vec3>().swap(positions);
  std::vector<glm::vec3>().swap(normals);
  std::vector<glm::vec2>().swap(uvs);
  std::vector<glm::vec4>().swap(colors);
  std::vector<std::uint32_t>().swap(indices);
}

void Mesh::changed() {
  released_ = false;
  const std::size_t n = positions.size();
  for (std::uint32_t i : indices) KS_ASSERT(i < n, "mesh index past the vertex count");
  KS_ASSERT(indices.size() % 3 == 0, "mesh indices must come in threes");
  // The sum is widened first so that a large first plus count can't wrap round in 32 bits and pass
  // the check.
  for (const Submesh& s : submeshes)
    KS_ASSERT(static_cast<std::size_t>(s.first) + s.count <= indices.size(), "submesh past the index list");
  // Only a differing count triggers this. After moving vertices without adding or removing any,
  // call recalculate_normals() as well if the normals should follow.
  if (normals.size() != n) recalculate_normals();
  if (n == 0) {
    bounds_ = {};
  } else {
    // Starting from the first vertex keeps the origin out of the box unless the mesh reaches it.
    bounds_ = {positions[0], positions[0]};
    for (const glm::vec3& p : positions) {
      bounds_.min = glm::min(bounds_.min, p);
      bounds_.max = glm::max(bounds_.max, p);
    }
  }
  ++revision_;
}

// Sums the face normals at each vertex and then normalises. The cross product's length is twice
// the triangle's area, so larger faces weigh more: one of area 2 counts double one of area 1.
// Vertices shared between faces come out smooth.
void Mesh::recalculate_normals() {
  normals.assign(positions.size(), glm::vec3(0.0f));
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    const std::uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
    if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
    const glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (glm::vec3& n : normals) {
    const float len = glm::length(n);
    // A vertex that no triangle uses, or whose faces cancel out, gets straight up instead of a
    // division by zero.
    n = len > 1e-12f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
  }
}

void Mesh::append(const Mesh& other, const glm::mat4& m) {
  KS_ASSERT(!other.released_, "appending a mesh whose arrays went to the GPU");
  // Geometry from before submeshes were in use becomes submesh 0, so that it keeps a range of its
  // own beside the appended one.
  if (submeshes.empty() && !indices.empty())
    submeshes.push_back({0, static_cast<std::uint32_t>(indices.size())});
  const auto base = static_cast<std::uint32_t>(positions.size());
  // The inverse transpose keeps normals perpendicular under uneven scaling, and needs an
  // invertible matrix. Scaling X by 2 takes (1, 1, 0) to (0.5, 1, 0) before normalising.
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
  // An empty mesh counts as having both, as there are no earlier vertices to fill in. Otherwise
  // the missing array is padded below, so that the new entries line up with their positions.
  const bool had_uvs = !uvs.empty() || positions.empty();
  const bool had_colors = !colors.empty() || positions.empty();
  if (!had_uvs) uvs.assign(positions.size(), glm::vec2(0.0f));
  if (!had_colors) colors.assign(positions.size(), glm::vec4(1.0f));
  normals.resize(positions.size(), glm::vec3(0.0f, 1.0f, 0.0f));
  for (std::size_t i = 0; i < other.positions.size(); ++i) {
    positions.push_back(glm::vec3(m * glm::vec4(other.positions[i], 1.0f)));
    normals.push_back(i < other.normals.size() ? glm::normalize(nm * other.normals[i]) : glm::vec3(0, 1, 0));
    uvs.push_back(i < other.uvs.size() ? other.uvs[i] : glm::vec2(0.0f));
    colors.push_back(i < other.colors.size() ? other.colors[i] : glm::vec4(1.0f));
  }
  const auto first = static_cast<std::uint32_t>(indices.size());
  // Indices are shifted past the vertices already here: with 4 of them, the other mesh's index 2
  // becomes 6.
  for (std::uint32_t i : other.indices) indices.push_back(base + i);
  // The other mesh's own submeshes are not carried over; its whole index list becomes one range.
  submeshes.push_back({first, static_cast<std::uint32_t>(other.indices.size())});
  changed();
}

// ------------------------------------------------------------------------------------------ generators

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Collects a shape's vertices and triangles in a new mesh. vertex() adds to positions, normals and
// uvs together, so their counts match and changed() leaves the given normals alone.
struct Builder {
  std::shared_ptr<Mesh> owned = std::make_shared<Mesh>();
  Mesh& m = *owned;

  std::uint32_t vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
    return static_cast<std::uint32_t>(m.positions.size() - 1);
  }
  // Keeps the front on the side `facing` points to, whichever order the corners came in.
  void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c, glm::vec3 facing) {
    const glm::vec3 n = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    // Only the sign matters, so `facing` needn't be unit length. A zero dot product keeps the
    // order given.
    if (glm::dot(n, facing) < 0.0f) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
  }
  // Corners in order round the quad.
  void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, glm::vec3 facing) {
    tri(a, b, c, facing);
    tri(a, c, d, facing);
  }
  // A flat quad with one normal: corners in order round it, uvs (0,0) (1,0) (1,1) (0,1).
  void flat(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, glm::vec3 n) {
    // Four vertices of its own let neighbouring faces have different normals, which keeps the edge
    // between them hard.
    const std::uint32_t a = vertex(p0, n, {0, 0}), b = vertex(p1, n, {1, 0}), c = vertex(p2, n, {1, 1}),
                        d = vertex(p3, n, {0, 1});
    quad(a, b, c, d, n);
  }
  std::shared_ptr<Mesh> done() {
    m.changed();
    return owned;
  }
};

// Keeps segment counts from reaching zero or below, as the generators divide by them.
int at_least(int v, int lo) { return std::max(v, lo); }

}  // namespace

std::shared_ptr<Mesh> Mesh::box(glm::vec3 size) {
  Builder b;
  const glm::vec3 h = size * 0.5f;
  const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {1.0f, -1.0f}) {
      const glm::vec3 n = axes[axis] * sign;
      // The face's second axis must not be parallel to its normal, or the cross product below
      // would be zero; the Y faces therefore use Z. For size (2, 4, 6) the +X face has its centre
      // at (1, 0, 0), du (0, 0, -3) and dv (0, 2, 0).
      const glm::vec3 v = axis == 1 ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
      const glm::vec3 u = glm::cross(v, n);
      const glm::vec3 c = n * h;
      const glm::vec3 du = u * h, dv = v * h;
      b.flat(c - du - dv, c + du - dv, c + du + dv, c - du + dv, n);
    }
  }
  return b.done();
}

std::shared_ptr<Mesh> Mesh::plane(glm::vec2 size, int subdivisions) {
  Builder b;
  const int n = at_least(subdivisions, 1);
  const glm::vec3 up(0, 1, 0);
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const float u = static_cast<float>(i) / static_cast<float>(n),
                  v = static_cast<float>(j) / static_cast<float>(n);
      b.vertex({(u - 0.5f) * size.x, 0.0f, (v - 0.5f) * size.y}, up, {u, v});
    }
  // Must match the order of the loops above, with rows of n + 1 vertices. For n = 2, column 1 of
  // row 2 is vertex 7.
  const auto idx = [n](int i, int j) { return static_cast<std::uint32_t>(j * (n + 1) + i); };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) b.quad(idx(i, j), idx(i + 1, j), idx(i + 1, j + 1), idx(i, j + 1), up);
  return b.done();
}

std::shared_ptr<Mesh> Mesh::quad(glm::vec2 size) {
  Builder b;
  const glm::vec2 h = size * 0.5f;
  b.flat({-h.x, -h.y, 0}, {h.x, -h.y, 0}, {h.x, h.y, 0}, {-h.x, h.y, 0}, {0, 0, -1});
  return b.done();
}

namespace {
// Rows of a lat-long solid: each row is a ring at polar angle theta (0 at the top) moved up by `lift`.
struct Row {
  float theta;
  // Moves the ring along Y without changing its normals, which is how a capsule parts its two
  // halves.
  float lift;
};
void lat_long(Builder& b, float radius, int segments, const std::vector<Row>& rows, float total_height) {
  const auto first = static_cast<std::uint32_t>(b.m.positions.size());
  // The last column repeats the first position with u = 1, so the texture doesn't run backwards
  // across the seam.
  const int cols = segments + 1;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const float st = std::sin(rows[r].theta), ct = std::cos(rows[r].theta);
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const glm::vec3 n(st * std::cos(phi), ct, st * std::sin(phi));
      const glm::vec3 p = n * radius + glm::vec3(0.0f, rows[r].lift, 0.0f);
      // Runs from 0 at the bottom to 1 at the top for a solid centred on the origin; zero height
      // gives 0.5 instead of dividing by zero.
      const float v = total_height > 0.0f ? 0.5f + p.y / total_height : 0.5f;
      b.vertex(p, n, {static_cast<float>(s) / static_cast<float>(segments), v});
    }
  }
  const auto idx = [&](std::size_t r, int s) {
    return first +
           static_cast<std::uint32_t>(r * static_cast<std::size_t>(cols) + static_cast<std::size_t>(s));
  };
  for (std::size_t r = 0; r + 1 < rows.size(); ++r)
    for (int s = 0; s < segments; ++s) {
      const std::uint32_t a = idx(r, s), bb = idx(r, s + 1), c = idx(r + 1, s + 1), d = idx(r + 1, s);
      // Outward is the average of the corners' normals; degenerate triangles at the poles drop out.
      const glm::vec3 out = b.m.normals[a] + b.m.normals[bb] + b.m.normals[c] + b.m.normals[d];
      b.quad(a, bb, c, d, out);
    }
}
}  // namespace

std::shared_ptr<Mesh> Mesh::sphere(float radius, int segments, int rings) {
  Builder b;
  // One ring would leave just the two poles, with no surface between them.
  const int n = at_least(rings, 2);
  std::vector<Row> rows;
  for (int r = 0; r <= n; ++r) rows.push_back({kPi * static_cast<float>(r) / static_cast<float>(n), 0.0f});
  lat_long(b, radius, at_least(segments, 3), rows, 2.0f * radius);
  return b.done();
}

std::shared_ptr<Mesh> Mesh::capsule(float radius, float height, int segments) {
  Builder b;
  // Half the straight part, as `height` runs from tip to tip. Radius 0.5 and height 2 give 0.5; a
  // height under twice the radius gives a plain sphere.
  const float half = std::max(height * 0.5f - radius, 0.0f);
  const int cap_rows = 6;
  std::vector<Row> rows;
  for (int r = 0; r <= cap_rows; ++r) rows.push_back({0.5f * kPi * static_cast<float>(r) / cap_rows, half});
  // The equator comes twice, once at each lift, and the band between the two rows is the straight
  // wall.
  for (int r = 0; r <= cap_rows; ++r)
    rows.push_back({0.5f * kPi * (1.0f + static_cast<float>(r) / cap_rows), -half});
  lat_long(b, radius, at_least(segments, 3), rows, 2.0f * (half + radius));
  return b.done();
}

std::shared_ptr<Mesh> Mesh::cylinder(float radius, float height, int segments) {
  Builder b;
  const int n = at_least(segments, 3);
  const float h = height * 0.5f;
  std::vector<std::uint32_t> bottom, top;
  for (int s = 0; s <= n; ++s) {
    const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(n);
    const glm::vec3 d(std::cos(phi), 0.0f, std::sin(phi));
    const float u = static_cast<float>(s) / static_cast<float>(n);
    bottom.push_back(b.vertex(d * radius + glm::vec3(0, -h, 0), d, {u, 0}));
    top.push_back(b.vertex(d * radius + glm::vec3(0, h, 0), d, {u, 1}));
  }
  for (int s = 0; s < n; ++s) {
    const auto i = static_cast<std::size_t>(s);
    b.quad(bottom[i], top[i], top[i + 1], bottom[i + 1], b.m.normals[bottom[i]] + b.m.normals[bottom[i + 1]]);
  }
  for (float sign : {1.0f, -1.0f}) {
    // The caps repeat the rim's positions with flat normals, so the light breaks sharply at the
    // edge.
    const glm::vec3 n_cap(0.0f, sign, 0.0f);
    const std::uint32_t c = b.vertex({0.0f, sign * h, 0.0f}, n_cap, {0.5f, 0.5f});
    std::vector<std::uint32_t> ring;
    for (int s = 0; s <= n; ++s) {
      const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(n);
      const float x = std::cos(phi), z = std::sin(phi);
      ring.push_back(b.vertex({x * radius, sign * h, z * radius}, n_cap, {0.5f + 0.5f * x, 0.5f + 0.5f * z}));
    }
    for (int s = 0; s < n; ++s)
      b.tri(c, ring[static_cast<std::size_t>(s)], ring[static_cast<std::size_t>(s) + 1], n_cap);
  }
  return b.done();
}

std::shared_ptr<Mesh> Mesh::wedge(glm::vec3 size) {
  Builder b;
  const glm::vec3 h = size * 0.5f;
  // Bottom, back and slope faces, then the two triangular sides.
  b.flat({-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z}, {0, -1, 0});
  b.flat({-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {0, 0, 1});
  // Perpendicular to the slope's direction (0, size.y, size.z), pointing up and toward -Z. Height
  // 3 and depth 4 give (0, 0.8, -0.6).
  const glm::vec3 slope = glm::normalize(glm::vec3(0.0f, size.z, -size.y));
  b.flat({-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, slope);
  for (float sx : {1.0f, -1.0f}) {
    const glm::vec3 n(sx, 0.0f, 0.0f);
    const std::uint32_t a = b.vertex({sx * h.x, -h.y, -h.z}, n, {0, 0});
    const std::uint32_t c = b.vertex({sx * h.x, -h.y, h.z}, n, {1, 0});
    const std::uint32_t d = b.vertex({sx * h.x, h.y, h.z}, n, {1, 1});
    // The same corner order serves both sides, since tri() swaps two corners where the winding
    // faces inward.
    b.tri(a, c, d, n);
  }
  return b.done();
}

std::shared_ptr<Mesh> Mesh::curved_ramp(float radius, float width, float start_degrees, float end_degrees,
                                        int segments, float thickness) {
  Builder b;
  const int n = at_least(segments, 1);
  const float a0 = glm::radians(start_degrees), a1 = glm::radians(end_degrees);
  const float hz = width * 0.5f;
  const float r_in = radius, r_out = radius + std::max(thickness, 0.0f);
  // Angles start straight down and turn toward +X: 0 degrees is (0, -1, 0) and 90 degrees is (1,
  // 0, 0).
  const auto dir = [](float a) { return glm::vec3(std::sin(a), -std::cos(a), 0.0f); };
  const auto angle = [&](int i) { return a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n); };
  const float arc = std::abs(a1 - a0) * radius;

  // Riding surface (facing the centre) and the underside, smooth along the bend.
  for (int side = 0; side < 2; ++side) {
    const float r = side == 0 ? r_in : r_out;
    // The riding surface's normals point back at the centre, the underside's away from it. At zero
    // thickness the two coincide and face opposite ways.
    const float sign = side == 0 ? -1.0f : 1.0f;
    std::vector<std::uint32_t> near_edge, far_edge;
    for (int i = 0; i <= n; ++i) {
      const glm::vec3 d = dir(angle(i));
      const float v = arc > 0.0f ? std::abs(angle(i) - a0) * radius / arc : 0.0f;
      near_edge.push_back(b.vertex(d * r + glm::vec3(0, 0, -hz), d * sign, {0.0f, v}));
      far_edge.push_back(b.vertex(d * r + glm::vec3(0, 0, hz), d * sign, {1.0f, v}));
    }
    for (int i = 0; i < n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const glm::vec3 facing = (dir(angle(i)) + dir(angle(i + 1))) * sign;
      b.quad(near_edge[k], far_edge[k], far_edge[k + 1], near_edge[k + 1], facing);
    }
  }
  // Without thickness the sides and ends would have no area.
  if (thickness > 0.0f) {
    // The two flat sides and the two ends.
    for (int i = 0; i < n; ++i) {
      const glm::vec3 d0 = dir(angle(i)), d1 = dir(angle(i + 1));
      for (float sz : {1.0f, -1.0f}) {
        const glm::vec3 z(0.0f, 0.0f, sz * hz);
        b.flat(d0 * r_in + z, d0 * r_out + z, d1 * r_out + z, d1 * r_in + z, {0.0f, 0.0f, sz});
      }
    }
    // Flips the end normals when the angles run downward, so both ends still face out of the ramp.
    // From 0 to 90 degrees the start faces (-1, 0, 0) and the end (0, 1, 0).
    const float turn = a1 >= a0 ? 1.0f : -1.0f;
    for (int end = 0; end < 2; ++end) {
      const float a = end == 0 ? a0 : a1;
      const glm::vec3 d = dir(a);
      const glm::vec3 tangent = glm::vec3(std::cos(a), std::sin(a), 0.0f) * turn * (end == 0 ? -1.0f : 1.0f);
      b.flat(d * r_in + glm::vec3(0, 0, -hz), d * r_out + glm::vec3(0, 0, -hz),
             d * r_out + glm::vec3(0, 0, hz), d * r_in + glm::vec3(0, 0, hz), tangent);
    }
  }
  return b.done();
}

}  // namespace ks
