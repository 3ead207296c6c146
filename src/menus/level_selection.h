#pragma once
// The older single-scene selection menu: a chain of panels (main, bike, time of day, weather, level),
// three bikes of which two are bought with the balance "Coin", level buttons opened by "MissionCheck",
// best times, and a five-second loading pause before the scene "GamePlay". Its keys are its own ("Coin",
// "bike", "Bike", "PaidForBike2/3", "Mode", "DayNight", "Envio", "MissionCheck"); of the main game's it
// writes only "Level", the level the gameplay scene rides next.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "src/shared/classic_run.h"

namespace ks {
class Button;
class SceneObject;
class Slider;
class Text;
}  // namespace ks

class LevelSelection : public ks::Component {
 public:
  KS_COMPONENT(LevelSelection)

  /// Not set by this screen (kept for the scene files that read it).
  static LevelSelection* Instance();
  /// Set when this screen hands over to "GamePlay": that run is a run of the older screens, with their
  /// HUD. The gameplay scene reads and clears it. The flag itself is shared with the run's retry
  /// (src/shared/classic_run.h).
  static inline bool& GameLoad = classic_run::requested;

  ks::Ref<ks::SceneObject> MainPanel, BikeSelectionPanel, SettingPanel, ModePanel, LevelPanel, LevelPanel1,
      QuitPanel, DayNightPanel, LoadingPanel;
  ks::Ref<ks::SceneObject> Bike1, Bike2, Bike3;
  ks::Ref<ks::SceneObject> Ramp;
  ks::Ref<ks::SceneObject> EnvioPanel;
  ks::Ref<ks::SceneObject> LikeUsImage, RateUsImage, RateButton, FbButton, SelectButton;
  ks::Ref<ks::Slider> LoadingSlider;
  std::vector<ks::Ref<ks::Button>> b;
  std::vector<ks::Ref<ks::Button>> b1;
  ks::Ref<ks::Button> Mode2Button;
  ks::Ref<ks::Text> CashText;
  ks::Ref<ks::SceneObject> NextButton;
  ks::Ref<ks::SceneObject> Buy1, Buy2;
  ks::Ref<ks::SceneObject> Lock1, Lock2;
  ks::Ref<ks::SceneObject> NoCoinsPanel;
  ks::Ref<ks::SceneObject> DusHazar, AtharaHazar;
  std::vector<ks::Ref<ks::Text>> BestTimeText;
  bool gameLoaded = false;

  void OnClicPlay();
  void OnClickSettings();
  void OnOk();
  void OnClickBikeSelected();
  void OnClickEasy();
  void OnDayClick();
  void OnNightClick();
  void OnRainClick();
  void OnSnowClick();
  void OnClearClick();
  /// Stores "Level" = l and loads "GamePlay" after the 5 s loading pause.
  void OnLevelSelect(int l);
  void OnBusSelect();
  void OnBuyClickPaidOne();
  void OnBuyClickPaidTwo();
  void OnBikeSelect();
  void onQuit();
  void OnClickYes();
  void OnClickNo();
  void OnClickGarageBack();
  void OnClickModeBack();
  void OnClickDayNightBack();
  void OnClickEnvioBack();
  void OnClickLevelBack();
  void OnClickLevelBack1();
  void OpenURL(const std::string& url);

 protected:
  void on_awake() override;
  void on_start() override;

 private:
  ks::Routine Loadding();
  ks::Routine NoEnoughCoins();
  void buy(int price, const ks::Ref<ks::SceneObject>& buy, const ks::Ref<ks::SceneObject>& lock,
           const ks::Ref<ks::SceneObject>& badge, int bike);
  void show_only(const ks::Ref<ks::SceneObject>& bike);
};
