/*
 * Drives the menu by switching panels, and keeps the mode purchase and balance in the store. Play
 * leads to the mode panel, from which load_mode covers the screen and requests the chosen scene.
 * Buying goes through MQ2: Mode2Lock shows it, No hides it, and Yes1 hides it after a paid unlock.
 * The two static music helpers share PLaybackTime, so other menu controllers can use them without
 * an instance of this class.
 */
#include "src/menus/main_menu_controller.h"

#include <fmt/format.h>

#include "engine/app/app.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/listener.h"
#include "engine/core/scene_object.h"
#include "engine/core/statics.h"
#include "engine/runtime/runtime.h"
#include "engine/store/store.h"
#include "engine/ui/text.h"
#include "src/gameplay/save_keys.h"

KS_STATIC_RESET({ MainMenuController::PLaybackTime = 0.0f; });

namespace {
void show(const ks::Ref<ks::SceneObject>& o, bool on) {
  if (o) o->set_active(on);
}
constexpr int kMode2Price = 10000;
}  // namespace

// Without a source the earlier position is kept, not reset to zero.
void MainMenuController::save_music_position(const ks::Ref<ks::AudioSource>& music) {
  if (music) PLaybackTime = music->time();
}

void MainMenuController::resume_music(const ks::Ref<ks::AudioSource>& music) {
  if (!music) return;
  // The position is set before play, so a stopped source starts from there; one already playing is
  // only moved.
  music->set_time(PLaybackTime);
  if (!music->is_playing()) music->play();
}

void MainMenuController::on_start() {
  engine().time().set_time_scale(1.0f);
  resume_music(BGMusic);
  // Load hides the loading panel, so a panel that is on when the scene starts goes away after
  // three seconds.
  invoke("Load", 3.0f, [this] { Load(); });
  show_score();
  // Any value other than 1 leaves the lock object as the scene set it.
  if (ks::get(engine().store(), keys::ModeLock2) == 1) show(ModeLock2, false);
}

void MainMenuController::show_score() {
  if (Score) Score->set_text("$ : " + std::to_string(ks::get(engine().store(), keys::Score)));
}

void MainMenuController::Play() {
  show(MainMenu, false);
  show(ModePanel, true);
}

void MainMenuController::BackMode() {
  show(MainMenu, true);
  show(ModePanel, false);
}

void MainMenuController::load_mode(const char* scene) {
  show(LoadingPanel, true);
  engine().scenes().load(scene);
  save_music_position(BGMusic);
}

void MainMenuController::Mode1() { load_mode("LevelSelection"); }
void MainMenuController::Mode2() { load_mode("LevelSelection2"); }
void MainMenuController::Mode2Lock() { show(MQ2, true); }
void MainMenuController::No() { show(MQ2, false); }

void MainMenuController::Yes1() {
  ks::Store& store = engine().store();
  const int score = ks::get(store, keys::Score);
  // A balance of exactly 10000 is enough and leaves 0; 12500 leaves 2500.
  if (score < kMode2Price) return;
  // The unlock and the charge are one save: a kill between them must not leave one without the other.
  store.batch([&] {
    ks::set(store, keys::ModeLock2, 1);
    ks::set(store, keys::Score, score - kMode2Price);
  });
  show(MQ2, false);
  show(ModeLock2, false);
  show_score();
}

std::string MainMenuController::store_page(std::string_view path, std::string_view id) const {
  // Only the id is encoded; the path goes in as written, so its slashes survive.
  return fmt::format("{}{}?id={}", storeAddress, path, ks::App::url_encode(id));
}

void MainMenuController::RateUs() { engine().app().open_url(store_page("/store/apps/details", appId)); }
void MainMenuController::MoreGames() {
  engine().app().open_url(store_page("/store/apps/developer", developerName));
}
void MainMenuController::AD1() { engine().app().open_url(store_page("/store/apps/details", otherGame1)); }
void MainMenuController::AD2() { engine().app().open_url(store_page("/store/apps/details", otherGame2)); }
void MainMenuController::Quit() { engine().quit(); }

void MainMenuController::TurnSoundOn() {
  show(SoundOn, true);
  show(SoundOff, false);
  engine().audio_listener().set_volume(1.0f);
}

void MainMenuController::TurnSoundOff() {
  show(SoundOff, true);
  show(SoundOn, false);
  // This mutes at the listener and does not stop BGMusic, so TurnSoundOn only has to restore the
  // volume.
  engine().audio_listener().set_volume(0.0f);
}

void MainMenuController::Load() { show(LoadingPanel, false); }
