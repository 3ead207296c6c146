#include "scenes/game.h"

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "scenes/menu_scene.h"
#include "scenes/start_scene.h"

void register_game_scenes(ks::Engine& engine) {
  auto& s = engine.scenes();
  s.register_scene(scenes::kStart, "Start", build_start_scene);
  s.register_scene(scenes::kMenu, "Menu", build_menu_scene);
}

void install_game(ks::Engine& engine, bool headless) {
  ks::install_audio(engine, headless);
  register_game_scenes(engine);
}
