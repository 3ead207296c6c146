#include "src/gameplay/game_manager2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "engine/audio/audio_source.h"
#include "engine/core/single_instance.h"
#include "engine/core/statics.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/text.h"
#include "src/gameplay/bike_body.h"
#include "src/gameplay/build_later.h"
#include "src/gameplay/count_down.h"
#include "src/gameplay/fule_dec.h"
#include "src/gameplay/level_catalogue.h"
#include "src/gameplay/save_keys.h"
#include "src/shared/currency_manager.h"
#include "src/shared/menu_board.h"

KS_STATIC_RESET({
  GameManager2::coinValue = 1;
  GameManager2::levelRunning = false;
  GameManager2::isGamePaused = false;
  GameManager2::isDoubleReward = false;
});

namespace {

constexpr int kMenuScene = 1;
constexpr float kEndPanelScale = 0.000001f;
constexpr float kPausedScale = 0.00001f;

void set_text(const ks::Ref<ks::Text>& text, std::string value) {
  if (text) text->set_text(std::move(value));
}

int twice(int coins) { return saturated_coins(2 * std::int64_t{coins}); }

}  // namespace

GameManager2* GameManager2::Instance() { return ks::SingleInstance<GameManager2>::get(); }

std::string_view GameManager2::praise(int failures) {
  constexpr std::array<std::string_view, 6> kPraise{
      "Amazing!\n You have completed on your first Go!",
      "Excellent!\n Quick Learner! Learnt after 1st Failure",
      "Brilliant!\n Fast Learner! Learnt after 2nd Failure",
      "Good!\n Passed in 3rd Try",
      "Fair!\n Passed in 4th Try",
      "Passed At Last",
  };
  return kPraise[static_cast<std::size_t>(std::clamp(failures, 0, 5))];
}

std::string_view GameManager2::fail_message(int failures) {
  constexpr std::array<std::string_view, 6> kMessages{
      "Ohhhh!\n Most of Players Failed 1st Time!",
      "Ouucch!\n Don't Worry! Control is Improving",
      "Failed Again!\n Keep On Learning, It's not much Difficult",
      "4th Try!\n Try To use Flip Control",
      "Well Nice Try!\n Better Luck Next Time!",
      "Try Try Again!\n Till You Succeed!",
  };
  return kMessages[static_cast<std::size_t>(std::clamp(failures, 0, 5))];
}

int GameManager2::stars(int failures) { return failures <= 4 ? 5 - std::max(failures, 0) : 1; }

GameManager2::Reward GameManager2::reward(int coins, float fuel_fill, float seconds, int failures,
                                          int tried_base) {
  Reward r;
  r.coins = coins;
  r.fuel = static_cast<int>(std::trunc(fuel_fill * 100.0f)) * 10;
  // A run over 300 s gives a negative timer bonus that lowers the total.
  r.timer = static_cast<int>(std::trunc(300.0f - seconds)) * 2;
  r.tries = tried_base / (std::max(failures, 0) + 1);
  return r;
}

// ------------------------------------------------------------------------------------------ lifecycle

void GameManager2::on_awake() {
  ks::SingleInstance<GameManager2>::claim(*this, ks::InstancePolicy::ReplaceWithNew);
  engine().time().set_time_scale(1.0f);
  tried_base_ = triedReward;
  // A pause or a double choice belongs to the scene it was made in: left set by a restart from the pause
  // panel or by leaving an unclaimed double, it would speed up this scene's panels or pay double here.
  isGamePaused = false;
  isDoubleReward = false;
  levelRunning = false;
  // The fuel gauge sits below the run: it learns from here whether a run is on and whom to tell that the
  // tank is empty.
  FuleDec::run_in_progress = [] { return levelRunning; };
  FuleDec::fail_run = [] {
    if (GameManager2* run = Instance()) run->LevelFail();
  };
}

void GameManager2::on_start() {
  engine().audio_listener().set_paused(false);
  engine().time().set_time_scale(1.0f);
  if (ks::SceneObject* bike = current_bike()) {
    if (auto* later = bike->get_component<BuildLater>()) later->run();
    bike->set_active(true);
  }
  set_text(collectedCoins, std::to_string(coinsInNumber));
  set_text(levelIndicator, fmt::format("{:02d}", level()));

  auto& store = engine().store();
  if (ks::get(store, keys::Tutorial) != 0) {
    StartGame();
  } else {
    ks::set(store, keys::Tutorial, 1);
    // The bike waits for the help panel's button like it waits for the count-down.
    set_bike_frozen(true);
    PanelAnimIn(helpPanel);
    PanelAnimIn(playPanel);
  }
  show_balance();
}

void GameManager2::on_update() {
  if (!handleBackKey || !engine().input().back_pressed()) return;
  if (escapeKey) {
    Exit();
    return;
  }
  PanelAnimIn(exitPanel);
  escapeKey = true;
}

int GameManager2::level() const { return ks::get(engine().store(), keys::Level); }

int GameManager2::failures() const {
  // A damaged count below 0 would divide the tries bonus by zero.
  return std::max(ks::get(engine().store(), keys::FailCounter(level())), 0);
}

int GameManager2::ridden_bike(int stored, std::size_t bikes) {
  return stored >= 0 && static_cast<std::size_t>(stored) < bikes ? stored : 0;
}

ks::SceneObject* GameManager2::current_bike() const {
  if (Bikes.empty()) return nullptr;
  const auto index =
      static_cast<std::size_t>(ridden_bike(ks::get(engine().store(), keys::PlayerCar), Bikes.size()));
  return Bikes[index] ? Bikes[index].get() : Bikes.front().get();
}

void GameManager2::set_bike_frozen(bool frozen) {
  ks::SceneObject* bike = current_bike();
  if (!bike || frozen == frozen_) return;
  frozen_ = frozen;
  // The release gives back what the bike had (the vehicle keeps it in the plane of the screen).
  if (frozen)
    before_freeze_ = freeze_body(*bike);
  else
    restore_body(*bike, before_freeze_);
}

// ------------------------------------------------------------------------------------ start sequence

void GameManager2::StartGame() {
  // A second tap on the help panel's button would run a second count-down and a second clock.
  if (started_) return;
  started_ = true;
  start_routine("CountingText", CountingText());
  levelRunning = true;
}

ks::Routine GameManager2::CountingText() {
  set_bike_frozen(true);
  if (levels::is_coin_level(level())) {
    PanelAnimIn(infoPanel);
    co_await ks::wait_seconds(4.0f);
    PanelAnimOut(infoPanel);
  }
  PanelAnimIn(startPanel);
  if (startPanel) {
    if (ks::SceneObject* child = startPanel->find_child(countDownChild)) {
      if (auto* animation = child->get_component<CountDown>()) animation->set_enabled(true);
    }
  }
  co_await ks::wait_seconds(3.5f);
  start_routine("TimeLeft", TimeLeft());
  PanelAnimOut(startPanel);
  PanelAnimIn(playPanel);
  set_bike_frozen(false);
}

ks::Routine GameManager2::TimeLeft() {
  // The clock runs on game time, so it stands still while the game is paused (time scale 0.00001) and a
  // pause never lowers the timer bonus. Each tick is due a whole second after the previous one was due, not
  // after the frame that saw it: waiting a second from each late frame would lose up to a frame per tick.
  double due = engine().time().game_time();
  for (;;) {
    due += 1.0;
    co_await ks::wait_until([this, due] { return engine().time().game_time() >= due - 1e-6; });
    time += 1.0f;
    const int seconds = static_cast<int>(time);
    set_text(TimeText, fmt::format("{:02d}:{:02d}", seconds / 60, seconds % 60));
  }
}

// ---------------------------------------------------------------------------------------- completion

void GameManager2::FireWorks() {
  // The bike's colliders each meet the finish; a run is won once.
  if (run_ended()) return;
  ended_ = End::Won;
  {
    // The stars and the unlock the win earned are one commit (the reward lines then find the unlock done).
    ks::Store::Batch batch(engine().store());
    PerfromanceRecorder();
    LevelUnlock();
  }
  levelRunning = false;
  PanelAnimOut(playPanel);
  start_routine([](GameManager2& self) -> ks::Routine {
    co_await ks::next_frame();
    self.LevelCompleted();
  }(*this));
  stop_routine("TimeLeft");
}

void GameManager2::LevelCompleted() {
  engine().time().set_time_scale(kEndPanelScale);
  PanelAnimIn(completePanel);
  PanelAnimIn(upperBarPanels);
  RewardsCalculator();
}

void GameManager2::RewardsCalculator() {
  for (auto* line :
       {&collectedCoinsCompletePanel, &levelTriedCoins, &totalCoins, &unUsedFuelCoins, &timerBonusCoins})
    set_text(*line, "0");
  show_balance();
  const int f = failures();
  set_text(triedTimeIndicator, std::to_string(f));
  triedReward = tried_base_ / (f + 1);
  set_text(exppressionWords, std::string(praise(f)));

  const Reward r = current_reward();
  count(0, r.coins, collectedCoinsCompletePanel, 0.0f);
  count(0, r.fuel, unUsedFuelCoins, 1.0f);
  count(0, r.timer, timerBonusCoins, 2.0f);
  count(0, r.tries, levelTriedCoins, 3.0f);
  count(0, std::max(r.total(), 0), totalCoins, 5.0f);
  LevelUnlock();
}

void GameManager2::LevelUnlock() {
  auto& store = engine().store();
  const int current = level();
  if (current >= ks::get(store, keys::LevelPassed))
    ks::set(store, keys::LevelPassed, std::min(current + 1, levels::max_level_passed()));
}

float GameManager2::fuel_fill() const {
  FuleDec* gauge = FuleDec::Instance();
  return gauge ? gauge->fill() : 0.0f;
}

GameManager2::Reward GameManager2::current_reward() const {
  Reward r = reward(coinsInNumber, fuel_fill(), time, 0, 0);
  r.tries = triedReward;
  return r;
}

void GameManager2::ClaimReward() {
  if (paid_) {
    engine().log().info("ClaimReward: already claimed");
    return;
  }
  paid_ = true;
  const Reward r = current_reward();
  // A claim never takes coins away, however long the run took.
  const int total = std::max(r.total(), 0);
  const int balance = CurrencyManager::currencyValue;
  if (!isDoubleReward) {
    count(r.coins, 0, collectedCoinsCompletePanel, 0.0f);
    count(r.fuel, 0, unUsedFuelCoins, 0.0f);
    count(r.timer, 0, timerBonusCoins, 0.0f);
    count(r.tries, 0, levelTriedCoins, 0.0f);
    count(total, 0, totalCoins, 0.0f);
    const int paid = saturated_coins(std::int64_t{balance} + total);
    count(balance, paid, upperBarCoinsPanels, 0.0f);
    CurrencyManager::currencyValue = paid;
  } else {
    count(twice(r.coins), 0, collectedCoinsCompletePanel, 0.0f);
    count(twice(r.fuel), 0, unUsedFuelCoins, 1.0f);
    count(twice(r.timer), 0, timerBonusCoins, 2.0f);
    count(twice(r.tries), 0, levelTriedCoins, 3.0f);
    count(twice(total), 0, totalCoins, 0.0f);
    const int paid = saturated_coins(std::int64_t{balance} + 2 * std::int64_t{total});
    count(balance, paid, upperBarCoinsPanels, 0.0f);
    CurrencyManager::currencyValue = paid;
  }
  PanelAnimOut(doubleButton);
  isDoubleReward = false;
  save_balance();
}

// The payout is in currencyValue: store it now, through the coin balance when there is one.
void GameManager2::save_balance() {
  if (CurrencyManager* coins = CurrencyManager::Instance()) {
    coins->SaveCurrencyValues();
    coins->GetCurrencyValue();
  } else {
    ks::set(engine().store(), keys::Currency, CurrencyManager::currencyValue);
  }
}

void GameManager2::DoubletheReward() {
  if (paid_) return;  // the payout is in the balance already; a double now would only carry to the next claim
  isDoubleReward = true;
  const Reward r = current_reward();
  const int total = std::max(r.total(), 0);
  count(r.coins, twice(r.coins), collectedCoinsCompletePanel, 0.0f);
  count(r.fuel, twice(r.fuel), unUsedFuelCoins, 1.0f);
  count(r.timer, twice(r.timer), timerBonusCoins, 2.0f);
  count(r.tries, twice(r.tries), levelTriedCoins, 3.0f);
  count(total, twice(total), totalCoins, 5.0f);
}

void GameManager2::PerfromanceRecorder() {
  ks::set(engine().store(), keys::Perform(level()), stars(failures()));
}

// ------------------------------------------------------------------------------------------- failure

void GameManager2::LevelFail() {
  // Two crash triggers in one step, or a crash and an empty tank, are still one failed run.
  if (run_ended()) return;
  ended_ = End::Failed;
  engine().time().set_time_scale(kEndPanelScale);
  levelRunning = false;
  stop_routine("TimeLeft");
  start_routine("FailCoRoutine", FailCoRoutine());
}

ks::Routine GameManager2::FailCoRoutine() {
  co_await ks::wait_real(2.0f);
  engine().time().set_time_scale(kEndPanelScale);
  PanelAnimIn(failPanel);
  PanelAnimIn(upperBarPanels);
  FailRewardCalculator();
  auto& store = engine().store();
  const ks::IntKey counter = keys::FailCounter(level());
  ks::set(store, counter, saturated_coins(std::int64_t{ks::get(store, counter)} + 1));
}

void GameManager2::FailRewardCalculator() {
  set_text(collectedCoinFailPanel, "0");
  set_text(totalCoinsFailPanel, "0");
  if (CurrencyManager* coins = CurrencyManager::Instance())
    coins->GetCurrencyValue();
  else
    CurrencyManager::currencyValue = ks::get(engine().store(), keys::Currency);
  show_balance();
  set_text(exppressionWordsFail, std::string(fail_message(failures())));
  count(0, coinsInNumber, collectedCoinFailPanel, 0.0f);
  count(0, coinsInNumber, totalCoinsFailPanel, 1.0f);
}

void GameManager2::FailPanelClaimReward() {
  if (paid_) {
    engine().log().info("FailPanelClaimReward: already claimed");
    return;
  }
  paid_ = true;
  const int c = isDoubleReward ? twice(coinsInNumber) : coinsInNumber;
  const int balance = CurrencyManager::currencyValue;
  const int paid = saturated_coins(std::int64_t{balance} + c);
  count(c, 0, collectedCoinFailPanel, 0.0f);
  count(c, 0, totalCoinsFailPanel, 0.0f);
  count(balance, paid, upperBarCoinsPanels, 0.0f);
  CurrencyManager::currencyValue = paid;
  PanelAnimOut(doubleButtonFail);
  isDoubleReward = false;
  save_balance();
}

void GameManager2::DoubletheRewardFail() {
  if (paid_) return;
  isDoubleReward = true;
  count(coinsInNumber, twice(coinsInNumber), collectedCoinFailPanel, 0.0f);
  count(coinsInNumber, twice(coinsInNumber), totalCoinsFailPanel, 3.0f);
}

// ------------------------------------------------------------------------------------ leaving the run

void GameManager2::SkipLevel() {
  auto& store = engine().store();
  {
    // The unlock and the stars of a skip are one commit.
    ks::Store::Batch batch(store);
    const int passed = ks::get(store, keys::LevelPassed);
    if (passed < levels::max_level_passed()) ks::set(store, keys::LevelPassed, passed + 1);
    PerfromanceRecorder();
  }
  MenuBoard::isNext = true;
  load_menu();
}

void GameManager2::Restart_Retry_Replay() { engine().scenes().load(engine().scenes().active_build_index()); }

void GameManager2::MainLoader(bool isNext) {
  MenuBoard::isNext = isNext;
  load_menu();
}

void GameManager2::ChangeBike() {
  MenuBoard::isBikeChanger = true;
  load_menu();
}

void GameManager2::load_menu() {
  // A crash, an empty tank or a finish silences the level; nothing in the menu turns the sound back on.
  engine().audio_listener().set_volume(1.0f);
  engine().scenes().load(kMenuScene);
}

void GameManager2::Pause() {
  engine().time().set_time_scale(kPausedScale);
  engine().audio_listener().set_paused(true);
  isGamePaused = true;
  PanelAnimIn(pausePanel);
}

void GameManager2::Resume() {
  engine().time().set_time_scale(1.0f);
  engine().audio_listener().set_paused(false);
  isGamePaused = false;
  PanelAnimOut(pausePanel);
}

void GameManager2::Exit() { engine().quit(); }

void GameManager2::ShowRewarded(const std::string& rewardItem) {
  ks::set(engine().store(), keys::Reward, rewardItem);
}

void GameManager2::OpenURL(const std::string& url) { engine().app().open_url(url); }

void GameManager2::coinUpdate() {
  if (coinAudio) coinAudio->play();
  coinsInNumber = saturated_coins(std::int64_t{coinsInNumber} + coinValue);
  set_text(collectedCoins, std::to_string(coinsInNumber));
}

// ---------------------------------------------------------------------------------------------- panels

void GameManager2::PanelAnimIn(ks::Ref<ks::SceneObject> panel) {
  // Over a paused game the panel comes in at once.
  panels_.show(*this, panel, isGamePaused ? 0.00005f : 0.5f, "GameManager2.PanelAnimIn");
}

void GameManager2::PanelAnimOut(ks::Ref<ks::SceneObject> panel) {
  panels_.hide(*this, panel, 2.0f, "GameManager2.PanelAnimOut");
}

// ------------------------------------------------------------------------------------------- helpers

void GameManager2::count(int from, int to, const ks::Ref<ks::Text>& text, float wait) {
  if (CurrencyManager* coins = CurrencyManager::Instance()) {
    start_routine(coins->CountTo(from, to, text, wait));
  } else {
    set_text(text, std::to_string(to));
  }
}

void GameManager2::show_balance() {
  set_text(upperBarCoinsPanels, std::to_string(CurrencyManager::currencyValue));
}
