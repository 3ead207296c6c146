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
