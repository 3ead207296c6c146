/*
 * Writes a mesh's materials out as JSON, and gathers same-named slots across an object tree as
 * pointers, so a write through a result changes the model's own material.
 */
#include "src/menus/material_slots.h"

#include <nlohmann/json.hpp>

#include "engine/core/scene_object.h"

void MaterialSlots::describe(nlohmann::json& out) const {
  auto& list = out["materials"] = nlohmann::json::array();
  for (const MaterialSlot& m : materials) {
    list.push_back({{"name", m.name},
                    {"color", {m.color.r, m.color.g, m.color.b, m.color.a}},
                    {"texture", m.main_texture}});
  }
}

std::vector<MaterialSlot*> materials_named(const ks::SceneObject& root, std::string_view name) {
  std::vector<MaterialSlots*> renderers;
  // Switched-off parts included: a part shown later wears the same paint.
  root.get_components_in_children<MaterialSlots>(renderers, true);
  std::vector<MaterialSlot*> out;
  // The slots are walked by reference, because the address of a copy would dangle after its
  // iteration.
  for (MaterialSlots* r : renderers)
    for (MaterialSlot& m : r->materials)
      if (m.name == name) out.push_back(&m);
  return out;
}
