/*
 * Turns live scene objects into JSON and turns such JSON into a short readable list of a panel's
 * texts and buttons. dump_tree walks the engine's objects, while describe_panel works only on the
 * JSON it is given, so it depends on the key names that dump_object writes. Renaming a key on one
 * side without the other would make entries vanish from the description without an error, because
 * lookups fall back to defaults.
 */
#include "app/dump.h"

#include <fmt/format.h>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"

namespace ks {

namespace {

// Recurses through the children and leaves out those waiting to be destroyed. The object passed in
// is not tested, so the caller decides about the root.
nlohmann::json dump_object(const SceneObject& o) {
  nlohmann::json j = nlohmann::json::object();
  j["name"] = o.name();
  j["path"] = o.path();
  j["active_self"] = o.active_self();
  j["active"] = o.active_in_hierarchy();
  j["tag"] = o.tag();
  j["layer"] = o.layer();
  nlohmann::json components = nlohmann::json::array();
  for (std::size_t i = 0; i < o.component_count(); ++i) {
    const Component& c = o.component(i);
    nlohmann::json cj = nlohmann::json::object();
    c.describe(cj);
    if (!cj.is_object()) cj = nlohmann::json{{"value", cj}};  // a describe() that assigned a plain value
    // Set last, so a describe() field of the same name cannot hide what the component is.
    cj["type"] = std::string(c.type_name());
    cj["enabled"] = c.enabled();
    components.push_back(std::move(cj));
  }
  j["components"] = std::move(components);
  nlohmann::json children = nlohmann::json::array();
  for (std::size_t i = 0; i < o.child_count(); ++i) {
    const SceneObject& child = o.child(i);
    if (!child.destroy_pending()) children.push_back(dump_object(child));
  }
  j["children"] = std::move(children);
  return j;
}

nlohmann::json dump_scene(const Scene& s) {
  nlohmann::json roots = nlohmann::json::array();
  for (std::size_t i = 0; i < s.root_count(); ++i)
    if (!s.root(i).destroy_pending()) roots.push_back(dump_object(s.root(i)));
  // The JSON library makes an object, not an array, from a braced list in which each element is a
  // pair starting with a string.
  return {{"name", s.name()}, {"index", s.build_index()}, {"roots", std::move(roots)}};
}

// Returns the first match as a pointer into `object`, valid only while that JSON lives unchanged.
const nlohmann::json* find_component(const nlohmann::json& object, std::string_view type) {
  const auto it = object.find("components");
  if (it == object.end() || !it->is_array()) return nullptr;
  for (const auto& c : *it)
    if (c.is_object() && c.value("type", std::string()) == type) return &c;
  return nullptr;
}

bool is_active(const nlohmann::json& object) { return object.value("active", false); }

const nlohmann::json& children_of(const nlohmann::json& object) {
  // A shared empty array gives the reference something lasting to point to when there are no
  // children.
  static const nlohmann::json kNone = nlohmann::json::array();
  const auto it = object.find("children");
  return it != object.end() && it->is_array() ? *it : kNone;
}

// The first active text at or under `object`, for a button's caption.
const nlohmann::json* first_text(const nlohmann::json& object) {
  // An inactive object hides its whole subtree, so a caption under it is not found.
  if (!is_active(object)) return nullptr;
  if (const nlohmann::json* t = find_component(object, "Text")) return t;
  for (const auto& child : children_of(object))
    if (const nlohmann::json* t = first_text(child)) return t;
  return nullptr;
}

std::string quoted(const nlohmann::json* text) {
  const std::string s = text ? text->value("text", std::string()) : std::string();
  return pretty_json(s);  // JSON quoting shows empty texts and line breaks plainly
}

// Captions are compared by address, not by wording. For a button with a child Text "Go", the
// button line shows "Go" and the child is then skipped, while a second text under the same button
// still gets its own line.
void describe_into(const nlohmann::json& object, const nlohmann::json* caption_taken, std::string& out) {
  if (!is_active(object)) return;
  const std::string name = object.value("name", std::string());
  if (const nlohmann::json* b = find_component(object, "Button")) {
    const nlohmann::json* caption = first_text(object);
    // "clickable" wins when the component reports it; "interactable" is only the fallback.
    const bool takes_click =
        b->contains("clickable") ? b->value("clickable", false) : b->value("interactable", false);
    out += fmt::format("  button {}: {} ({})\n", name, quoted(caption),
                       takes_click ? "interactable" : "not interactable");
    caption_taken = caption;
  } else if (const nlohmann::json* t = find_component(object, "Text"); t && t != caption_taken) {
    out += fmt::format("  text {}: {}\n", name, quoted(t));
  }
  for (const auto& child : children_of(object)) describe_into(child, caption_taken, out);
}

}  // namespace

// Without a root, the result covers all loaded scenes under one "scenes" key; with one, it is that
// object alone.
nlohmann::json dump_tree(Engine& engine, const SceneObject* root_or_null) {
  if (root_or_null) return dump_object(*root_or_null);
  nlohmann::json scenes = nlohmann::json::array();
  for (const Scene* s : engine.scenes().loaded())
    if (s) scenes.push_back(dump_scene(*s));
  return {{"scenes", std::move(scenes)}};
}

// An inactive panel gives just its name line.
std::string describe_panel(const nlohmann::json& panel) {
  std::string out = panel.value("name", std::string()) + "\n";
  // The panel's own text or button, if it has one, is listed like any other.
  describe_into(panel, nullptr, out);
  return out;
}

// Indents by two and leaves non-ASCII characters as they are. Invalid UTF-8 is replaced, where the
// library's default would throw.
std::string pretty_json(const nlohmann::json& value) {
  return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace ks
