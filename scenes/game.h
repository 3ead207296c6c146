#pragma once
// Registers every scene of the game with the engine, by build index and name.
namespace ks {
class Engine;
}

namespace scenes {
constexpr int kStart = 0;
constexpr int kMenu = 1;
}  // namespace scenes

/// Registers the start scene (0), the menu (1) and the scenes added by later work.
void register_game_scenes(ks::Engine& engine);

/// Everything a game process sets up before its first scene: the engine's modules (sound, ...) and the
/// scenes. `headless` picks the null back-ends.
void install_game(ks::Engine& engine, bool headless);
