#pragma once
// The facts of the shipped levels, read from the level files themselves (assets/levels/levelN.json), so
// no list in code can disagree with them: how many levels there are and which are coin levels (a level
// whose file has a "coin_target"). Depends on nothing of the game.
#include <filesystem>

namespace levels {

/// The folder of the shipped level files.
[[nodiscard]] std::filesystem::path folder();

/// How many levels the game has: level1.json, level2.json, ... up to the first file missing. Read once.
[[nodiscard]] int count();

/// Whether `level` is a coin level: its file has a "coin_target". False outside 1..count().
[[nodiscard]] bool is_coin_level(int level);

/// Where `level` stands among the coin levels in level order (0 for the first), or -1 for a level that
/// is not one.
[[nodiscard]] int coin_index(int level);

/// The highest "LevelPassed" ever stored: one beyond the last level. Every level is open by then, and
/// skips or wins past it would only make a number no screen can show.
[[nodiscard]] int max_level_passed();

}  // namespace levels
