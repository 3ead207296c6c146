#pragma once
// Whether the gameplay scene loading next is a run of the older screens: raised by their level grid
// (LevelSelection) and by the run's own retry (playUI), read and cleared where the gameplay scene is
// built. The game calls it LevelSelection::GameLoad; it lives here because both sides of a run raise it.
// Depends on nothing.
namespace classic_run {
/// Resets with the process statics.
extern bool requested;
}  // namespace classic_run
