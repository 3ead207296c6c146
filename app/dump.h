#pragma once
// Dumps of the object tree, for automation and for a headless run's look at the screen.
#include <string>

#include <nlohmann/json.hpp>

namespace ks {

class Engine;
class SceneObject;

/// The tree under `root` (itself included), or with null every loaded scene:
///   object: {"name", "path", "active_self", "active" (in hierarchy), "tag", "layer",
///            "components": [{"type", "enabled", ...what the component's describe() adds}],
///            "children": [objects]}
///   null:   {"scenes": [{"name", "index", "roots": [objects]}]}, the active scene first.
/// Objects waiting to be destroyed are left out.
[[nodiscard]] nlohmann::json dump_tree(Engine& engine, const SceneObject* root_or_null);

/// What a player sees of a panel dumped by dump_tree: its name, then one line for each text and for each
/// button (with its caption and whether it takes a click) among the panel's active objects, indented.
/// A button's caption is the first text under it; it is not listed again as a text.
[[nodiscard]] std::string describe_panel(const nlohmann::json& panel);

/// Pretty JSON that never throws on text that is not valid UTF-8 (such bytes print as U+FFFD).
[[nodiscard]] std::string pretty_json(const nlohmann::json& value);

}  // namespace ks
