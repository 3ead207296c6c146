#pragma once
// A ladder of rewarded-video buttons of which only the next one can be pressed. Each step's reward actions
// end with DozenReward(), which moves the ladder on; the player's place is kept in the saved game and the
// ladder starts over after its last step.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class Button;
}

class DozenVideoManager : public ks::Component {
 public:
  KS_COMPONENT(DozenVideoManager)

  /// The most recently created ladder.
  static DozenVideoManager* Instance();
  /// Steps completed in the current pass, as last read from or written to the saved game.
  static inline int watchedVideos = 0;

  // --- set in the scene ---
  std::vector<ks::Ref<ks::Button>> rewardedVideoButtons;
  /// The reward each step shows (its caption); the pay-out itself is in each button's actions.
  std::vector<int> rewardList;

  /// Moves the ladder on by one step (back to the first after the last).
  void DozenReward();
  void ShowRewardedVideoAd() {}

 protected:
  void on_awake() override;
  void on_enable() override;

 private:
  void ShowLadder();
};
