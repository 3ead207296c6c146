#include "scenes/start_scene.h"

#include "engine/core/scene_object.h"
#include "scenes/ui_kit.h"
#include "src/remote/remote_setup.h"

ks::SceneBuild build_start_scene(ks::Scene& scene) {
  scene.create_object("RemoteSetup").add_component<RemoteSetup>();

  ks::SceneObject& canvas = kit::canvas(scene, "SplashCanvas");
  ks::SceneObject& splash = kit::panel(canvas, "Splash", kit::kBackdrop);
  splash.set_active(true);
  kit::text(splash, "Title", "KICKSTAND", kit::centered({0, -60}, {1200, 200}), 120);
  kit::text(splash, "Loading", "Loading...", kit::centered({0, 120}, {800, 80}), 48);
  co_return;
}
