#pragma once
// How the paint and outfit code reaches a model's look: the materials of the model's mesh renderers,
// found by name ("Body (Instance)", "DriverBody (Instance)", "Helmet (Instance)"). Each is seen through a
// MaterialSlot, which reads and writes the real ks::Material: its colour, and its main texture by the name
// the texture is known by in the named-texture table below (the rider's outfits, "RiderBody3"). A write
// shows on every renderer that draws the material, at the next frame.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/component.h"

namespace ks {
class Material;
class SceneObject;
class Texture;
}  // namespace ks

/// A handle on one material: copies of a slot are the same material.
class MaterialSlot {
 public:
  /// A material of its own, drawn by no renderer until one is given it (see MaterialSlots).
  MaterialSlot(std::string name, glm::vec4 color = glm::vec4(1.0f), std::string_view main_texture = {});
  /// The material a renderer draws with. Null is a programmer's mistake.
  explicit MaterialSlot(std::shared_ptr<ks::Material> material);
  MaterialSlot(const MaterialSlot& other);
  MaterialSlot& operator=(const MaterialSlot& other);

  /// The material's colour, read and written like a glm::vec4.
  class Colour {
   public:
    Colour& operator=(const glm::vec4& c);
    Colour& operator=(const Colour& other) { return *this = other.get(); }
    [[nodiscard]] glm::vec4 get() const;
    operator glm::vec4() const { return get(); }  // NOLINT: reads like the colour it stands for
    friend bool operator==(const Colour& a, const glm::vec4& b) { return a.get() == b; }

   private:
    friend class MaterialSlot;
    explicit Colour(ks::Material* m) : m_(m) {}
    ks::Material* m_;
  };

  /// The material's main texture, by its name in the named-texture table: assigning a name puts that
  /// texture on (an empty name takes it off); reading gives the name of the texture worn, empty for none
  /// or for a texture the table does not know.
  class TextureName {
   public:
    TextureName& operator=(std::string_view name);
    TextureName& operator=(const TextureName& other) { return *this = std::string_view(other.get()); }
    [[nodiscard]] std::string get() const;
    operator std::string() const { return get(); }  // NOLINT: reads like the name it stands for
    friend bool operator==(const TextureName& a, std::string_view b) { return a.get() == b; }

   private:
    friend class MaterialSlot;
    explicit TextureName(ks::Material* m) : m_(m) {}
    ks::Material* m_;
  };

  Colour color;
  TextureName main_texture;

  [[nodiscard]] const std::string& name() const;
  [[nodiscard]] ks::Material& material() const { return *material_; }
  [[nodiscard]] const std::shared_ptr<ks::Material>& shared_material() const { return material_; }

 private:
  std::shared_ptr<ks::Material> material_;
};

/// Named materials on an object that has no mesh to draw them yet (a bike whose model is not attached):
/// materials_named finds them as it finds a renderer's.
class MaterialSlots : public ks::Component {
 public:
  KS_COMPONENT(MaterialSlots)

  MaterialSlots() = default;
  explicit MaterialSlots(std::vector<MaterialSlot> list) : materials(std::move(list)) {}

  std::vector<MaterialSlot> materials;

  void describe(nlohmann::json& out) const override;
};

/// What materials_named finds, walked as MaterialSlot pointers. The slots live as long as the list; the
/// materials as long as their renderers.
class MaterialList {
 public:
  class iterator {
   public:
    using value_type = MaterialSlot*;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    MaterialSlot* operator*() const { return &*it_; }
    iterator& operator++() {
      ++it_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++it_;
      return old;
    }
    friend bool operator==(const iterator&, const iterator&) = default;

   private:
    friend class MaterialList;
    explicit iterator(std::vector<MaterialSlot>::iterator it) : it_(it) {}
    std::vector<MaterialSlot>::iterator it_;
  };

  [[nodiscard]] iterator begin() { return iterator(slots_.begin()); }
  [[nodiscard]] iterator end() { return iterator(slots_.end()); }
  [[nodiscard]] std::size_t size() const { return slots_.size(); }
  [[nodiscard]] bool empty() const { return slots_.empty(); }
  [[nodiscard]] MaterialSlot* operator[](std::size_t i) { return &slots_[i]; }

 private:
  friend MaterialList materials_named(const ks::SceneObject& root, std::string_view name);
  std::vector<MaterialSlot> slots_;
};

/// Every material called `name` of the mesh renderers (and MaterialSlots) on `root` and its descendants,
/// switched-off ones included, in hierarchy order, each once even when several renderers share it.
[[nodiscard]] MaterialList materials_named(const ks::SceneObject& root, std::string_view name);

// --- the named-texture table ---
// The textures materials wear by name. A name stands for one texture object at a time; a texture keeps the
// name it was registered under for the whole run. Cleared when a new game process starts.

/// Puts `texture` under `name` (a later texture for the same name replaces it for named_texture; the
/// earlier one keeps its name). A null texture is ignored.
void add_named_texture(std::string name, std::shared_ptr<ks::Texture> texture);
/// The texture registered under `name`. A name never registered gets a plain white texture of its own on
/// first use, so two unknown names still read as two different textures.
[[nodiscard]] std::shared_ptr<ks::Texture> named_texture(std::string_view name);
/// Whether a texture is registered under `name` (a plain one made by named_texture counts).
[[nodiscard]] bool has_named_texture(std::string_view name);
/// The name `texture` was registered under; empty for null or an unknown texture.
[[nodiscard]] std::string texture_name(const ks::Texture* texture);
