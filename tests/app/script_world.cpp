/*
 * Builds the world that the script tests act on and runs scripts in it. The constructor starts an
 * engine in a temporary directory, listens to its trace, registers both scenes and loads Alpha at
 * once, so a script finds its objects from the first command. While a script runs frames,
 * components leave evidence for the tests: clicks are counted in the store and the recorder keeps
 * one entry for each update.
 */
#include "tests/app/script_world.h"

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/widget_group.h"

namespace ks::test {

namespace {

// Switches its target on once half a second of game time has passed.
class LateSwitch : public Component {
 public:
  KS_COMPONENT(LateSwitch)
  Ref<SceneObject> target;

 protected:
  void on_update() override {
    // Goes by game time, so with a time scale of zero the target stays off however long a script
    // waits.
    if (target && !target->active_self() && engine().time().game_time() >= 0.5) target->set_active(true);
  }
};

// A 100x100 button `offset` pixels from the middle of its parent, counting its clicks in the store.
Button& add_button(SceneObject& parent, std::string name, glm::vec2 offset) {
  SceneObject& o = parent.scene().create_object(std::move(name), &parent);
  o.add_component<UiRect>().anchored_position = offset;
  Button& b = o.add_component<Button>();
  // The callback outlives this function, so it holds a copy of the engine pointer and not a
  // reference to a parameter.
  Engine* e = &parent.engine();
  b.on_click.add("count", [e] { e->store().set_int("Clicks", e->store().get_int("Clicks") + 1); });
  return b;
}

SceneBuild build_alpha(Scene& scene) {
  scene.create_object("EventSystem").add_component<EventSystem>();
  scene.create_object("Recorder").add_component<InputRecorder>();

  SceneObject& canvas = scene.create_object("Canvas");
  canvas.add_component<Canvas>().set_scale_factor(1.0f);  // canvas units are pixels

  SceneObject& panel = scene.create_object("Panel", &canvas);
  Button& ok = add_button(panel, "OkButton", {0, 0});
  scene.create_object("Label", &ok.object()).add_component<Text>("OK");

  add_button(canvas, "Locked", {-400, -200}).interactable = false;
  SceneObject& group = scene.create_object("Group", &canvas);
  // Inner's own button stays interactable, so a refused click there can only come from the group.
  group.add_component<WidgetGroup>().interactable = false;
  add_button(group, "Inner", {400, -200});
  add_button(canvas, "Hidden", {0, 250}).object().set_active(false);
  scene.create_object("Title", &canvas).add_component<Text>("Hello");

  SceneObject& later = scene.create_object("Later", &canvas);
  later.set_active(false);
  // The switch sits on the canvas, which is active, and not on Later, which starts switched off.
  canvas.add_component<LateSwitch>().target = later;
  co_return;
}

// The co_return is what makes this empty body a coroutine; without it nothing would be returned.
SceneBuild build_beta(Scene& /*scene*/) { co_return; }

}  // namespace

void InputRecorder::on_update() {
  const Input& in = engine().input();
  // The values are in the order of Frame's members: down, held, up, touches.
  Frame f{in.key_down(Key::Space), in.key(Key::Space), in.key_up(Key::Space), {}};
  for (const Touch& t : in.touches()) f.touches.push_back(t.phase);
  frames.push_back(std::move(f));
}

ScriptWorld::ScriptWorld() {
  StoreError err{};
  engine_ = create_engine(EngineConfig{.data_dir = dir_.path(), .log_to_stderr = false}, &err);
  if (!engine_) {
    ADD_FAILURE() << "engine did not start: " << err.message;
    // A constructor cannot return a failure, and the other methods use the engine without checking
    // it.
    std::abort();
  }
  engine_->log().set_capture(true);
  // Set before the scene loads, so the trace covers the load as well. It captures `this`, so the
  // world must stay where it was built.
  engine_->trace().set_listener([this](const nlohmann::json& line) { trace_.push_back(line); });
  engine_->scenes().register_scene(0, "Alpha", build_alpha);
  engine_->scenes().register_scene(1, "Beta", build_beta);
  engine_->scenes().load_now(0);
}

// Members are destroyed in reverse order, which would take trace_ away before the engine whose
// listener writes to it. Ending the engine first keeps both the trace and the directory alive
// through its shutdown.
ScriptWorld::~ScriptWorld() { engine_.reset(); }

int ScriptWorld::run(const std::string& text, const RunOptions& options) {
  std::vector<std::string> errors;
  const auto script = Script::parse(text, &errors);
  if (!script) {
    ADD_FAILURE() << "script did not parse: " << (errors.empty() ? "" : errors.front());
    return -1;
  }
  return run_script(*engine_, *script, options, &failure_);
}

InputRecorder& ScriptWorld::recorder() {
  // Works only while Alpha is loaded, as Beta has no Recorder.
  return *engine_->find_path("Recorder")->get_component<InputRecorder>();
}

}  // namespace ks::test
