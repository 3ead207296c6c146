#pragma once
// The older level carousel: 21 level pages (locked by "LevelsUnlocked") and three bikes, of which bikes 1
// and 2 are bought with the balance "Score" (4000 and 8000). Choosing a bike stores "Bike" and loads the
// race "scene2" three seconds later; the menu music's position goes along in
// MainMenuController::PLaybackTime.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace ks {
class AudioSource;
class SceneObject;
class Text;
}  // namespace ks

class LevelSelectionController : public ks::Component {
 public:
  KS_COMPONENT(LevelSelectionController)

  std::vector<ks::Ref<ks::SceneObject>> Bikes;
  std::vector<ks::Ref<ks::SceneObject>> LevelButtons;
  std::vector<ks::Ref<ks::SceneObject>> LockImages;
  std::vector<ks::Ref<ks::SceneObject>> BuyBikeButton;
  ks::Ref<ks::SceneObject> LoadingPanel, SelectionPanel, BikePanel, SelectBike;
  int Length = 0;
  int a = 0;
  int b = 0;
  ks::Ref<ks::Text> Score;
  ks::Ref<ks::AudioSource> BGMusic;

  void NextLevel();
  void PreviousLevel();
  void SelectLevel(int Levelno);
  void NextBike();
  void PreviousBike();
  void OnSelectBike();
  void BacktoLevelSelection();
  void Back();
  void UnlockBike();

 protected:
  void on_start() override;

 private:
  ks::Routine LoadScene();
  void show_score();
  void show_bike_state();
};
