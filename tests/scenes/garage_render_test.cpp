// The garage by pixels: the real menu scene drawn off screen, entered as a player does. The bike on the
// turntable is drawn over the arena, and repainting its "Body (Instance)" material shows on screen.
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "scenes/game.h"
#include "src/gameplay/save_keys.h"
#include "src/ui/ui_manager.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 270;

class GarageRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ks::StoreError err{};
    engine_ = ks::create_engine(ks::EngineConfig{.data_dir = dir_.path(), .log_to_stderr = false}, &err);
    ASSERT_TRUE(engine_) << err.message;
    engine_->log().set_capture(true);
    install_game(*engine_,
                 GameOptions{.headless = true, .offscreen = true, .width = kWidth, .height = kHeight});
    if (engine_->service<ks::Renderer>()->backend() == ks::RenderBackend::Null)
      GTEST_SKIP() << "no off-screen OpenGL context could be made here (EGL and X both failed); see the log";
    // A returning player: the reward claimed, straight to the main menu, then into the garage.
    ks::set(engine_->store(), keys::FirstReward, 1);
    ks::set(engine_->store(), keys::LevelPassed, 1);
    engine_->scenes().load_now(scenes::kMenu);
    step(0.6);
    ASSERT_TRUE(click("mainUiCanvas/MainPanel/GarageButton"));
    step(2.2);  // the camera's move into the garage and the garage's refresh
    // The 3D alone: the panels over it are not under test here.
    engine_->find_path("mainUiCanvas")->set_active(false);
  }

  void step(double seconds) {
    const double end = engine_->time().real_time() + seconds - 1e-9;
    while (engine_->time().real_time() < end) engine_->frame(1.0 / 30.0);
  }
  bool click(const char* path) {
    ks::SceneObject* o = engine_->find_path(path);
    auto* b = o ? o->get_component<ks::Button>() : nullptr;
    return b && b->click();
  }
  ks::Bitmap picture() { return engine_->service<ks::Renderer>()->render_to_image(kWidth, kHeight); }

  /// Pixels within a few of `centre` (screen pixels) for which `test` holds.
  static int count(const ks::Bitmap& b, glm::vec3 centre, const std::function<bool(glm::ivec3)>& test) {
    int n = 0;
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -7; dx <= 7; ++dx) {
        const glm::u8vec4 p = b.at(static_cast<int>(centre.x) + dx, static_cast<int>(centre.y) + dy);
        if (test(glm::ivec3(p.r, p.g, p.b))) ++n;
      }
    return n;
  }

  /// Pixels round `centre` that differ between two pictures.
  static int differ(const ks::Bitmap& a, const ks::Bitmap& b, glm::vec3 centre) {
    int n = 0;
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -7; dx <= 7; ++dx) {
        const int x = static_cast<int>(centre.x) + dx, y = static_cast<int>(centre.y) + dy;
        const glm::ivec4 p(a.at(x, y)), q(b.at(x, y));
        if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30) ++n;
      }
    return n;
  }

  ks::test::TempDir dir_;
  std::unique_ptr<ks::Engine> engine_;
};

bool bluish(glm::ivec3 c) { return c.b > c.r + 40 && c.b > c.g + 40; }
bool reddish(glm::ivec3 c) { return c.r > c.g + 40 && c.r > c.b + 40; }

TEST_F(GarageRenderTest, TheTurntableShowsTheBikeAndItsPaint) {
  ks::SceneObject& bike = *engine_->find_path("PlayerCarPos/Bike0");
  ASSERT_TRUE(bike.active_in_hierarchy());
  ks::Camera* camera = ks::Camera::main();
  ASSERT_NE(camera, nullptr);
  // The rider's legs hide the tank from most of the orbit, and the suit is red: the rider steps off.
  engine_->find_path("PlayerCarPos/Rider")->set_active(false);
  // The fuel tank, in the paint: in the model's frame it sits over the engine.
  const glm::vec3 tank =
      camera->world_to_screen_point(bike.transform().transform_point({0.12f, 1.05f, 0.0f}));
  ASSERT_GT(tank.z, 0.0f) << "the tank is in front of the camera";

  const ks::Bitmap shown = picture();

  bike.set_active(false);
  const ks::Bitmap without = picture();
  bike.set_active(true);
  EXPECT_GT(differ(shown, without, tank), 60)
      << "of 135 pixels round the tank, most show the bike rather than the arena behind it";
  EXPECT_GT(count(shown, tank, bluish), 20) << "a new bike wears the free blue paint";
  EXPECT_EQ(count(shown, tank, reddish), 0);

  // Repainted red the way the paint button does it: the same pixels turn red.
  UIManager::Instance()->ApplyColor(engine_->find_path("mainUiCanvas/GaragePanel/RedPaintButton"));
  const ks::Bitmap red = picture();
  EXPECT_GT(count(red, tank, reddish), 20);
  EXPECT_EQ(count(red, tank, bluish), 0);
}

}  // namespace
