#pragma once
// Registers every scene of the game with the engine, by build index and name.
#include <memory>
#include <string>

#include "sdk/ads_profile.h"

namespace ks {
class Engine;
class PreparedContext;
}  // namespace ks

namespace scenes {
constexpr int kStart = 0;
constexpr int kMenu = 1;
// The gameplay scene is 2 (gameplay_scene.h). The older screens follow, addressed by name.
constexpr int kMainMenu = 3;         // "MainMenu"
constexpr int kLevelSelection = 4;   // "LevelSelection"
constexpr int kLevelSelection2 = 5;  // "LevelSelection2"
constexpr int kRigRace = 6;          // "scene2"
constexpr int kGame = 7;             // "Game"
}  // namespace scenes

/// Registers the start scene (0), the menu (1) and the scenes added by later work.
void register_game_scenes(ks::Engine& engine);

struct GameOptions {
  /// No window, no GPU and no sound card: the null back-ends (tests, CI, scripted runs).
  bool headless = true;
  /// Headless but drawing off screen, for screenshots.
  bool offscreen = false;
  int width = 1280;
  int height = 720;
  /// How the ad networks behave (--ads-profile, --no-ads); mixed with the engine's seed.
  ks::AdsProfile ads = ks::AdsProfile::defaults();
  /// Base address of the remote configuration documents; empty: the game's setting.
  std::string config_url{};
  /// No request leaves the game (configuration or analytics).
  bool offline = false;
  /// The remote documents' stored texts from assets/config/ (off in tests that set the records up).
  bool stored_config = true;
  /// Where analytics batches are uploaded; empty: they stay in the outbox.
  std::string analytics_url{};
  /// The off-screen context, when it was started early (ks::prepare_offscreen_context).
  std::shared_ptr<ks::PreparedContext> prepared_context{};
};

/// Everything a game process sets up before its first scene: physics, sound, the renderer (a window
/// unless headless), the ad SDKs and the scenes.
void install_game(ks::Engine& engine, const GameOptions& options);
