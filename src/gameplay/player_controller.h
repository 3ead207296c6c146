#pragma once
// On the player's bike: builds the chosen level when the scene opens (switches its root on, tags its bare
// geometry as ground, puts the bike on the start point, sets up the coin target of a coin level), dresses
// the rider, and during the run decides what the bike's contacts mean: a crash, a win, a refuel, a coin
// toward the target, leaving the track and coming back to it.
#include <string>
#include <vector>

#include "engine/core/action_list.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class Image;
class SceneObject;
class Text;
}  // namespace ks

/// The coin target of one level: the text shown and the coin count that wins. A win count of 0 means the
/// level is not won by coins.
struct CoinTarget {
  std::string text;
  int win = 0;
};

class PlayerController : public ks::Component {
 public:
  KS_COMPONENT(PlayerController)

  // --- set in the scene ---
  ks::Ref<ks::SceneObject> LevelStartPosition;  // shared start of the finish levels
  ks::Ref<ks::SceneObject> Player;              // the bike: controller and body
  ks::Ref<ks::SceneObject> MainCam;
  std::vector<ks::Ref<ks::SceneObject>> LevelStartPosition1;  // starts of the coin levels, 0..9
  std::vector<ks::Ref<ks::SceneObject>> Levels;               // level roots, index = level - 1
  ks::Ref<ks::Image> fule_bar;
  ks::Ref<ks::SceneObject> InfoPanel;
  ks::Ref<ks::Text> TotalCoins;
  ks::Ref<ks::Text> CoinsCollected;
  ks::Ref<ks::Text> TotalCoinsPresent;
  ks::Ref<ks::SceneObject> BikeArrow;
  /// The coin target of each level (index = level - 1), from the level data.
  std::vector<CoinTarget> coinTargets;
  /// Run once the level is set up: scene-bound set-up of the level's pieces (the checkpoint chain).
  ks::ActionList onLevelReady;
  /// Scene-bound: run when the bike crashes, as the crash routine starts (its sound).
  ks::ActionList onCrash;

  // --- run state ---
  int CoinCounter = 0;                                 // coins collected toward the target
  int TotalCoinCounter = 0;                            // coins still in the level
  std::vector<ks::Ref<ks::SceneObject>> transForms;    // everything under the level root
  std::vector<ks::Ref<ks::SceneObject>> coinsPresent;  // the coins at set-up

  void levelManager();
  /// Paints the bike with the paint chosen in the garage for it (stored under "BikePaint<n>", else
  /// BikeColor::bikeColorCheck). Before any paint was ever chosen the bike keeps its own paint.
  void GetSaveColor();
  /// Dresses the rider in outfit `color` from the run manager's outfit list.
  void ApplyColor(int color);
  void CheckLevelStatus();

  /// What a contact with a trigger means for the bike; the physics layer calls it through the trigger hook.
  void OnTriggerEnter(ks::SceneObject& other);
  /// The same for a solid contact.
  void OnCollisionEnter(ks::SceneObject& other);

  /// A bike on its back or its side for this long (game seconds) during a run has crashed.
  static constexpr float kTippedCrashSeconds = 3.0f;
  /// How far from upright counts as tipped: the bike's up axis below this height (about 84 degrees).
  static constexpr float kTippedUpY = 0.1f;

 protected:
  void on_start() override;
  void on_trigger_enter(ks::Collider& other) override;
  void on_collision_enter(const ks::Collision& collision) override;
  void on_fixed_update() override;

 private:
  ks::Routine RotateCamera();
  ks::Routine Complete();
  void stop_bike();
  void show_arrow(bool on);
  [[nodiscard]] int win_count() const;
  int level_ = 0;
  float tipped_for_ = 0.0f;    // game seconds the bike has lain tipped over
  bool tipped_crash_ = false;  // a crash of the bike's own (tipped over, thrown) has started
};
