#pragma once
// The HUD a run of the older selection menu gets in the gameplay scene (playUI): a pause button, the pause
// panel with resume, retry, home and next level, and a badge of the bike chosen there.
class GameManager2;
namespace ks {
class Scene;
}

/// Adds the HUD when the run was started from the older selection menu (and consumes that mark); `run`
/// then leaves the back key to it.
void add_classic_hud_if_asked(ks::Scene& scene, GameManager2& run);
