/*
 * Writes a level card's parts into JSON as object paths. An unset star still takes its place in
 * the list as null, so indexes match the card's stars.
 */
#include "src/menus/level_editor.h"

#include <nlohmann/json.hpp>

#include "engine/core/scene_object.h"

namespace {
nlohmann::json path_of(const ks::Ref<ks::SceneObject>& o) { return o ? nlohmann::json(o->path()) : nullptr; }
}  // namespace

void LevelEditor::describe(nlohmann::json& out) const {
  out["levelNumber"] = path_of(levelNumber);
  out["levelLock"] = path_of(levelLock);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& star : stars) list.push_back(path_of(star));
  out["stars"] = std::move(list);
}
