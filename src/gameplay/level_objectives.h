#pragma once
// The objective display of the chosen level (stored under "Level"): the level's objective number and one
// of five objective pictures, refreshed each time the display is shown.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class Image;
class Text;
}  // namespace ks

class LevelObjectives : public ks::Component {
 public:
  KS_COMPONENT(LevelObjectives)

  // --- set in the scene ---
  ks::Ref<ks::Text> objNumber;
  std::vector<ks::Ref<ks::Image>> objRepresentationInGame;
  /// The objective pictures by sprite name; levels 1, 6, 11, ... use the first, 2, 7, 12, ... the second.
  std::vector<std::string> objRepresentaion;
  /// The objective number of each level, index = level - 1.
  std::vector<int> levelObjs;

 protected:
  void on_enable() override;
};
