// Scene loading: replacing scenes, objects that survive, the loaded event and held asynchronous loads.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

namespace ks {
namespace {

// Registers two small scenes and follows them through immediate, deferred and asynchronous loads.
// First is built in one go and has one object to keep and one to lose, while Second yields after
// each of its four parts so that a load can be watched half-built. Marker records that awake ran,
// which separates a woken object from one merely created. Each test loads First directly to have a
// known active scene, then asks for another and runs frames.
class Marker : public Component {
 public:
  KS_COMPONENT(Marker)
  bool awoken = false;

 protected:
  void on_awake() override { awoken = true; }
};

class SceneTest : public test::EngineTest {
 protected:
  SceneTest() {
    engine().scenes().register_scene(0, "First", [](Scene& s) -> SceneBuild {
      s.create_object("Keeper").add_component<Marker>();
      s.create_object("Local");
      co_return;
    });
    engine().scenes().register_scene(1, "Second", [](Scene& s) -> SceneBuild {
      for (int i = 0; i < 4; ++i) {
        s.create_object("Part" + std::to_string(i)).add_component<Marker>();
        // Hands back the share built so far: 0.25, 0.5, 0.75, then 1.
        co_yield static_cast<float>(i + 1) / 4.0f;
      }
    });
  }
};

TEST_F(SceneTest, LoadReplacesTheSceneButKeepsSurvivors) {
  std::vector<std::string> loaded;
  Marker* seen_awake = nullptr;
  engine().scenes().load_now(0);
  SceneObject* keeper = engine().find_path("Keeper");
  ASSERT_NE(keeper, nullptr);
  EXPECT_TRUE(keeper->get_component<Marker>()->awoken);
  keeper->survive_loads();
  Ref<SceneObject> local(engine().find_path("Local"));

  auto& listener = keeper->add_component<Marker>();
  // The component given with the subscription sits on Keeper, which outlives the change of scene.
  engine().scenes().scene_loaded.subscribe(&listener, [&](Scene& s) {
    loaded.push_back(s.name());
    seen_awake = engine().find_path("Part0")->get_component<Marker>();
  });
  engine().scenes().load(1);
  EXPECT_EQ(engine().scenes().active_build_index(), 0) << "a load happens at the end of the frame";
  engine().frame();
  EXPECT_EQ(engine().scenes().active_build_index(), 1);
  EXPECT_EQ(loaded, (std::vector<std::string>{"Second"}));
  ASSERT_NE(seen_awake, nullptr);
  EXPECT_TRUE(seen_awake->awoken) << "the event comes after the new scene woke up";
  EXPECT_FALSE(local);
  EXPECT_NE(engine().find_path("Keeper"), nullptr);
}

TEST_F(SceneTest, AsyncLoadReportsProgressAndHoldsAtNinetyPercent) {
  engine().scenes().load_now(0);
  auto op = engine().scenes().load_async(1);
  ASSERT_TRUE(op);
  op->allow_activation = false;
  std::vector<float> progress;
  // Twice as many frames as there are parts, so the later ones show progress standing still at the
  // hold.
  for (int i = 0; i < 8; ++i) {
    engine().frame();
    progress.push_back(op->progress());
  }
  // One part is built per frame and its share is scaled by 0.9: 0.25 gives 0.225 and 0.5 gives
  // 0.45. The last tenth is kept for activation.
  EXPECT_FLOAT_EQ(progress[0], 0.225f);
  EXPECT_FLOAT_EQ(progress[1], 0.45f);
  EXPECT_FLOAT_EQ(progress.back(), 0.9f);
  EXPECT_FALSE(op->is_done());
  EXPECT_EQ(engine().scenes().active_build_index(), 0);
  EXPECT_EQ(engine().find_path("Part0"), nullptr) << "a scene being built is not findable";

  // The flag is acted on in the next frame, which swaps the scenes and takes progress from 0.9 to
  // 1.
  op->allow_activation = true;
  engine().frame();
  EXPECT_TRUE(op->is_done());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(engine().scenes().active()->name(), "Second");
}

TEST_F(SceneTest, UnknownScenesAreLoggedAndIgnored) {
  engine().scenes().load_now(0);
  engine().scenes().load(7);
  // An unknown name gives a null operation, so callers have to test the result before using it.
  EXPECT_EQ(engine().scenes().load_async("Nowhere"), nullptr);
  // Gives a deferred load its chance to happen before the active scene is checked.
  engine().frame();
  EXPECT_EQ(engine().scenes().active_build_index(), 0);
  EXPECT_TRUE(engine().log().has_line("Scene with build index 7 is not in the build"));
}

}  // namespace
}  // namespace ks
