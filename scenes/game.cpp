/*
 * Prepares the engine for a game process: physics, sound, renderer, network and advertising
 * services first, then the scene table, then the save notice. Scenes are handed over as builder
 * functions under an index and a name, and the constants in the header must match what is
 * registered here.
 */
#include "scenes/game.h"

#include "engine/audio/audio_system.h"
#include "engine/net/http.h"
#include "engine/physics/physics_world.h"
#include "engine/render/renderer.h"
#include "engine/runtime/runtime.h"
#include "scenes/gameplay_scene.h"
#include "scenes/menu_scene.h"
#include "scenes/older_scenes.h"
#include "scenes/rig_scene.h"
#include "scenes/save_notice_ui.h"
#include "scenes/start_scene.h"
#include "scenes/ui_icons.h"
#include "sdk/ads_sdk.h"
#include "sdk/analytics_outbox.h"
#include "src/remote/remote_settings.h"

void register_game_scenes(ks::Engine& engine) {
  auto& s = engine.scenes();
  s.register_scene(scenes::kStart, "Start", build_start_scene);
  s.register_scene(scenes::kMenu, "Menu", build_menu_scene);
  s.register_scene(scenes::kGamePlay, "GamePlay", build_gameplay_scene);
  s.register_scene(scenes::kMainMenu, "MainMenu", build_main_menu_scene);
  s.register_scene(scenes::kLevelSelection, "LevelSelection", build_level_selection_scene);
  s.register_scene(scenes::kLevelSelection2, "LevelSelection2", build_level_selection2_scene);
  s.register_scene(scenes::kRigRace, "scene2", build_rig_scene);
  s.register_scene(scenes::kGame, "Game", build_showcase_scene);
}

void install_game(ks::Engine& engine, const GameOptions& options) {
  ks::install_physics(engine);
  ks::install_audio(engine, options.headless);
  ks::RenderOptions render;
  // Off-screen drawing needs a real renderer, so it cancels the renderer's headless mode while
  // sound above stays headless. Headless with offscreen gives (false, true); without headless both
  // are false, and offscreen has no effect.
  render.headless = options.headless && !options.offscreen;
  render.offscreen = options.headless && options.offscreen;
  render.width = options.width;
  render.height = options.height;
  render.prepared = options.prepared_context;
  // The icons are installed into what install_renderer returns, so the renderer has to come first.
  kit::install_icons(ks::install_renderer(engine, render));
  ks::Http::of(engine)->set_offline(options.offline);
  auto remote = std::make_unique<RemoteSettings>();
  // An empty address leaves the RemoteSettings default in place. Both fields are set before the
  // move below, after which `remote` is empty.
  if (!options.config_url.empty()) remote->base_url = options.config_url;
  remote->stored_texts = options.stored_config;
  engine.add_service(std::move(remote));
  ks::sdk::AnalyticsOutbox::of(engine).set_upload_url(options.analytics_url);
  ks::AdsSdk::install(engine, ks::AdsSdkOptions{.profile = options.ads, .seed = engine.config().seed});
  register_game_scenes(engine);
  build_save_notice(engine);
}
