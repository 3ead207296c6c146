/*
 * Steps through level pages with index a and bikes with index b, switching scene objects so that
 * the display follows the two counters. SelectLevel stores the level and swaps to the bike panel;
 * OnSelectBike stores the bike and starts the delayed scene change. Ownership, balance and unlock
 * count are read from the store on each call, not cached. The music position is picked up on entry
 * and saved on both ways out.
 */
#include "src/menus/level_selection_controller.h"

#include "engine/audio/audio_source.h"
#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/store/store.h"
#include "engine/ui/text.h"
#include "src/gameplay/save_keys.h"
#include "src/menus/main_menu_controller.h"

namespace {
constexpr int kLastPage = 20;
constexpr int kLastBike = 2;

void show(const std::vector<ks::Ref<ks::SceneObject>>& list, int i, bool on) {
  // The lower bound is tested before the cast, since a negative i would become a huge index. A
  // short list or an empty slot is skipped.
  if (i >= 0 && i < static_cast<int>(list.size()) && list[static_cast<std::size_t>(i)])
    list[static_cast<std::size_t>(i)]->set_active(on);
}
void show(const ks::Ref<ks::SceneObject>& o, bool on) {
  if (o) o->set_active(on);
}
}  // namespace

void LevelSelectionController::on_start() {
  engine().time().set_time_scale(1.0f);
  show_score();
  MainMenuController::resume_music(BGMusic);
}

void LevelSelectionController::show_score() {
  if (Score) Score->set_text("$ : " + std::to_string(ks::get(engine().store(), keys::Score)));
}

void LevelSelectionController::NextLevel() {
  const int unlocked = ks::get(engine().store(), keys::LevelsUnlocked);
  // The old lock and page go off before a moves. With unlocked at 5, stepping from 5 to 6 shows
  // the lock because 5 < 6.
  if (a <= 18) {
    show(LockImages, a, false);
    show(LevelButtons, a, false);
    ++a;
    if (unlocked < a) show(LockImages, a, true);
    show(LevelButtons, a, true);
  } else if (a == 19) {
    // The last page has no lock of its own and opens over page 19, which stays up beneath it.
    show(LockImages, 19, false);
    a = kLastPage;
    show(LevelButtons, a, true);
  }
}

void LevelSelectionController::PreviousLevel() {
  const int unlocked = ks::get(engine().store(), keys::LevelsUnlocked);
  if (a == kLastPage) {
    show(LevelButtons, kLastPage, false);
    a = 19;
    // NextLevel hid this lock when the last page opened, so it is decided again on the way back.
    if (unlocked < 19) show(LockImages, 19, true);
    show(LevelButtons, 19, true);
  } else if (a >= 1 && a <= 19) {
    show(LockImages, a, false);
    show(LevelButtons, a, false);
    --a;
    if (unlocked < a) show(LockImages, a, true);
    show(LevelButtons, a, true);
  }
}

void LevelSelectionController::SelectLevel(int Levelno) {
  ks::set(engine().store(), keys::Level, Levelno);
  show(SelectionPanel, false);
  show(BikePanel, true);
}

void LevelSelectionController::show_bike_state() {
  // Bike b is owned when the key named by its number holds that number (bike 0's "0" is never written,
  // so 0 == 0: the first bike is free).
  const bool owned = ks::get(engine().store(), keys::OwnedBikeDigit(b)) == b;
  show(BuyBikeButton, b, !owned);
  show(SelectBike, owned);
}

void LevelSelectionController::NextBike() {
  if (b >= kLastBike) return;
  show(Bikes, b, false);
  // show_bike_state touches only the current bike's buy button, so the old one must go off before
  // b changes.
  show(BuyBikeButton, b, false);
  ++b;
  show(Bikes, b, true);
  show_bike_state();
}

void LevelSelectionController::PreviousBike() {
  if (b <= 0) return;
  show(Bikes, b, false);
  show(BuyBikeButton, b, false);
  --b;
  show(Bikes, b, true);
  show_bike_state();
}

void LevelSelectionController::UnlockBike() {
  ks::Store& store = engine().store();
  const int score = ks::get(store, keys::Score);
  int price = 0;
  // Balance and bike must both match: 9000 with b at 2 pays 8000 and leaves 1000, while 5000 with
  // b at 2 returns without a write.
  if (score >= 4000 && b == 1)
    price = 4000;
  else if (score >= 8000 && b == 2)
    price = 8000;
  else
    return;
  // The bike and its price are one save.
  store.batch([&] {
    ks::set(store, keys::OwnedBikeDigit(b), b);
    ks::set(store, keys::Score, score - price);
  });
  show(BuyBikeButton, b, false);
  show(SelectBike, true);
  show_score();
}

void LevelSelectionController::OnSelectBike() {
  ks::set(engine().store(), keys::Bike, b);
  show(LoadingPanel, true);
  start_routine("LoadScene", LoadScene());
}

ks::Routine LevelSelectionController::LoadScene() {
  co_await ks::wait_seconds(3.0f);
  // Read after the wait, so the saved position is that of the moment of leaving.
  MainMenuController::save_music_position(BGMusic);
  engine().scenes().load("scene2");
}

void LevelSelectionController::BacktoLevelSelection() {
  show(BikePanel, false);
  show(SelectionPanel, true);
}

void LevelSelectionController::Back() {
  MainMenuController::save_music_position(BGMusic);
  engine().scenes().load(0);
}
