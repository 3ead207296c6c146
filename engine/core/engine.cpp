#include "engine/core/engine.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/stack_top.h"
#include "engine/core/statics.h"

namespace ks {

namespace {
// The log file lives next to the saved game and holds the same redacted lines as stderr. It is kept
// across runs, so the run that found a problem can still be read after the next start; past
// kLogRotateBytes it moves to "kickstand.log.1" (replacing the older one) and a new file begins.
void open_log_file(Log& log, const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::filesystem::path file = dir / Engine::kLogFileName;
  const auto size = std::filesystem::file_size(file, ec);
  if (!ec && size >= Engine::kLogRotateBytes) {
    std::filesystem::path old = file;
    old += ".1";
    std::filesystem::rename(file, old, ec);
  }
  std::FILE* f = std::fopen(file.c_str(), "ae");
  if (!f) return;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S UTC", &tm);
  std::fprintf(f, "--- Kickstand started %s ---\n", stamp);
  std::fflush(f);
  std::shared_ptr<std::FILE> shared(f, &std::fclose);
  log.add_sink([shared](LogLevel level, std::string_view text) {
    std::fprintf(shared.get(), "[%s] %.*s\n", std::string(to_string(level)).c_str(),
                 static_cast<int>(text.size()), text.data());
    std::fflush(shared.get());
  });
}

}  // namespace

std::unique_ptr<Engine> Engine::create_core(const EngineConfig& config) {
  reset_statics();
  auto log = std::make_unique<Log>();
  log->set_stderr(config.log_to_stderr);
  // The log file comes first, so what the platform finds at start (a damaged save moved aside) is in it.
  open_log_file(*log, config.data_dir);
  std::unique_ptr<Engine> engine(new Engine(config, std::move(log)));
  Engine* e = engine.get();
  e->log_->add_sink([e](LogLevel level, std::string_view text) {
    if (!e->trace_.enabled()) return;
    e->trace_.emit("log", {{"level", std::string(to_string(level))}, {"text", std::string(text)}});
  });
  return engine;
}

void Engine::attach_platform(const Platform& platform) {
  KS_ASSERT(platform.store && platform.input && platform.app && platform.listener && platform.input_stage,
            "every platform service is needed");
  KS_ASSERT(!platform_.store, "the platform is attached once");
  platform_ = platform;
}

Engine::Engine(const EngineConfig& config, std::unique_ptr<Log> log)
    : config_(config), log_(std::move(log)), random_(config.seed), routines_(time_, *log_), scenes_(*this) {
  if (config_.manual_clock) {
    auto manual = std::make_unique<ManualClock>();
    manual_ = manual.get();
    clock_ = std::move(manual);
  } else {
    clock_ = std::make_unique<SteadyClock>();
  }
  last_clock_ = clock_->now();
  // Room for a busy frame's starts and destroys up front, so a running level does not grow them.
  for (auto* q : {&start_queue_, &starting_, &destroy_components_, &destroying_components_}) q->reserve(32);
  for (auto* q : {&destroy_objects_, &destroying_objects_}) q->reserve(32);
  KS_ASSERT(current_ == nullptr, "one engine at a time");
  current_ = this;
  trace_.bind_clock(&time_);
  time_.set_scale_listener([this](float s) { trace_.emit("time_scale", {{"value", s}}); });
}

Engine::~Engine() {
  // Scenes go first, while the store and log they may still use are alive.
  if (Scene* a = scenes_.active()) unload_scene(*a);
  unload_scene(scenes_.survivors());
  flush_destroys();
  // The objects themselves go before the services, so no component's destructor meets a dead service.
  scenes_.clear();
  physics_ = render_ = nullptr;
  services_.clear();  // nothing may find a service while they go
  while (!owned_services_.empty()) owned_services_.pop_back();
  current_ = nullptr;
}

// ---------------------------------------------------------------------------------------------- frame

void Engine::frame(double real_dt) {
  using Steady = std::chrono::steady_clock;
  auto mark = Steady::now();
  auto lap = [&mark](double& slot) {
    const auto now = Steady::now();
    slot = std::chrono::duration<double, std::micro>(now - mark).count();
    mark = now;
  };

  if (manual_) manual_->advance(real_dt >= 0.0 ? real_dt : config_.frame_dt);
  const double now = clock_->now();
  time_.begin_frame(now - last_clock_);
  last_clock_ = now;
  if (platform_.input_stage) platform_.input_stage->run(time_.unscaled_delta_time());
  lap(timings_.input);

  for (std::size_t i = 0; i < polls_.size(); ++i) polls_[i]->run(time_.unscaled_delta_time());
  lap(timings_.poll);

  run_starts();
  const int steps = time_.take_fixed_steps();
  for (int i = 0; i < steps; ++i) {
    time_.begin_fixed_step();
    dispatch(kFixedList, [](Component& c) { c.on_fixed_update(); });
    if (physics_) physics_->run(Time::kFixedDelta);  // the world step, then contact events
    time_.end_fixed_step();
  }
  lap(timings_.fixed);

  run_starts();
  dispatch(kUpdateList, [](Component& c) { c.on_update(); });
  lap(timings_.update);

  routines_.resume_after_update();
  lap(timings_.routines);

  dispatch(kLateList, [](Component& c) { c.on_late_update(); });
  lap(timings_.late);

  if (render_) render_->run(time_.unscaled_delta_time());
  lap(timings_.render);

  routines_.resume_end_of_frame();
  lap(timings_.end_of_frame);

  flush_destroys();
  scenes_.process_loads();
  flush_destroys();
  routines_.compact();
  if (quit_requested_ && !quit_done_) carry_out_quit();
  lap(timings_.cleanup);
}

template <class Fn>
void Engine::dispatch(int list, Fn&& fn) {
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << list);
  auto& entries = lists_[list];
  const std::size_t n = entries.size();  // components enabled during the pass wait for the next frame
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = entries[i];
    if (!c || !c->started_) continue;
    fn(*c);
    if (entries[i] == c && (c->unused_ & bit)) {
      // The class does not override this hook: stop calling it.
      entries[i] = nullptr;
      c->list_index_[list] = UINT32_MAX;
      list_holes_[list] = true;
    }
  }
  if (list_holes_[list]) {
    std::size_t w = 0;
    for (std::size_t r = 0; r < entries.size(); ++r) {
      if (Component* c = entries[r]) {
        c->list_index_[list] = static_cast<std::uint32_t>(w);
        entries[w++] = c;
      }
    }
    entries.resize(w);
    list_holes_[list] = false;
  }
}

void Engine::run_starts() {
  // Start hooks may queue more starts; they go to the other buffer. Swapping keeps both buffers' room.
  while (!start_queue_.empty()) {
    starting_.swap(start_queue_);
    for (auto& ref : starting_) {
      Component* c = ref.get();
      if (!c) continue;
      c->start_queued_ = false;
      if (c->started_ || !c->live_) continue;  // a disabled one is queued again when it is enabled
      c->started_ = true;
      c->on_start();
    }
    starting_.clear();
  }
}

// ---------------------------------------------------------------------------------------- lifecycle

void Engine::on_active_changed(SceneObject& object) { refresh_activation(object); }

void Engine::on_component_attached(Component& component) {
  if (component.object_->active_in_hierarchy_) go_live(component);
}

void Engine::on_enabled_changed(Component& c) {
  if (!c.object_->active_in_hierarchy_ || c.destroyed_) return;
  if (c.enabled_)
    go_live(c);
  else
    go_dormant(c, false);
}

void Engine::refresh_activation(SceneObject& o) {
  const bool should = o.scene_->live_ && o.active_self_ && !o.destroy_pending_ &&
                      (!o.parent_ || o.parent_->active_in_hierarchy_);
  if (should == o.active_in_hierarchy_) return;
  o.active_in_hierarchy_ = should;
  Ref<SceneObject> self(o);

  // Hooks may add, remove or switch things, so the walk goes over Refs taken first. A hook's own switch
  // nests a walk whose Refs stack above these, in buffers kept from frame to frame; read them by index.
  const StackTop comps(activation_components_);
  for (auto& c : o.components_) activation_components_.emplace_back(c.get());
  for (std::size_t i = comps.base, n = activation_components_.size(); i < n; ++i) {
    if (!self || o.active_in_hierarchy_ != should)
      return;  // a hook flipped it again; that call finished the job
    if (Component* c = activation_components_[i].get()) {
      if (should)
        go_live(*c);
      else
        go_dormant(*c, true);
    }
  }
  if (!self || o.active_in_hierarchy_ != should) return;
  const StackTop kids(activation_objects_);
  for (auto& k : o.children_) activation_objects_.emplace_back(k.get());
  for (std::size_t i = kids.base, n = activation_objects_.size(); i < n; ++i)
    if (SceneObject* k = activation_objects_[i].get(); k && k->parent_ == &o) refresh_activation(*k);
}

void Engine::go_live(Component& c) {
  if (c.destroyed_) return;
  Ref<Component> ref(c);
  if (!c.awoken_) {
    c.awoken_ = true;
    c.on_awake();
    if (!ref || !c.object_->active_in_hierarchy_) return;
  }
  if (!c.enabled_ || c.live_) return;
  c.live_ = true;
  add_to_lists(c);
  if (!c.started_ && !c.start_queued_) {
    c.start_queued_ = true;
    start_queue_.push_back(ref);
  }
  c.on_enable();
}

void Engine::go_dormant(Component& c, bool deactivating) {
  if (!c.live_) return;
  c.live_ = false;
  remove_from_lists(c);
  if (deactivating) routines_.stop_for_deactivation(c);
  c.on_disable();
}

void Engine::add_to_lists(Component& c) {
  for (int l = 0; l < 3; ++l) {
    if (c.unused_ & (1u << l)) continue;
    c.list_index_[l] = static_cast<std::uint32_t>(lists_[l].size());
    lists_[l].push_back(&c);
  }
}

void Engine::remove_from_lists(Component& c) {
  for (int l = 0; l < 3; ++l) {
    if (c.list_index_[l] == UINT32_MAX) continue;
    lists_[l][c.list_index_[l]] = nullptr;
    c.list_index_[l] = UINT32_MAX;
    list_holes_[l] = true;
  }
}

void Engine::activate_scene(Scene& scene) {
  scene.live_ = true;
  std::vector<Ref<SceneObject>> roots;
  for (auto& r : scene.roots_) roots.emplace_back(r.get());
  for (auto& ref : roots)
    if (SceneObject* r = ref.get()) refresh_activation(*r);
}

void Engine::unload_scene(Scene& scene) {
  scene.live_ = false;
  std::vector<Ref<SceneObject>> roots;
  for (auto& r : scene.roots_) roots.emplace_back(r.get());
  for (auto& ref : roots)
    if (SceneObject* r = ref.get()) refresh_activation(*r);
  // Destroy hooks for everything that woke up; the objects themselves go with the scene.
  std::function<void(SceneObject&)> hooks = [&](SceneObject& o) {
    for (auto& c : o.components_) {
      if (c->destroyed_) continue;
      c->destroyed_ = true;
      routines_.stop_all(*c);
      if (c->awoken_) c->on_destroy();
    }
    for (std::size_t i = 0; i < o.children_.size(); ++i) hooks(*o.children_[i]);
  };
  for (auto& ref : roots)
    if (SceneObject* r = ref.get()) hooks(*r);
}

Scene* Engine::build_target() const {
  if (!build_targets_.empty()) return build_targets_.back();
  return scenes_.active() ? scenes_.active() : &scenes_.survivors();
}

SceneObject& Engine::create_object(std::string name, SceneObject* parent) {
  Scene* scene = parent ? &parent->scene() : build_target();
  return scene->create_object(std::move(name), parent);
}

SceneObject& Engine::instantiate(std::string name, SceneObject* parent,
                                 const std::function<void(SceneObject&)>& build) {
  // Build switched off so no hook runs on half-made objects, then switch on as a scene load would.
  SceneObject& root = create_object(std::move(name), parent);
  const bool wanted = root.active_self_;
  root.active_self_ = false;
  refresh_activation(root);
  build(root);
  root.active_self_ = wanted;
  refresh_activation(root);
  return root;
}

// ------------------------------------------------------------------------------------------ destroy

void Engine::destroy(SceneObject& object) {
  if (object.destroy_pending_) return;
  object.destroy_pending_ = true;
  destroy_objects_.emplace_back(&object);
}

void Engine::destroy(Component& component) {
  if (component.destroyed_) return;
  destroy_components_.emplace_back(&component);
}

void Engine::flush_destroys() {
  // Destroy hooks may destroy more; those go to the emptied queues. Swapping keeps both buffers' room.
  while (!destroy_objects_.empty() || !destroy_components_.empty()) {
    destroying_objects_.swap(destroy_objects_);
    for (auto& ref : destroying_objects_)
      if (SceneObject* o = ref.get()) destroy_now(*o);
    destroying_objects_.clear();
    destroying_components_.swap(destroy_components_);
    for (auto& ref : destroying_components_)
      if (Component* c = ref.get()) destroy_component_now(*c);
    destroying_components_.clear();
  }
}

void Engine::destroy_now(SceneObject& o) {
  Ref<SceneObject> self(o);
  o.destroy_pending_ = true;
  refresh_activation(o);  // disable hooks on the subtree
  if (!self) return;
  std::function<void(SceneObject&)> hooks = [&](SceneObject& x) {
    for (std::size_t i = 0; i < x.components_.size(); ++i) {
      Component& c = *x.components_[i];
      if (c.destroyed_) continue;
      c.destroyed_ = true;
      routines_.stop_all(c);
      if (c.awoken_) c.on_destroy();
    }
    for (std::size_t i = 0; i < x.children_.size(); ++i) hooks(*x.children_[i]);
  };
  hooks(o);
  if (!self) return;
  if (o.parent_) {
    auto owned = o.parent_->detach_child(o);
  } else {
    auto& roots = o.scene_->roots_;
    std::erase_if(roots, [&](const auto& r) { return r.get() == &o; });
  }
}

void Engine::destroy_component_now(Component& c) {
  go_dormant(c, true);
  c.destroyed_ = true;
  routines_.stop_all(c);
  if (c.awoken_) c.on_destroy();
  auto& list = c.object_->components_;
  std::erase_if(list, [&](const auto& p) { return p.get() == &c; });
}

void Engine::carry_out_quit() {
  quit_done_ = true;
  std::vector<Ref<Component>> live;
  walk_loaded([&](SceneObject& o) {
    for (auto& c : o.components_)
      if (c->live_) live.emplace_back(c.get());
    return true;
  });
  for (auto& ref : live)
    if (Component* c = ref.get()) c->on_application_quit();
  trace_.emit("quit");
  finished_ = true;
}

// -------------------------------------------------------------------------------------------- finds

void Engine::walk_loaded(const std::function<bool(SceneObject&)>& visit) const {
  std::function<bool(SceneObject&)> walk = [&](SceneObject& o) {
    if (o.destroy_pending_) return true;
    if (!visit(o)) return false;
    for (std::size_t i = 0; i < o.children_.size(); ++i)
      if (!walk(*o.children_[i])) return false;
    return true;
  };
  for (Scene* s : scenes_.loaded()) {
    if (!s) continue;
    for (std::size_t i = 0; i < s->roots_.size(); ++i)
      if (!walk(*s->roots_[i])) return;
  }
}

SceneObject* Engine::find_object(std::string_view name) const {
  SceneObject* found = nullptr;
  walk_loaded([&](SceneObject& o) {
    if (o.active_in_hierarchy_ && o.name_ == name) found = &o;
    return found == nullptr;
  });
  return found;
}

SceneObject* Engine::find_with_tag(std::string_view tag) const {
  SceneObject* found = nullptr;
  walk_loaded([&](SceneObject& o) {
    if (o.active_in_hierarchy_ && o.tag_ == tag) found = &o;
    return found == nullptr;
  });
  return found;
}

std::vector<SceneObject*> Engine::find_all_with_tag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  walk_loaded([&](SceneObject& o) {
    if (o.active_in_hierarchy_ && o.tag_ == tag) out.push_back(&o);
    return true;
  });
  return out;
}

SceneObject* Engine::find_path(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  for (Scene* s : scenes_.loaded()) {
    if (!s) continue;
    for (auto& r : s->roots_) {
      if (r->destroy_pending_ || r->name_ != head) continue;
      if (rest.empty()) return r.get();
      if (SceneObject* hit = r->find_child(rest)) return hit;
    }
  }
  return nullptr;
}

}  // namespace ks
