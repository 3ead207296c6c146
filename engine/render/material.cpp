/*
 * Stores a material's named properties in vectors of name and value pairs, searched from front to
 * back. Setters overwrite the entry a name already has or append a new one, so a name occurs once
 * per list. "_Color" and "_MainTex" are routed to the public members by setters and getters alike,
 * so both ways of reaching them agree.
 */
#include "engine/render/material.h"

#include <algorithm>

#include "engine/render/texture.h"

namespace ks {

namespace {
// V deduces to a const list in the getters, so one template serves reading and writing. A miss
// gives end(), which callers test before dereferencing.
template <class V>
auto find(V& list, std::string_view name) {
  return std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == name; });
}
template <class V, class T>
void put(V& list, std::string_view name, T value) {
  if (auto it = find(list, name); it != list.end())
    it->second = std::move(value);
  else
    list.emplace_back(std::string(name), std::move(value));
}
}  // namespace

Material::Material(std::string material_name, ShaderKind kind)
    : name(std::move(material_name)), shader(kind) {}

void Material::set_float(std::string_view key, float value) { put(floats_, key, value); }

float Material::get_float(std::string_view key, float fallback) const {
  auto it = find(floats_, key);
  return it == floats_.end() ? fallback : it->second;
}

// Tells an unset name from one stored with the fallback's value, which get_float can't.
bool Material::has_float(std::string_view key) const { return find(floats_, key) != floats_.end(); }

void Material::set_color(std::string_view key, glm::vec4 value) {
  if (key == "_Color")
    color = value;
  else
    put(colors_, key, value);
}

glm::vec4 Material::get_color(std::string_view key, glm::vec4 fallback) const {
  if (key == "_Color") return color;
  auto it = find(colors_, key);
  return it == colors_.end() ? fallback : it->second;
}

void Material::set_texture(std::string_view key, std::shared_ptr<Texture> texture) {
  if (key == "_MainTex") {
    main_texture = std::move(texture);
    return;
  }
  // Removing the entry means the list holds no null textures.
  if (!texture) {
    std::erase_if(textures_, [&](const auto& p) { return p.first == key; });
    return;
  }
  put(textures_, key, std::move(texture));
}

std::shared_ptr<Texture> Material::get_texture(std::string_view key) const {
  if (key == "_MainTex") return main_texture;
  auto it = find(textures_, key);
  return it == textures_.end() ? nullptr : it->second;
}

Texture* Material::texture_ptr(std::string_view key) const {
  if (key == "_MainTex") return main_texture.get();
  auto it = find(textures_, key);
  return it == textures_.end() ? nullptr : it->second.get();
}

std::shared_ptr<Material> Material::instantiate() const {
  // The lists are copied, but the textures in them stay shared with the source.
  auto copy = std::make_shared<Material>(*this);
  copy->name = name + " (Instance)";
  return copy;
}

std::shared_ptr<Material> Material::default_sky() {
  auto sky = std::make_shared<Material>("Sky", ShaderKind::Sky);
  sky->set_color("_SkyTint", {0.24f, 0.47f, 0.85f, 1.0f});
  sky->set_color("_HorizonColor", {0.78f, 0.87f, 0.96f, 1.0f});
  sky->set_color("_GroundColor", {0.36f, 0.33f, 0.3f, 1.0f});
  sky->set_float("_Exposure", 1.0f);
  sky->set_float("_Rotation", 0.0f);
  sky->set_float("_CloudCover", 0.5f);
  return sky;
}

}  // namespace ks
