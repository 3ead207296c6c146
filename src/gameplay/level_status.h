#pragma once
// One button of the menu's level grid. Each time it is shown it reads the highest unlocked level and the
// level's star rating: a locked level greys out behind its lock; an open one takes its lock away, types its
// caption "Level N" letter by letter, brings in the star outlines after 2 s and the earned stars after 3 s.
// A click selects the level (UIManager::SelectLevel).
#include <string>
#include <vector>

#include <glm/gtc/type_precision.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class Button;
class PanelTween;
class SceneObject;
class Text;
}  // namespace ks

class LevelStatus : public ks::Component {
 public:
  KS_COMPONENT(LevelStatus)

  // --- set in the scene ---
  ks::Ref<ks::Button> levelButton;
  ks::Ref<ks::PanelTween> lockIcon;
  ks::Ref<ks::PanelTween> circle;
  ks::Ref<ks::SceneObject> BG;
  ks::Ref<ks::SceneObject> lightsIcons;
  ks::Ref<ks::SceneObject> borderIcons;
  ks::Ref<ks::SceneObject> upperBorder;
  ks::Ref<ks::Text> levelName;
  int levelNumber = 1;
  std::vector<ks::Ref<ks::PanelTween>> inActiveStars;
  std::vector<ks::Ref<ks::PanelTween>> activeStars;
  glm::u8vec4 activeColor{166, 33, 17, 255};
  glm::u8vec4 inActiveColor{125, 125, 125, 125};

  /// The button on this object, found at creation.
  ks::Ref<ks::Button> myButton;

  /// Takes the lock icon and its circle out.
  void FirstActiveAnimator();
  /// Brings in every star outline.
  void SecondActiveAnimator();
  /// Brings in as many filled stars as the level's stored rating (1 to 5; none for 0 or less).
  void ThirdActiveAnimator();
  /// Brings in the lock icon and its circle.
  void inActiveAnimator();
  /// Waits `delayTostart` game seconds, then shows `fullText` one more character every `speed` seconds.
  ks::Routine ShowText(std::string fullText, float speed, ks::Ref<ks::Text> targetText, float delayTostart);

 protected:
  void on_awake() override;
  void on_enable() override;

 private:
  ks::Routine StarsRoutine();
};
