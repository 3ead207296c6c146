#pragma once
// Draws a mesh with a list of materials (material i draws submesh i; materials past the last submesh draw
// it again, as extra passes). Drawn by every camera whose culling mask holds its object's layer. Before a
// camera draws it, every live component of its object gets its will_render hook with that camera.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace ks {

class MeshRenderer final : public Component {
 public:
  KS_COMPONENT(MeshRenderer)

  MeshRenderer() = default;
  MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat) : mesh(std::move(m)) {
    if (mat) materials_.push_back(std::move(mat));
  }

  std::shared_ptr<Mesh> mesh;
  /// A lighter stand-in for `mesh` with as many submeshes, drawn by cameras that ask for one
  /// (Camera::coarse_meshes: reflections, which show the object at a fraction of the screen's pixels) and
  /// wherever the object is small in the view (QualityLevel::coarse_below). Culling and sorting still go
  /// by `mesh`. Null, or another number of submeshes: `mesh` everywhere.
  std::shared_ptr<Mesh> coarse_mesh;

  /// The materials as shared with other renderers; changing one changes them all.
  [[nodiscard]] const std::vector<std::shared_ptr<Material>>& shared_materials() const { return materials_; }
  void set_shared_materials(std::vector<std::shared_ptr<Material>> materials);
  /// The first shared material, or null.
  [[nodiscard]] Material* shared_material() const {
    return materials_.empty() ? nullptr : materials_[0].get();
  }
  /// Replaces the first material (adds it to an empty list; null empties the list).
  void set_shared_material(std::shared_ptr<Material> material);

  /// This renderer's own copy of its first material, made on the first call ("Body (Instance)"); later
  /// calls return the same copy. Null when it has no material.
  Material* material();
  /// Own copies of every material, made as material() makes the first.
  std::vector<Material*> materials();

  /// The mesh's bounds in world space (empty at the object's position without a mesh).
  [[nodiscard]] Bounds world_bounds() const;
  /// Whether any camera drew it in the last rendered frame.
  [[nodiscard]] bool is_visible() const { return visible_frame_ != 0 && visible_frame_ == frames_rendered_; }

  /// Live renderers, in the order they came alive.
  [[nodiscard]] static const std::vector<MeshRenderer*>& all();

 protected:
  void on_enable() override;
  void on_disable() override;

 private:
  friend class Renderer;
  std::vector<std::shared_ptr<Material>> materials_;
  std::vector<bool> instanced_;
  std::uint64_t visible_frame_ = 0;
  // world_bounds() as last worked out, and what it was worked out from.
  mutable Bounds world_bounds_;
  mutable std::uint64_t bounds_stamp_ = 0, bounds_mesh_ = 0;
  mutable std::uint32_t bounds_revision_ = 0;
  static inline std::uint64_t frames_rendered_ = 0;  // the renderer's frame number
};

}  // namespace ks
