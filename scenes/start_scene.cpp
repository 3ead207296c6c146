#include "scenes/start_scene.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/scene_object.h"
#include "engine/net/json_record.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/panel_tween.h"
#include "scenes/ads_parts.h"
#include "scenes/bike_model.h"
#include "scenes/rider_model.h"
#include "scenes/ui_kit.h"
#include "src/ads/ads_data_manager.h"
#include "src/ads/ads_starter.h"
#include "src/ads/game_tunner.h"
#include "src/ads/max_ads_controller.h"
#include "src/ads/offline_ad_dealer.h"
#include "src/ads/performance_manager.h"
#include "src/analytics/firebase_analytics_starter.h"
#include "src/analytics/game_analytics_starter.h"
#include "src/menus/donot_destroy.h"
#include "src/remote/remote_settings.h"
#include "src/remote/remote_setup.h"

namespace {

constexpr float kGround = -0.6f;

// The splash's picture: a turning sky with a rider caught mid-jump off a ramp.
void build_splash_world(ks::Scene& scene) {
  kit::sky_and_lights(scene, {.sun_angles = {35.0f, 20.0f, 0.0f},
                              .sun_intensity = 1.0f,
                              .fill_angles = {20.0f, 200.0f, 0.0f},
                              .fill_intensity = 0.5f});

  ks::SceneObject& camera = scene.create_object("SplashCamera");
  camera.set_tag("MainCamera");
  camera.transform().local_position = {0.0f, 1.2f, -7.5f};
  camera.transform().set_local_euler_angles({-8.0f, 0.0f, 0.0f});
  auto& lens = camera.add_component<ks::Camera>();
  lens.field_of_view = 45.0f;
  lens.near_clip = 0.1f;

  // Nose up, leaving the ramp's lip behind it.
  ks::SceneObject& jump = scene.create_object("JumpingBike");
  jump.transform().local_position = {1.7f, 1.5f, 0.0f};
  jump.transform().set_local_euler_angles({0.0f, 28.0f, 16.0f});
  build_bike_model(jump, 0);
  build_rider_model(jump, 0);

  auto dirt = std::make_shared<ks::Material>("Dirt", ks::ShaderKind::Lit);
  dirt->color = {0.55f, 0.42f, 0.3f, 1.0f};
  dirt->set_float("_Specular", 0.0f);
  ks::SceneObject& ground = scene.create_object("Ground");
  ground.transform().local_position = {0.0f, kGround, 0.0f};
  ground.add_component<ks::MeshRenderer>(ks::Mesh::plane({600.0f, 600.0f}), dirt);

  auto ramp_paint = std::make_shared<ks::Material>("Ramp", ks::ShaderKind::Lit);
  ramp_paint->main_texture = kit::stripes({235, 120, 20, 255}, {245, 245, 240, 255});
  ramp_paint->texture_scale = {2.0f, 2.0f};
  ks::SceneObject& ramp = scene.create_object("Ramp");
  ramp.transform().local_position = {-1.4f, kGround + 0.55f, 0.6f};
  ramp.transform().set_local_euler_angles({0.0f, 118.0f, 0.0f});
  ramp.add_component<ks::MeshRenderer>(ks::Mesh::wedge({2.0f, 1.1f, 2.6f}), ramp_paint);
}

}  // namespace

void build_remote_setup(RemoteSetup& remote, bool stored_texts) {
  remote.isControllingLoading = true;
  remote.gist_Project_ID = "kickstand-ads";
  const std::filesystem::path dir = std::filesystem::path(KS_ASSET_DIR) / "config";
  for (RemoteData kind : {RemoteData::AdsDataManager, RemoteData::GameTunner, RemoteData::Max_Ads_Controller,
                          RemoteData::OfflineAdsData}) {
    StringsRetirvialData entry;
    entry.remoteData = kind;
    entry.gist_File_Name = remote_file_name(kind);
    // The stored texts are the offline defaults; a missing one leaves its record as it was created.
    if (stored_texts) {
      std::ifstream in(dir / entry.gist_File_Name, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      entry.data = text.str();
    }
    remote.stringsRetirvialData.push_back(std::move(entry));
  }
}

ks::SceneBuild build_start_scene(ks::Scene& scene) {
  const RemoteSettings* remote =
      ks::Engine::current() ? ks::Engine::current()->service<RemoteSettings>() : nullptr;
  RemoteSetup& loader = scene.create_object("RemoteSetup").add_component<RemoteSetup>();
  build_remote_setup(loader, !remote || remote->stored_texts);

  // The ads settings live on one object that survives every load (the ads record keeps it alive), so
  // the frequency record, the memory gate and the second network are there in every scene.
  ks::SceneObject& ads = scene.create_object("AdsManager");
  ads.add_component<AdsDataManager>();
  ads.add_component<GameTunner>();
  ads.add_component<PerformanceManager>().minimum_Memeory_Allowing_Ads = 1000;
  ads.add_component<Max_Ads_Controller>();
  ads.add_component<AdsStarter>();
  ads.add_component<DonotDestroy>();  // the ads live for the whole run, whatever scene comes next
  ads_parts::build_ads_layer(scene, ads);
  // The offline document's built-in pictures live in the assets.
  auto& dealer = scene.create_object("OfflineAdDealer").add_component<OfflineAdDealer>();
  dealer.assetRoot = KS_ASSET_DIR;
  // The records' values in the scene are the stored documents, as a scene file would hold them: the
  // networks start on them (they start before any document can arrive), and the host's documents
  // overwrite them later.
  for (const StringsRetirvialData& entry : loader.stringsRetirvialData) {
    switch (entry.remoteData) {
      case RemoteData::AdsDataManager:
        (void)ks::json::overwrite(*ads.get_component<AdsDataManager>(), entry.data);
        break;
      case RemoteData::GameTunner:
        (void)ks::json::overwrite(*ads.get_component<GameTunner>(), entry.data);
        break;
      case RemoteData::Max_Ads_Controller:
        (void)ks::json::overwrite(*ads.get_component<Max_Ads_Controller>(), entry.data);
        break;
      case RemoteData::OfflineAdsData:
        (void)ks::json::overwrite(dealer, entry.data);
        break;
    }
  }
  scene.create_object("FirebaseAnalytics").add_component<Firebase_AnalyticsStarter>();
  scene.create_object("GameAnalytics").add_component<Game_AnalyticsStarter>();
  build_splash_world(scene);

  ks::SceneObject& canvas = kit::canvas(scene, "SplashCanvas");
  ks::SceneObject& splash = kit::panel(canvas, "Splash", kit::kVeil);
  splash.set_active(true);
  // Up from the first frame: nothing plays the splash in.
  splash.get_component<ks::PanelTween>()->start_hidden = false;
  kit::title(splash, "Title", "KICKSTAND", kit::centered({-420, -260}, {1000, 200}), 150);
  ks::Text& tagline =
      kit::text(splash, "Tagline", "Ride it. Flip it. Land it.", kit::centered({-420, -130}, {1000, 70}), 48);
  tagline.color = {1.0f, 0.82f, 0.55f, 1.0f};
  kit::title(splash, "Loading", "Loading...", kit::centered({700, 450}, {500, 80}), 48);
  ads_parts::build_privacy_screen(scene, canvas, splash);
  co_return;
}
