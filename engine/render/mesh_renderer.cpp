/*
 * Gives each renderer its list of materials, its place in the list of live renderers and its
 * cached world bounds. materials_ and instanced_ run in parallel: a true flag means that slot
 * already holds this renderer's own copy. The setters put shared materials in and drop the flag,
 * and the getters copy a slot the first time it is asked for.
 */
#include "engine/render/mesh_renderer.h"

#include <algorithm>

#include "engine/core/scene_object.h"

namespace ks {

namespace {
std::vector<MeshRenderer*>& live_renderers() {
  static std::vector<MeshRenderer*> renderers;
  return renderers;
}
}  // namespace

const std::vector<MeshRenderer*>& MeshRenderer::all() { return live_renderers(); }
void MeshRenderer::on_enable() { live_renderers().push_back(this); }
// Closes the gap, so the others keep their order. Enabling or disabling a renderer while looping
// over all() invalidates the loop's iterators.
void MeshRenderer::on_disable() { std::erase(live_renderers(), this); }

void MeshRenderer::set_shared_materials(std::vector<std::shared_ptr<Material>> materials) {
  materials_ = std::move(materials);
  instanced_.assign(materials_.size(), false);
}

void MeshRenderer::set_shared_material(std::shared_ptr<Material> m) {
  if (!m) {
    materials_.clear();
    instanced_.clear();
    return;
  }
  if (materials_.empty())
    materials_.push_back(std::move(m));
  else
    materials_[0] = std::move(m);
  // Covers a list that was empty. Later slots keep their flags; slot 0 counts as shared again, so
  // the next material() call copies the new material.
  instanced_.resize(materials_.size(), false);
  instanced_[0] = false;
}

Material* MeshRenderer::material() {
  if (materials_.empty() || !materials_[0]) return nullptr;
  // The constructor fills materials_ without touching instanced_, so the flags may still be too
  // short here.
  instanced_.resize(materials_.size(), false);
  if (!instanced_[0]) {
    materials_[0] = materials_[0]->instantiate();
    instanced_[0] = true;
  }
  return materials_[0].get();
}

std::vector<Material*> MeshRenderer::materials() {
  instanced_.resize(materials_.size(), false);
  std::vector<Material*> out;
  for (std::size_t i = 0; i < materials_.size(); ++i) {
    // Null slots are left out, so positions can shift: slots {A, null, B} return two pointers,
    // with B at index 1.
    if (!materials_[i]) continue;
    if (!instanced_[i]) {
      materials_[i] = materials_[i]->instantiate();
      instanced_[i] = true;
    }
    out.push_back(materials_[i].get());
  }
  return out;
}

Bounds MeshRenderer::world_bounds() const {
  // Every camera culls every renderer every frame; most of them have not moved.
  const Transform& t = object().transform();
  const std::uint64_t stamp = t.world_stamp();
  // Without a mesh the key uses id 0 and revision 0, so adding or removing one also misses the
  // cache.
  const std::uint64_t mesh_id = mesh ? mesh->id() : 0;
  const std::uint32_t revision = mesh ? mesh->revision() : 0;
  if (stamp == bounds_stamp_ && mesh_id == bounds_mesh_ && revision == bounds_revision_) return world_bounds_;
  const glm::mat4 m = t.world_matrix();
  if (!mesh) {
    const glm::vec3 p(m[3]);
    world_bounds_ = {p, p};
  } else {
    world_bounds_ = mesh->bounds().transformed(m);
  }
  bounds_stamp_ = stamp;
  bounds_mesh_ = mesh_id;
  bounds_revision_ = revision;
  return world_bounds_;
}

}  // namespace ks
