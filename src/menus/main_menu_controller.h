#pragma once
// The older two-mode main menu: mode 1 is always open, mode 2 is bought once for 10000 of "Score"; each
// mode loads its own level-select scene ("LevelSelection", "LevelSelection2"). Also store links, a sound
// switch (not stored) and quitting. The menu music's playback position is handed from scene to scene in
// PLaybackTime, so the music runs on across the older menus.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class AudioSource;
class SceneObject;
class Text;
}  // namespace ks

class MainMenuController : public ks::Component {
 public:
  KS_COMPONENT(MainMenuController)

  ks::Ref<ks::SceneObject> LoadingPanel;
  ks::Ref<ks::SceneObject> SoundOn;
  ks::Ref<ks::SceneObject> SoundOff;
  ks::Ref<ks::SceneObject> ModePanel;
  ks::Ref<ks::SceneObject> ModeLock2;
  ks::Ref<ks::SceneObject> MQ2;
  ks::Ref<ks::SceneObject> MainMenu;
  /// The menu music's position in seconds, carried between the older menu scenes (0 at process start).
  static inline float PLaybackTime = 0.0f;
  ks::Ref<ks::AudioSource> BGMusic;
  ks::Ref<ks::Text> Score;

  // Store links (settings): the app page is <storeAddress>/store/apps/details?id=<id>, the maker's page
  // <storeAddress>/store/apps/developer?id=<developerName>. The values are percent-encoded.
  std::string storeAddress = "https://store.example.com";
  std::string appId = "com.kickstand.game";
  std::string developerName = "Kickstand Games";
  std::string otherGame1 = "com.kickstand.ridgerun";
  std::string otherGame2 = "com.kickstand.canyondash";

  void Play();
  void BackMode();
  void Mode1();
  void Mode2();
  void Mode2Lock();
  /// Buys mode 2 for 10000 of "Score"; with less, nothing happens.
  void Yes1();
  void No();
  void RateUs();
  void MoreGames();
  void AD1();
  void AD2();
  void Quit();
  void TurnSoundOn();
  void TurnSoundOff();
  void Load();

  /// The address RateUs, MoreGames, AD1 and AD2 open for a store page.
  [[nodiscard]] std::string store_page(std::string_view path, std::string_view id) const;

  /// Copies the music's position into PLaybackTime (every scene change from the older menus does).
  static void save_music_position(const ks::Ref<ks::AudioSource>& music);
  /// Starts `music` at PLaybackTime.
  static void resume_music(const ks::Ref<ks::AudioSource>& music);

 protected:
  void on_start() override;

 private:
  void show_score();
  void load_mode(const char* scene);
};
