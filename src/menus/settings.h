#pragma once
// The graphics quality drop-down. Its entries are the engine's quality levels in order; choosing one
// slides the panel manager's loading cover in, switches the level 4 s of game time later behind it, and
// slides the cover out 1 s after that. The level is not stored: it lasts until the game ends.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class Dropdown;
}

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
