/*
 * Keeps the object tree consistent as nodes move, change activity or gain components. An object is
 * owned by one list, its parent's children_ or its scene's roots_, and a move carries the owning
 * pointer between lists while updating parent_ and, across scenes, scene_ for the whole subtree.
 * The engine is told after the links are in place, since activity in the hierarchy depends on
 * them.
 */
#include "engine/core/scene_object.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace ks {

SceneObject::SceneObject(Engine& engine, Scene& scene, std::string name)
    : engine_(engine), scene_(&scene), name_(std::move(name)) {}

SceneObject::~SceneObject() {
  // Components first: their destructors may still look at the object's children.
  components_.clear();
  children_.clear();
}

void SceneObject::set_active(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  engine_.on_active_changed(*this);
}

void SceneObject::set_parent(SceneObject* parent) {
  if (parent == parent_ || parent == this) return;
  // Walks up from the new parent: in A/B/C, moving A under C visits C, B, then A and asserts.
  for (SceneObject* p = parent; p; p = p->parent_) KS_ASSERT(p != this, "set_parent would make a cycle");
  std::unique_ptr<SceneObject> self;
  if (parent_) {
    self = parent_->detach_child(*this);
  } else {
    auto& roots = scene_->roots_;
    auto it = std::find_if(roots.begin(), roots.end(), [&](const auto& r) { return r.get() == this; });
    KS_ASSERT(it != roots.end(), "root object missing from its scene");
    self = std::move(*it);
    roots.erase(it);
  }
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(std::move(self));
    // Descendants store their own scene pointer, so each must be updated along with this object.
    if (parent->scene_ != scene_) {
      Scene* target = parent->scene_;
      std::function<void(SceneObject&)> rehome = [&](SceneObject& o) {
        o.scene_ = target;
        for (auto& c : o.children_) rehome(*c);
      };
      rehome(*this);
    }
  } else {
    scene_->roots_.push_back(std::move(self));
  }
  engine_.on_active_changed(*this);
}

// The caller receives ownership; dropping the result destroys the child and its subtree. scene_ is
// left for the caller to update.
std::unique_ptr<SceneObject> SceneObject::detach_child(SceneObject& child) {
  auto it =
      std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
  KS_ASSERT(it != children_.end(), "not a child of this object");
  auto owned = std::move(*it);
  children_.erase(it);
  owned->parent_ = nullptr;
  return owned;
}

std::size_t SceneObject::sibling_index() const {
  const auto& list = parent_ ? parent_->children_ : scene_->roots_;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return i;
  return 0;
}

void SceneObject::set_as_last_sibling() {
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& o) { return o.get() == this; });
  KS_ASSERT(it != list.end(), "object missing from its siblings");
  // Shifts later siblings down one place and keeps their order: moving A in [A, B, C] gives [B, C,
  // A].
  std::rotate(it, it + 1, list.end());
}

// An empty path returns this object. For "a/b" the first pass matches "a" and leaves "b". The
// first live match is taken without backtracking, so if two children are named "a" and only the
// second holds "b", the result is null.
SceneObject* SceneObject::find_child(std::string_view path) const {
  const SceneObject* at = this;
  while (!path.empty() && at) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (const auto& c : at->children_)
      if (c->name_ == part && !c->destroy_pending_) {
        next = c.get();
        break;
      }
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(at);
}

std::string SceneObject::path() const {
  std::string p = name_;
  for (const SceneObject* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
  return p;
}

SceneObject& SceneObject::root() {
  SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return *o;
}

void SceneObject::survive_loads() {
  SceneObject& r = root();
  Scene& survivors = engine_.scenes().survivors();
  if (r.scene_ == &survivors) return;
  auto& roots = r.scene_->roots_;
  auto it = std::find_if(roots.begin(), roots.end(), [&](const auto& x) { return x.get() == &r; });
  if (it == roots.end()) return;
  auto owned = std::move(*it);
  roots.erase(it);
  std::function<void(SceneObject&)> rehome = [&](SceneObject& o) {
    o.scene_ = &survivors;
    for (auto& c : o.children_) rehome(*c);
  };
  rehome(*owned);
  survivors.roots_.push_back(std::move(owned));
  // r still refers to the same object, as only its owning pointer moved.
  engine_.on_active_changed(r);
}

void SceneObject::attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.object_ = this;
  components_.push_back(std::move(component));
  // Comes last because awake and enable hooks may run inside this call and need object_ and the
  // component list set.
  engine_.on_component_attached(c);
}

SceneObject& child(SceneObject& parent, std::string name) {
  return parent.scene().create_object(std::move(name), &parent);
}

}  // namespace ks
