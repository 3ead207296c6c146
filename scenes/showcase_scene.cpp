/*
 * Assembles the showroom in two coroutine steps: the stand with its three ridden bikes first, then
 * the mechanic, the dummy, both cameras and the canvas. The builder keeps only a reference to
 * `scene` between the steps, so the scene has to outlive the suspended build. One camera starts
 * switched off, and the on-screen button swaps which of the two is active. Its callback takes the
 * current view from the fly camera's own active state, so the cameras, the button's label and the
 * hint must start out agreeing with each other.
 */
#include <string>

#include "engine/core/scene_object.h"
#include "engine/physics/physics_world.h"
#include "engine/render/path_animator.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "scenes/bike_model.h"
#include "scenes/classic_kit.h"
#include "scenes/older_scenes.h"
#include "scenes/rider_model.h"
#include "scenes/showcase_figures.h"
#include "src/gameplay/camera_rotate.h"
#include "src/gameplay/look_camera.h"
#include "src/gameplay/motorcycle_controller.h"
#include "src/gameplay/simple_path_control.h"

namespace {

constexpr const char* kOrbitHint = "Right mouse button: look around    U: bird's eye";
constexpr const char* kFlyHint = "Left click: pause or go on    Right click: from the start";

// The fly-by: round the stand, past the mechanic and the riding simulator, and back.
std::vector<ks::PathAnimator::Point> fly_by() {
  // The second triple of each pair lies at the stand, near the workshop at (-4.4, 0, -1) or at the
  // lab at (4.3, 0, 0), so moving one of those means editing these points too. The first position
  // is also where the flyer is created.
  return {{{0.0f, 2.6f, -8.0f}, {0.0f, 0.8f, 0.0f}},   {{-5.5f, 2.0f, -5.0f}, {-4.2f, 1.1f, -1.2f}},
          {{-7.0f, 1.6f, 0.5f}, {-4.2f, 1.0f, -1.0f}}, {{-3.0f, 3.2f, 5.5f}, {0.0f, 0.6f, 0.0f}},
          {{4.0f, 1.8f, 4.5f}, {4.3f, 1.0f, 0.0f}},    {{7.0f, 1.6f, -1.5f}, {4.3f, 1.0f, 0.0f}},
          {{4.5f, 2.4f, -6.5f}, {0.0f, 0.8f, 0.0f}}};
}

}  // namespace

// "Game": the bikes on show, a mechanic at his wheel and a dummy on the riding simulator. One camera
// circles the stand (the right mouse button looks around freely); the other flies a path round the room.
ks::SceneBuild build_showcase_scene(ks::Scene& scene) {
  scene.create_object("EventSystem").add_component<ks::EventSystem>();
  ks::SceneObject& room = scene.create_object("Showroom");
  ks::SceneObject& stand = classic::showroom(room);
  for (int i = 0; i < 3; ++i) {
    ks::SceneObject& bike = scene.create_object("Bike" + std::to_string(i), &stand);
    // With `i - 1` running -1, 0, 1 the bikes spread evenly about the middle one: bike 0 stands at
    // x -1.3, z -0.8, turned -30 degrees, and bike 2 mirrors it.
    bike.transform().local_position = {static_cast<float>(i - 1) * 1.3f, 0.0f,
                                       static_cast<float>(i - 1) * 0.8f};
    bike.transform().set_local_euler_angles({0.0f, 30.0f * static_cast<float>(i - 1), 0.0f});
    build_bike_model(bike, i);
    build_rider_model(bike, i);
  }
  co_yield 0.5f;

  ks::SceneObject& workshop = scene.create_object("Workshop");
  workshop.transform().local_position = {-4.4f, 0.0f, -1.0f};
  workshop.transform().set_local_euler_angles({0.0f, 35.0f, 0.0f});
  showcase::build_mechanic(workshop);
  // The dummy's limbs pass through each other, as the race rider's do.
  ks::PhysicsWorld::of(scene.engine())
      .set_layer_collision(Motorcycle_Controller::kRagdollLayer, Motorcycle_Controller::kRagdollLayer, false);
  ks::SceneObject& lab = scene.create_object("TestLab");
  lab.transform().local_position = {4.3f, 0.0f, 0.0f};
  lab.transform().set_local_euler_angles({0.0f, 200.0f, 0.0f});
  showcase::build_riding_simulator(lab);

  ks::SceneObject& pivot = scene.create_object("CameraPivot");
  ks::SceneObject& camera = classic::showroom_camera(scene, {0.0f, 2.4f, -7.5f}, {12.0f, 0.0f, 0.0f});
  camera.add_component<Camera_Rotate>().Target = &pivot;
  camera.add_component<LookCamera>();
  ks::SceneObject& flyer = classic::showroom_camera(scene, {0.0f, 2.6f, -8.0f}, {12.0f, 0.0f, 0.0f});
  // Both cameras come from the same helper, so this one is renamed to tell them apart.
  flyer.set_name("FlyCamera");
  auto& path = flyer.add_component<ks::PathAnimator>();
  path.points = fly_by();
  path.duration = 36.0f;
  flyer.add_component<SimplePathControl>();
  // Off from the start: the orbit camera has the first view, and the button's first press relies
  // on finding this one inactive.
  flyer.set_active(false);

  ks::SceneObject& canvas = kit::canvas(scene, "ShowcaseCanvas");
  kit::title(canvas, "Title", "Showcase", kit::top_left({300, 70}, {600, 100}), 72);
  ks::Text& hint = kit::text(canvas, "Hint", kOrbitHint, kit::centered({0, 500}, {1600, 50}), 34);
  ks::Button& back = kit::button(canvas, "BackButton", "Back", kit::top_right({-150, 70}, {240, 100}));
  // The callback holds a reference to the engine, which must stay valid for as long as the button
  // can be pressed.
  kit::on_click(back, "SceneManager.LoadScene(MainMenu)",
                [&engine = scene.engine()] { engine.scenes().load("MainMenu"); });
  // One camera at a time: the orbit, or the fly-by from where it was left.
  ks::Button& swap = kit::button(canvas, "CameraButton", "Fly-by", kit::top_right({-420, 70}, {260, 100}));
  kit::on_click(
      swap, "Showcase.SwitchCamera",
      [orbit = ks::Ref<ks::SceneObject>(&camera), fly = ks::Ref<ks::SceneObject>(&flyer),
       label = ks::Ref<ks::SceneObject>(swap.object().find_child("Label")), hint = ks::Ref<ks::Text>(&hint)] {
        // With either camera gone the press does nothing, so the remaining one is never switched
        // off.
        if (!orbit || !fly) return;
        // The first press finds the fly camera inactive, so `flying` is true and the label turns
        // to "Orbit", the view the next press brings back.
        const bool flying = !fly->active_self();
        fly->set_active(flying);
        orbit->set_active(!flying);
        if (label)
          if (auto* t = label->get_component<ks::Text>()) t->set_text(flying ? "Orbit" : "Fly-by");
        if (hint) hint->set_text(flying ? kFlyHint : kOrbitHint);
      });
  co_return;
}
