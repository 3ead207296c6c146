#pragma once
// The graphics quality drop-down. Its entries are the engine's quality levels in order; choosing one
// slides the panel manager's loading cover in, switches the level 4 s of game time later behind it, and
// slides the cover out 1 s after that. The level is stored, so the next start begins on it and the game
// never picks one of its own again (see quality::start_first_pick).
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class Dropdown;
class Engine;
class Renderer;
class Store;
}  // namespace ks

namespace quality {
/// Stores `level` with `render_scale` and `frame_scale` as the saved game's graphics quality.
void store(ks::Store& store, int level, float render_scale, float frame_scale = 1.0f);
/// Sets the renderer to the stored quality; false (nothing changed) when none is stored.
bool apply_stored(const ks::Store& store, ks::Renderer& renderer);
/// On a saved game without a stored quality and a renderer that draws: measures the start scene's frames
/// while it lasts (ks::QualityPicker), then uses and stores the richest quality that holds the frame.
/// False when there is nothing to pick (a stored quality, the null back-end).
bool start_first_pick(ks::Engine& engine, int start_scene);
}  // namespace quality

class Settings : public ks::Component {
 public:
  KS_COMPONENT(Settings)

  static constexpr float kSwitchWait = 4.0f;
  static constexpr float kCoverWait = 1.0f;

  /// The engine's quality level names, read at start.
  std::vector<std::string> QualitySettingsNames;
  /// Its selected index is a quality level.
  ks::Ref<ks::Dropdown> qualitydropDown;

  /// The recorded one; when none is, the first found in the loaded scenes, recorded and kept across
  /// scene loads. Null when there is none.
  static Settings* Instance();

  /// Starts the change to the drop-down's level.
  void ChangeQualitySettings();

 protected:
  void on_start() override;

 private:
  ks::Routine ChangeQuality(int qualityValue);
};
