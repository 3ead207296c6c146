// Hook order and activation rules of scene objects and components.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/single_instance.h"
#include "tests/support/engine_fixture.h"

namespace ks {
namespace {

// Writes the hooks that components receive into one shared list and compares it with the exact
// order expected from creation, frames, activation changes and destruction. Recorder adds its id
// and the hook's name, FixedCounter counts fixed steps, and Single claims a per-type slot while it
// awakes. The list is a global that outlives a test, so the fixture's constructor empties it;
// tests clear it again between phases so that a comparison covers one phase only. The later tests
// check step counts, lookups and instance ownership instead of the list.
std::vector<std::string> g_calls;

class Recorder : public Component {
 public:
  KS_COMPONENT(Recorder)
  explicit Recorder(std::string id) : id_(std::move(id)) {}
  // Called after the enable entry is logged, so a test can change the object from inside the hook.
  // It may stay unset: on_enable tests it first, because calling an empty std::function throws.
  std::function<void()> on_enable_action;

 protected:
  void on_awake() override { g_calls.push_back(id_ + ".awake"); }
  void on_enable() override {
    g_calls.push_back(id_ + ".enable");
    if (on_enable_action) on_enable_action();
  }
  void on_start() override { g_calls.push_back(id_ + ".start"); }
  void on_update() override { g_calls.push_back(id_ + ".update"); }
  void on_late_update() override { g_calls.push_back(id_ + ".late"); }
  void on_disable() override { g_calls.push_back(id_ + ".disable"); }
  void on_destroy() override { g_calls.push_back(id_ + ".destroy"); }

 private:
  std::string id_;
};

class FixedCounter : public Component {
 public:
  KS_COMPONENT(FixedCounter)
  int steps = 0;

 protected:
  void on_fixed_update() override { ++steps; }
};

class LifecycleTest : public test::EngineTest {
 protected:
  LifecycleTest() { g_calls.clear(); }
};

TEST_F(LifecycleTest, HooksRunInFrameOrderAndDestroyIsDeferred) {
  SceneObject* parent = nullptr;
  // Awake and enable are both over when instantiate returns, and they run object by object: the
  // parent gets both before the child gets either. Start is not among them.
  engine().instantiate("Parent", nullptr, [&](SceneObject& p) {
    parent = &p;
    p.add_component<Recorder>("p");
    engine().create_object("Child", &p).add_component<Recorder>("c");
  });
  EXPECT_EQ(g_calls, (std::vector<std::string>{"p.awake", "p.enable", "c.awake", "c.enable"}));

  g_calls.clear();
  // Start is held back to the first frame. Each stage then covers both objects before the next
  // stage begins.
  engine().frame();
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"p.start", "c.start", "p.update", "c.update", "p.late", "c.late"}));

  g_calls.clear();
  parent->set_active(false);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"p.disable", "c.disable"}));
  // The child is off only through its parent. Its own flag stays true, so switching the parent
  // back on is enough to bring it back.
  EXPECT_FALSE(parent->child(0).active_in_hierarchy());
  EXPECT_TRUE(parent->child(0).active_self());

  g_calls.clear();
  parent->set_active(true);
  // The handles are taken before the destroy because they turn false once the object is gone,
  // while the plain parent pointer would simply dangle.
  Ref<SceneObject> handle(parent);
  Ref<SceneObject> child(&parent->child(0));
  engine().destroy(*parent);
  EXPECT_TRUE(handle);  // still there until the end of the frame
  engine().frame();
  EXPECT_FALSE(handle);
  EXPECT_FALSE(child);
  // enable (no second awake or start), a frame's hooks, then disable and destroy at the frame's end
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"p.enable", "c.enable", "p.update", "c.update", "p.late", "c.late",
                                      "p.disable", "c.disable", "p.destroy", "c.destroy"}));
}

TEST_F(LifecycleTest, InactiveObjectsAndDisabledComponentsWaitForTheirTurn) {
  SceneObject& o = engine().create_object("Sleeper");
  o.set_active(false);
  auto& r = o.add_component<Recorder>("r");
  engine().frame();
  EXPECT_TRUE(g_calls.empty()) << "nothing runs on an inactive object";

  // Separates the two conditions: awake needs only an active object, while enable, start and
  // update also need an enabled component.
  r.set_enabled(false);
  o.set_active(true);
  engine().frame();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.awake"})) << "awake even when disabled; no start or update";

  g_calls.clear();
  // Start was still owed from the time the component was disabled, so it runs now, ahead of the
  // first update. Awake has been used up and does not repeat.
  r.set_enabled(true);
  engine().frame();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.enable", "r.start", "r.update", "r.late"}));
}

TEST_F(LifecycleTest, AHookThatSwitchesItsObjectOffStopsTheActivation) {
  SceneObject& o = engine().create_object("Flicker");
  // Switched off first so that neither component wakes as it is added; the one set_active(true)
  // below then has to bring up a and b in a single pass.
  o.set_active(false);
  auto& a = o.add_component<Recorder>("a");
  o.add_component<Recorder>("b");
  a.on_enable_action = [&] { o.set_active(false); };
  o.set_active(true);
  // The hook turned the object off in the middle of that pass: a gets its disable within the same
  // call, and b, next in line, gets not even an awake.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.awake", "a.enable", "a.disable"}));
  EXPECT_FALSE(o.active_in_hierarchy());
}

TEST_F(LifecycleTest, FixedStepsFollowGameTime) {
  auto& counter = engine().create_object("Physics").add_component<FixedCounter>();
  step(1.0);
  // Fifty steps in one second means a fixed step every 0.02 s.
  EXPECT_EQ(counter.steps, 50);
  // At 0.000001 the two seconds below amount to 0.000002 s of game time, far short of one 0.02 s
  // step; at zero no game time passes.
  for (float scale : {0.0f, 0.000001f}) {
    counter.steps = 0;
    engine().time().set_time_scale(scale);
    step(2.0);
    EXPECT_EQ(counter.steps, 0) << "time scale " << scale;
  }
}

TEST_F(LifecycleTest, FindsByNameTagPathAndType) {
  SceneObject& root = engine().create_object("Root");
  SceneObject& a = engine().create_object("A", &root);
  a.set_tag("Player");
  SceneObject& b = engine().create_object("B", &a);
  b.add_component<FixedCounter>();
  // One inactive object serves the three lookups below: by name it is missed, by path and by type
  // it is reached.
  b.set_active(false);

  EXPECT_EQ(engine().find_object("A"), &a);
  EXPECT_EQ(engine().find_object("B"), nullptr) << "inactive objects are not found by name";
  EXPECT_EQ(engine().find_with_tag("Player"), &a);
  EXPECT_EQ(engine().find_path("Root/A/B"), &b) << "paths reach inactive objects";
  EXPECT_EQ(engine().find_path("Root/B"), nullptr);
  EXPECT_EQ(b.path(), "Root/A/B");
  EXPECT_NE(engine().find_any<FixedCounter>(), nullptr) << "type finds include inactive objects";
}

class Single : public Component {
 public:
  KS_COMPONENT(Single)
  explicit Single(InstancePolicy p) : policy(p) {}
  InstancePolicy policy;
  // Written once, in awake, and not corrected when a later claim takes the slot;
  // SingleInstance::get() tells who holds it now.
  bool is_instance = false;

 protected:
  void on_awake() override { is_instance = SingleInstance<Single>::claim(*this, policy); }
};

TEST_F(LifecycleTest, SingleInstancePolicies) {
  struct Case {
    InstancePolicy policy;
    bool second_is_instance;
    bool second_survives;
  };
  for (const Case& c : {Case{InstancePolicy::KeepFirstDestroyLater, false, false},
                        Case{InstancePolicy::KeepFirstLeaveLater, false, true},
                        Case{InstancePolicy::ReplaceWithNew, true, true}}) {
    // The slot belongs to the type and the loop reuses one engine, so a reset keeps each case
    // independent of how the last one ended.
    reset_statics();
    SceneObject& one = engine().create_object("One");
    auto& first = one.add_component<Single>(c.policy);
    // Held by a Ref because KeepFirstDestroyLater removes this object during the frame; for the
    // same reason second is not touched after that frame.
    Ref<SceneObject> two(engine().create_object("Two"));
    auto& second = two->add_component<Single>(c.policy);
    EXPECT_EQ(second.is_instance, c.second_is_instance);
    EXPECT_EQ(SingleInstance<Single>::get(), c.second_is_instance ? &second : &first);
    engine().frame();
    EXPECT_EQ(static_cast<bool>(two), c.second_survives);
    engine().destroy(one);
    if (two) engine().destroy(*two);
    engine().frame();
    EXPECT_EQ(SingleInstance<Single>::get(), nullptr) << "a destroyed instance reads as none";
  }
}

}  // namespace
}  // namespace ks
