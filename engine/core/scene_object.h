#pragma once
// A node of the scene graph: name, tag, layer, active flag, parent and children, a transform, and the
// components it owns. Objects are created through the engine (Engine::create_object) or a scene builder and
// destroyed through Engine::destroy, which takes effect at the end of the frame.
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/assert.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/transform.h"

namespace ks {

class Engine;
class Scene;

class SceneObject final : public Object {
 public:
  SceneObject(Engine& engine, Scene& scene, std::string name);
  ~SceneObject() override;

  [[nodiscard]] const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  [[nodiscard]] const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  [[nodiscard]] int layer() const { return layer_; }
  void set_layer(int layer) { layer_ = layer; }

  [[nodiscard]] bool active_self() const { return active_self_; }
  [[nodiscard]] bool active_in_hierarchy() const { return active_in_hierarchy_; }
  /// Switches the object on or off; enable/disable hooks run at once on the affected subtree.
  void set_active(bool active);
  /// True from Engine::destroy until the end of the frame frees it.
  [[nodiscard]] bool destroy_pending() const { return destroy_pending_; }

  [[nodiscard]] SceneObject* parent() const { return parent_; }
  [[nodiscard]] std::size_t child_count() const { return children_.size(); }
  [[nodiscard]] SceneObject& child(std::size_t index) const { return *children_[index]; }
  /// Moves this object under `parent` (null: to the root of its scene). Keeps the local transform.
  void set_parent(SceneObject* parent);
  [[nodiscard]] std::size_t sibling_index() const;
  /// Moves this object after its siblings: UI draws children in order, so it is drawn (and takes the
  /// pointer) above them. Like set_parent, not from inside a walk over these siblings.
  void set_as_last_sibling();
  /// The descendant at a relative path "a/b/c" (inactive ones included), or null.
  [[nodiscard]] SceneObject* find_child(std::string_view path) const;
  /// Names from the scene root joined by "/".
  [[nodiscard]] std::string path() const;
  [[nodiscard]] SceneObject& root();

  [[nodiscard]] Transform& transform() { return transform_; }
  [[nodiscard]] const Transform& transform() const { return transform_; }

  [[nodiscard]] Engine& engine() const { return engine_; }
  [[nodiscard]] Scene& scene() const { return *scene_; }

  /// Keeps this object's whole hierarchy (its root) alive across scene loads.
  void survive_loads();

  /// Adds a component built from `args`. On an object that is live and active its awake/enable hooks run
  /// before this returns; inside a scene build they run when the build is activated.
  template <class T, class... Args>
  T& add_component(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    attach(std::move(owned));
    return ref;
  }

  template <class T>
  [[nodiscard]] T* get_component() const {
    for (const auto& c : components_)
      if (T* t = live_as<T>(*c)) return t;
    return nullptr;
  }
  /// The components of type T on this object, walked in place (no list is built, so it is free in a
  /// frame). Use it in a range-for and do not keep it past the statement: components added during the walk
  /// are not visited, as with a list taken at the call.
  template <class T>
  class Components {
   public:
    class iterator {
     public:
      T* operator*() const { return at_; }
      iterator& operator++() {
        ++i_;
        seek();
        return *this;
      }
      bool operator==(std::default_sentinel_t) const { return at_ == nullptr; }

     private:
      friend class Components;
      iterator(const SceneObject& o, std::size_t end) : o_(&o), end_(end) { seek(); }
      void seek() {
        at_ = nullptr;
        // Components only leave the list at the end of a frame, but never read past its end regardless.
        for (const std::size_t n = std::min(end_, o_->components_.size()); i_ < n; ++i_)
          if ((at_ = live_as<T>(*o_->components_[i_]))) return;
      }
      const SceneObject* o_;
      std::size_t i_ = 0;
      std::size_t end_;
      T* at_ = nullptr;
    };
    [[nodiscard]] iterator begin() const { return iterator(*o_, end_); }
    [[nodiscard]] std::default_sentinel_t end() const { return {}; }
    [[nodiscard]] bool empty() const { return begin() == end(); }

   private:
    friend class SceneObject;
    explicit Components(const SceneObject& o) : o_(&o), end_(o.components_.size()) {}
    const SceneObject* o_;
    std::size_t end_;
  };
  template <class T>
  [[nodiscard]] Components<T> get_components() const {
    return Components<T>(*this);
  }
  /// Searches this object, then its descendants depth first.
  template <class T>
  [[nodiscard]] T* get_component_in_children(bool include_inactive = false) const {
    if (!include_inactive && !active_in_hierarchy_) return nullptr;
    if (T* t = get_component<T>()) return t;
    for (const auto& c : children_)
      if (T* t = c->get_component_in_children<T>(include_inactive)) return t;
    return nullptr;
  }
  template <class T>
  void get_components_in_children(std::vector<T*>& out, bool include_inactive = false) const {
    if (!include_inactive && !active_in_hierarchy_) return;
    for (T* t : get_components<T>()) out.push_back(t);
    for (const auto& c : children_) c->get_components_in_children<T>(out, include_inactive);
  }
  template <class T>
  [[nodiscard]] T* get_component_in_parent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (T* t = o->get_component<T>()) return t;
    return nullptr;
  }
  [[nodiscard]] std::size_t component_count() const { return components_.size(); }
  [[nodiscard]] Component& component(std::size_t index) const { return *components_[index]; }

 private:
  friend class Engine;
  friend class Scene;
  template <class T>
  static T* live_as(Component& c) {
    // A final type is only ever itself: its name rules out nearly every other component before the cast,
    // which is what a find among an object's components mostly does (and the UI does for every widget).
    if constexpr (std::is_final_v<T> && requires { T::kTypeName; })
      if (c.type_name() != T::kTypeName) return nullptr;
    auto* t = dynamic_cast<T*>(&c);
    return t && !c.destroyed_ ? t : nullptr;
  }
  void attach(std::unique_ptr<Component> component);
  std::unique_ptr<SceneObject> detach_child(SceneObject& child);

  Engine& engine_;
  Scene* scene_;
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::string name_;
  std::string tag_ = "Untagged";
  Transform transform_{*this};
  int layer_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;
  bool destroy_pending_ = false;
};

/// A new child of `parent` named `name`, in `parent`'s scene, as the last of its children: what every
/// scene builder writes as child(parent, "Name"). Found by argument lookup from the game's code too.
SceneObject& child(SceneObject& parent, std::string name);

}  // namespace ks
