/*
 * Gives materials a texture by name and finds a model's materials by theirs. The table pairs names
 * with texture objects: lookups by name search from the newest entry, lookups by texture from the
 * oldest. A MaterialSlot holds a shared material plus two proxies with raw pointers to it, so
 * assigning to color or main_texture writes straight to the material. materials_named walks an
 * object tree and hands back such slots.
 */
#include "src/shared/material_slots.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/assert.h"
#include "engine/core/scene_object.h"
#include "engine/core/statics.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"

namespace {

struct NamedTexture {
  std::string name;
  std::shared_ptr<ks::Texture> texture;
};

// Newest last: a name's current texture is its last entry. Entries are never dropped within a run, so a
// material still wearing a replaced texture reads back the same name.
std::vector<NamedTexture>& table() {
  static std::vector<NamedTexture> entries;
  return entries;
}

KS_STATIC_RESET({ table().clear(); });

// The result points into the table's vector, so it holds only until the next push_back; callers
// finish with it before adding an entry.
const NamedTexture* current(std::string_view name) {
  const auto& t = table();
  for (auto it = t.rbegin(); it != t.rend(); ++it)
    if (it->name == name) return &*it;
  return nullptr;
}

}  // namespace

void add_named_texture(std::string name, std::shared_ptr<ks::Texture> texture) {
  if (!texture) return;
  // Registering the current texture again adds nothing. Registering A, B, then A under one name
  // gives three entries, and the last makes A current again.
  if (const NamedTexture* now = current(name); now && now->texture == texture) return;
  table().push_back({std::move(name), std::move(texture)});
}

std::shared_ptr<ks::Texture> named_texture(std::string_view name) {
  if (const NamedTexture* now = current(name)) return now->texture;
  auto plain = std::make_shared<ks::Texture>(ks::Bitmap(1, 1, {255, 255, 255, 255}));
  // Stored so that the next call for this name returns the same object and texture_name can read
  // the name back.
  table().push_back({std::string(name), plain});
  return plain;
}

bool has_named_texture(std::string_view name) { return current(name) != nullptr; }

std::string texture_name(const ks::Texture* texture) {
  if (!texture) return {};
  // Oldest first: a texture added under two names reads back as the first one.
  for (const NamedTexture& e : table())
    if (e.texture.get() == texture) return e.name;
  return {};
}

// ----------------------------------------------------------------------------------------- MaterialSlot

MaterialSlot::MaterialSlot(std::string name, glm::vec4 colour, std::string_view texture)
    : MaterialSlot(std::make_shared<ks::Material>(std::move(name))) {
  color = colour;
  main_texture = texture;
}

// color and main_texture are declared before material_, so they take the raw pointer before the
// move empties the parameter. Declaring material_ above them would leave both null.
MaterialSlot::MaterialSlot(std::shared_ptr<ks::Material> material)
    : color(material.get()), main_texture(material.get()), material_(std::move(material)) {
  KS_ASSERT(material_ != nullptr, "a material slot needs a material");
}

MaterialSlot::MaterialSlot(const MaterialSlot& other) : MaterialSlot(other.material_) {}

MaterialSlot& MaterialSlot::operator=(const MaterialSlot& other) {
  // Rebinds the handle; the proxies' own assignments would copy the values instead.
  material_ = other.material_;
  color.m_ = material_.get();
  main_texture.m_ = material_.get();
  return *this;
}

const std::string& MaterialSlot::name() const { return material_->name; }

MaterialSlot::Colour& MaterialSlot::Colour::operator=(const glm::vec4& c) {
  m_->color = c;
  return *this;
}

glm::vec4 MaterialSlot::Colour::get() const { return m_->color; }

MaterialSlot::TextureName& MaterialSlot::TextureName::operator=(std::string_view name) {
  // An empty name must not reach named_texture, which would register a white texture under it.
  m_->main_texture = name.empty() ? nullptr : named_texture(name);
  return *this;
}

std::string MaterialSlot::TextureName::get() const { return texture_name(m_->main_texture.get()); }

// ---------------------------------------------------------------------------------------- MaterialSlots

void MaterialSlots::describe(nlohmann::json& out) const {
  auto& list = out["materials"] = nlohmann::json::array();
  for (const MaterialSlot& m : materials) {
    const glm::vec4 c = m.color;
    list.push_back({{"name", m.name()}, {"color", {c.r, c.g, c.b, c.a}}, {"texture", m.main_texture.get()}});
  }
}

MaterialList materials_named(const ks::SceneObject& root, std::string_view name) {
  MaterialList out;
  const auto take = [&](const std::shared_ptr<ks::Material>& m) {
    if (!m || m->name != name) return;
    // A material shared by several renderers is one paint job, not several.
    const bool seen = std::any_of(out.slots_.begin(), out.slots_.end(),
                                  [&](const MaterialSlot& s) { return s.shared_material() == m; });
    // Two different materials with the same name both stay, since the test above compares the
    // objects.
    if (!seen) out.slots_.emplace_back(m);
  };
  // Switched-off parts included: a part shown later wears the same paint. Hierarchy order, depth first.
  const auto visit = [&](const auto& self, const ks::SceneObject& o) -> void {
    // On one object, the renderers' materials come before those of its MaterialSlots, and both
    // before the children's.
    for (const ks::MeshRenderer* r : o.get_components<ks::MeshRenderer>())
      for (const std::shared_ptr<ks::Material>& m : r->shared_materials()) take(m);
    for (const MaterialSlots* s : o.get_components<MaterialSlots>())
      for (const MaterialSlot& m : s->materials) take(m.shared_material());
    for (std::size_t i = 0; i < o.child_count(); ++i) self(self, o.child(i));
  };
  visit(visit, root);
  return out;
}
