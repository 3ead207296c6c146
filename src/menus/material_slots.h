#pragma once
// The garage's view of a model's look until the renderer is in the build: the materials of one mesh,
// each found by name ("Body (Instance)", "DriverBody (Instance)", "Helmet (Instance)") with a colour and
// a main texture. It has the shape of the mesh renderer's material list, so the paint and outfit screens
// move over to the renderer by swapping this component for it.
#include <glm/vec4.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace ks {
class SceneObject;
}

/// One material of a model: its name, colour and main texture (by the texture's asset name; the same name
/// is the same texture).
struct MaterialSlot {
  std::string name;
  glm::vec4 color{1.0f};
  std::string main_texture;
};

class MaterialSlots : public ks::Component {
 public:
  KS_COMPONENT(MaterialSlots)

  MaterialSlots() = default;
  explicit MaterialSlots(std::vector<MaterialSlot> list) : materials(std::move(list)) {}

  std::vector<MaterialSlot> materials;

  void describe(nlohmann::json& out) const override;
};

/// Every material called `name` on `root` and its descendants (switched-off ones too), in hierarchy order.
/// The pointers are for the caller's immediate use only (this frame, no object created or destroyed
/// meanwhile).
[[nodiscard]] std::vector<MaterialSlot*> materials_named(const ks::SceneObject& root, std::string_view name);
