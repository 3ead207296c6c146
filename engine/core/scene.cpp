/*
 * Builds scenes from registered builders and swaps each finished one in for the active scene. load
 * and load_async only append to a queue; process_loads later works from its front, running a plain
 * load to completion in one call and an asynchronous one a slice per call, then passes the result
 * to activate. A scene under construction belongs to its queue entry until that swap. The
 * survivors scene stays across loads and is freed by clear or with the manager.
 */
#include "engine/core/scene.h"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

namespace ks {

Scene::Scene(Engine& engine, std::string name, int build_index)
    : engine_(engine), name_(std::move(name)), build_index_(build_index) {}

Scene::~Scene() { roots_.clear(); }

SceneObject& Scene::create_object(std::string name, SceneObject* parent) {
  KS_ASSERT(!parent || &parent->scene() == this, "parent belongs to another scene");
  auto owned = std::make_unique<SceneObject>(engine_, *this, std::move(name));
  SceneObject& o = *owned;
  if (parent) {
    o.parent_ = parent;
    parent->children_.push_back(std::move(owned));
  } else {
    roots_.push_back(std::move(owned));
  }
  engine_.on_active_changed(o);
  return o;
}

SceneObject* Scene::find_root(std::string_view name) const {
  for (const auto& r : roots_)
    if (r->name() == name && !r->destroy_pending()) return r.get();
  return nullptr;
}

// Returning instead of rethrowing takes the coroutine to its final suspend, so done() turns true
// and the load still activates the partly built scene.
void SceneBuild::promise_type::unhandled_exception() {
  // A builder that throws leaves what it built so far; the engine logs the failure.
  std::fprintf(stderr, "[exception] scene builder failed\n");
}

SceneManager::SceneManager(Engine& engine)
    : engine_(engine),
      active_(std::make_unique<Scene>(engine, "Empty", -1)),
      survivors_(std::make_unique<Scene>(engine, "DontDestroyOnLoad", -1)) {
  active_->live_ = true;
  survivors_->live_ = true;
}

SceneManager::~SceneManager() = default;

void SceneManager::register_scene(int build_index, std::string name, SceneBuilder builder) {
  KS_ASSERT(!find(build_index), "build index registered twice");
  // Queued loads keep pointers into registry_, and this insert and sort move its entries, so
  // register scenes before queueing any load.
  registry_.push_back({build_index, std::move(name), std::move(builder)});
  std::sort(registry_.begin(), registry_.end(),
            [](const Entry& a, const Entry& b) { return a.build_index < b.build_index; });
}

const SceneManager::Entry* SceneManager::find(int build_index) const {
  for (const auto& e : registry_)
    if (e.build_index == build_index) return &e;
  return nullptr;
}
const SceneManager::Entry* SceneManager::find(std::string_view name) const {
  for (const auto& e : registry_)
    if (e.name == name) return &e;
  return nullptr;
}
bool SceneManager::has_scene(int build_index) const { return find(build_index) != nullptr; }
bool SceneManager::has_scene(std::string_view name) const { return find(name) != nullptr; }

std::shared_ptr<AsyncLoad> SceneManager::queue(const Entry* entry, bool async) {
  Pending p{entry, nullptr, {}, async ? std::make_shared<AsyncLoad>() : nullptr};
  auto op = p.op;
  pending_.push_back(std::move(p));
  return op;
}

void SceneManager::load(int build_index) {
  if (const Entry* e = find(build_index))
    queue(e, false);
  else
    engine_.log().error("Scene with build index " + std::to_string(build_index) + " is not in the build");
}
void SceneManager::load(std::string_view name) {
  if (const Entry* e = find(name))
    queue(e, false);
  else
    engine_.log().error("Scene '" + std::string(name) + "' is not in the build");
}
std::shared_ptr<AsyncLoad> SceneManager::load_async(int build_index) {
  if (const Entry* e = find(build_index)) return queue(e, true);
  engine_.log().error("Scene with build index " + std::to_string(build_index) + " is not in the build");
  return nullptr;
}
std::shared_ptr<AsyncLoad> SceneManager::load_async(std::string_view name) {
  if (const Entry* e = find(name)) return queue(e, true);
  engine_.log().error("Scene '" + std::string(name) + "' is not in the build");
  return nullptr;
}

SceneManager::Loaded SceneManager::loaded() const {
  Loaded out;
  if (active_) out.scenes[out.count++] = active_.get();
  if (survivors_) out.scenes[out.count++] = survivors_.get();
  return out;
}

void SceneManager::load_now(int build_index) {
  const Entry* e = find(build_index);
  KS_ASSERT(e != nullptr, "load_now of a scene that is not registered");
  Pending p{e, nullptr, {}, nullptr};
  p.scene = std::make_unique<Scene>(engine_, e->name, e->build_index);
  engine_.push_build_target(p.scene.get());
  p.build = e->builder(*p.scene);
  while (p.build.resume()) {
  }
  engine_.pop_build_target();
  activate(p);
}

// survivors() dereferences survivors_, so it must not be called after this.
void SceneManager::clear() {
  pending_.clear();
  active_.reset();
  survivors_.reset();
}

void SceneManager::process_loads() {
  while (!pending_.empty()) {
    Pending& p = pending_.front();
    if (!p.started) {
      p.started = true;
      p.scene = std::make_unique<Scene>(engine_, p.entry->name, p.entry->build_index);
      engine_.push_build_target(p.scene.get());
      // The builder suspends before its first statement, so this call creates no objects yet; the
      // resume below runs the first slice.
      p.build = p.entry->builder(*p.scene);
      engine_.pop_build_target();
    }
    if (!p.build.done()) {
      engine_.push_build_target(p.scene.get());
      if (p.op) {
        p.build.resume();  // one slice a frame, so the player sees the bar move
      } else {
        while (p.build.resume()) {
        }
      }
      engine_.pop_build_target();
      // With one co_yield 0.5f, the first call reports 0.9 * 0.5 = 0.45; the second finishes the
      // build and reports 0.9, since done() counts as 1 whatever was last yielded. The clamp keeps
      // a stray yield within 0..0.9.
      if (p.op) p.op->progress_ = 0.9f * std::clamp(p.build.done() ? 1.0f : p.build.progress(), 0.0f, 1.0f);
    }
    // An unfinished or held load at the front also holds back those queued behind it, so loads
    // activate in request order.
    if (!p.build.done()) return;
    if (p.op && !p.op->allow_activation) {
      // Needed when the builder returned an empty SceneBuild: done() is true at once and the
      // progress step above was skipped.
      p.op->progress_ = 0.9f;
      return;
    }
    // The entry leaves the queue before activation because a scene_loaded handler may call load,
    // which grows pending_ and could invalidate p. Such a load is picked up by this same loop.
    Pending done = std::move(p);
    pending_.erase(pending_.begin());
    activate(done);
  }
}

void SceneManager::activate(Pending& p) {
  if (active_) {
    // Moving the pointer out makes active() null while the old scene unloads; that scene is freed
    // before the new one is activated.
    std::unique_ptr<Scene> old = std::move(active_);
    engine_.unload_scene(*old);
    old.reset();
  }
  active_ = std::move(p.scene);
  engine_.activate_scene(*active_);
  if (p.op) {
    p.op->progress_ = 1.0f;
    p.op->done_ = true;
  }
  engine_.trace().emit("scene", {{"name", active_->name()}, {"index", active_->build_index()}});
  // Fires last, so handlers see the new scene as active() and the AsyncLoad as done.
  scene_loaded(*active_);
}

}  // namespace ks
