#pragma once
// The run manager of the gameplay scene: one attempt at a level from the scene's opening until the player
// leaves it. Shows the chosen bike, runs the start sequence (help, information panel, count-down, release
// of the bike), keeps the clock, and ends the run won (stars, unlock, the four reward lines, claim and
// double) or failed (the consolation payout and the failure counter). Also pause, resume, the back key,
// skip, restart, return to the menu and change of bike.
//
// Reached through Instance() by the bike's triggers, the fuel gauge and the coin pickups; the rest are
// button handlers wired in the scene. Panels are scene objects with a PanelTween.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/ui/panel_moves.h"
#include "src/gameplay/bike_body.h"

namespace ks {
class AudioSource;
class SceneObject;
class Text;
}  // namespace ks

/// The textures of one rider outfit, by asset name.
struct DriverThingsGame {
  std::string helmet;
  std::string body;
};

class GameManager2 : public ks::Component {
 public:
  KS_COMPONENT(GameManager2)

  /// The run manager of the current gameplay scene (each new one replaces the previous); null outside it.
  static GameManager2* Instance();

  // --- statics that cross scenes ---
  static inline int coinValue = 1;            // coins added per coinUpdate
  static inline bool levelRunning = false;    // between StartGame and the end of the run
  static inline bool isGamePaused = false;    // the pause panel is open
  static inline bool isDoubleReward = false;  // the player chose to double the payout shown

  // --- set in the scene ---
  std::vector<ks::Ref<ks::SceneObject>> Bikes;  // indexed by the stored PlayerCar
  ks::Ref<ks::Text> collectedCoins;
  ks::Ref<ks::Text> levelIndicator;
  ks::Ref<ks::Text> TimeText;
  ks::Ref<ks::Text> upperBarCoinsPanels;
  ks::Ref<ks::SceneObject> upperBarPanels;
  ks::Ref<ks::SceneObject> playPanel;
  ks::Ref<ks::SceneObject> pausePanel;
  ks::Ref<ks::SceneObject> exitPanel;
  ks::Ref<ks::SceneObject> helpPanel;
  ks::Ref<ks::SceneObject> infoPanel;
  ks::Ref<ks::SceneObject> startPanel;
  ks::Ref<ks::SceneObject> doubleButtonFail;
  ks::Ref<ks::Text> exppressionWordsFail;
  ks::Ref<ks::Text> collectedCoinFailPanel;
  ks::Ref<ks::Text> totalCoinsFailPanel;
  ks::Ref<ks::SceneObject> failPanel;
  ks::Ref<ks::SceneObject> doubleButton;
  ks::Ref<ks::Text> exppressionWords;
  ks::Ref<ks::Text> collectedCoinsCompletePanel;
  ks::Ref<ks::Text> unUsedFuelCoins;
  ks::Ref<ks::Text> timerBonusCoins;
  ks::Ref<ks::Text> levelTriedCoins;
  ks::Ref<ks::Text> totalCoins;
  ks::Ref<ks::SceneObject> completePanel;
  ks::Ref<ks::Text> triedTimeIndicator;
  ks::Ref<ks::AudioSource> BGMusic;
  ks::Ref<ks::AudioSource> coinAudio;
  std::vector<DriverThingsGame> driverDeatils;  // indexed by the stored Dress
  /// Name of the count-down child of startPanel whose animation the start sequence switches on.
  std::string countDownChild = "CountDown";

  // --- run state ---
  int coinsInNumber = 0;
  int triedReward = 2000;  // tries bonus; the base before the division by failures + 1
  float time = 0.0f;       // elapsed run time in whole seconds

  // --- operations ---
  void StartGame();
  void FireWorks();
  void LevelCompleted();
  void ClaimReward();
  void DoubletheReward();
  void LevelFail();
  void FailPanelClaimReward();
  void DoubletheRewardFail();
  void SkipLevel();
  void Restart_Retry_Replay();
  void MainLoader(bool isNext);
  void ChangeBike();
  void Pause();
  void Resume();
  void Exit();
  void ShowRewarded(const std::string& rewardItem);
  void OpenURL(const std::string& url);
  void coinUpdate();
  /// Switches the panel on and plays its in-tweens 0.5 s of real time later (at once while paused).
  void PanelAnimIn(ks::Ref<ks::SceneObject> panel);
  /// Plays the panel's out-tweens and switches it off 2 s of real time later. The latest show or hide of
  /// a panel wins, as on the menu.
  void PanelAnimOut(ks::Ref<ks::SceneObject> panel);
  void PerfromanceRecorder();

  // --- what other gameplay parts read ---
  /// The stored level being played (1..levels::count() for a real level).
  [[nodiscard]] int level() const;
  /// Failures of this level before the current run (a damaged negative count reads as 0).
  [[nodiscard]] int failures() const;
  /// The bike being ridden: Bikes[PlayerCar], or the first bike when the stored index has no bike.
  [[nodiscard]] ks::SceneObject* current_bike() const;
  /// Which of `bikes` roster bikes a stored PlayerCar rides: itself, or the first when it names none (the
  /// garage stores only indices of the roster).
  [[nodiscard]] static int ridden_bike(int stored, std::size_t bikes);
  /// True once this run has ended, won or failed; later ends are ignored.
  [[nodiscard]] bool run_ended() const { return ended_ != End::None; }
  [[nodiscard]] bool run_won() const { return ended_ == End::Won; }

  // --- the tables of the end panels ---
  [[nodiscard]] static std::string_view praise(int failures);
  [[nodiscard]] static std::string_view fail_message(int failures);
  /// Stars for a win after `failures` earlier failures: 5 less one per failure, at least 1.
  [[nodiscard]] static int stars(int failures);
  /// The four parts of a won run's payout.
  struct Reward {
    int coins = 0, fuel = 0, timer = 0, tries = 0;
    /// The sum, clamped to the int range.
    [[nodiscard]] int total() const {
      const std::int64_t sum = std::int64_t{coins} + fuel + timer + tries;
      return static_cast<int>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
    }
  };
  [[nodiscard]] static Reward reward(int coins, float fuel_fill, float seconds, int failures, int tried_base);

  /// Scene setting: off where another HUD owns the back key (the older screens' runs), so one press is
  /// never read twice.
  bool handleBackKey = true;

 protected:
  void on_awake() override;
  void on_start() override;
  void on_update() override;

 private:
  void save_balance();
  enum class End { None, Won, Failed };
  ks::Routine CountingText();
  ks::Routine TimeLeft();
  ks::Routine FailCoRoutine();
  void RewardsCalculator();
  void FailRewardCalculator();
  void LevelUnlock();
  [[nodiscard]] Reward current_reward() const;
  [[nodiscard]] float fuel_fill() const;
  /// Starts the coin balance's count on `text` after `wait` real seconds (or shows `target` at once when
  /// there is no coin balance in the game).
  void count(int from, int to, const ks::Ref<ks::Text>& text, float wait);
  void show_balance();
  void set_bike_frozen(bool frozen);
  void load_menu();

  BodyState before_freeze_;
  bool frozen_ = false;
  int tried_base_ = 2000;  // triedReward as the scene set it, so a repeated calculation divides once
  bool escapeKey = false;
  bool started_ = false;  // StartGame has run
  bool paid_ = false;     // the payout of this run's end panel has been claimed
  End ended_ = End::None;
  ks::PanelMoves panels_;
};
