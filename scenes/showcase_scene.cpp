#include <string>

#include "engine/runtime/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "scenes/bike_model.h"
#include "scenes/classic_kit.h"
#include "scenes/older_scenes.h"
#include "src/gameplay/camera_rotate.h"
#include "src/gameplay/look_camera.h"

// "Game": the bikes on show. The camera circles the stand; the right mouse button looks around freely.
ks::SceneBuild build_showcase_scene(ks::Scene& scene) {
  scene.create_object("EventSystem").add_component<ks::EventSystem>();
  ks::SceneObject& room = scene.create_object("Showroom");
  ks::SceneObject& stand = classic::showroom(room);
  for (int i = 0; i < 3; ++i) {
    ks::SceneObject& bike = scene.create_object("Bike" + std::to_string(i), &stand);
    bike.transform().local_position = {static_cast<float>(i - 1) * 1.3f, 0.0f,
                                       static_cast<float>(i - 1) * 0.8f};
    bike.transform().set_local_euler_angles({0.0f, 30.0f * static_cast<float>(i - 1), 0.0f});
    build_bike_model(bike, i);
    build_rider_model(bike, i);
  }
  co_yield 0.5f;
  ks::SceneObject& pivot = scene.create_object("CameraPivot");
  ks::SceneObject& camera = classic::showroom_camera(scene, {0.0f, 2.4f, -7.5f}, {12.0f, 0.0f, 0.0f});
  camera.add_component<Camera_Rotate>().Target = &pivot;
  camera.add_component<LookCamera>();

  ks::SceneObject& canvas = kit::canvas(scene, "ShowcaseCanvas");
  kit::title(canvas, "Title", "Showcase", kit::top_left({300, 70}, {600, 100}), 72);
  kit::text(canvas, "Hint", "Right mouse button: look around    U: bird's eye",
            kit::centered({0, 500}, {1600, 50}), 34);
  ks::Button& back = kit::button(canvas, "BackButton", "Back", kit::top_right({-150, 70}, {240, 100}));
  kit::on_click(back, "SceneManager.LoadScene(MainMenu)",
                [&engine = scene.engine()] { engine.scenes().load("MainMenu"); });
  co_return;
}
