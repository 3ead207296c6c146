#pragma once
// A level run in the real gameplay scene, with what the gameplay tests reach for: the run manager, the
// ridden bike and its handlers, the release after the count-down, and contacts made the way a rider makes
// them (the bike put where a trigger is, then a physics step).
#include <string>

#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/runtime/runtime.h"
#include "scenes/gameplay_scene.h"
#include "src/gameplay/fule_dec.h"
#include "src/gameplay/game_manager2.h"
#include "src/gameplay/level_catalogue.h"
#include "src/gameplay/player_controller.h"
#include "src/gameplay/save_keys.h"
#include "tests/support/ads_support.h"
#include "tests/support/harness.h"

namespace gameplay_test {

constexpr const char* kCanvas = "GameCanvas/";
inline std::string ui(const std::string& path) { return kCanvas + path; }

struct RunOptions {
  int level = 1;
  bool tutorial_seen = true;
  int failures = 0;
  int balance = 0;
  int bike = 0;
  /// The start scene's ad networks first, with a rewarded ad loaded (for the rewarded buttons).
  bool rewarded_ads = false;
};

class LevelRun {
 public:
  explicit LevelRun(RunOptions o = {}) {
    if (o.rewarded_ads) ks::test::start_rewarded_ads(h);
    auto& s = h.store();
    ks::set(s, keys::Level, o.level);
    ks::set(s, keys::Tutorial, o.tutorial_seen ? 1 : 0);
    if (o.failures) ks::set(s, keys::FailCounter(o.level), o.failures);
    if (o.balance) ks::set(s, keys::Currency, o.balance);
    ks::set(s, keys::PlayerCar, o.bike);
    h.load(scenes::kGamePlay);
    h.frames(1);
  }

  ks::test::Harness h;

  GameManager2& run() { return *GameManager2::Instance(); }
  FuleDec& gauge() { return *FuleDec::Instance(); }
  ks::SceneObject& bike() { return *run().current_bike(); }
  PlayerController& controller() { return *bike().get_component<PlayerController>(); }
  ks::Rigidbody& body() { return *bike().get_component<ks::Rigidbody>(); }

  /// Runs until the count-down has let the bike go (3.5 s, after the 4 s information panel on coin levels).
  void release() {
    const bool coins = levels::is_coin_level(run().level());
    h.step(coins ? 7.6 : 3.6);
  }

  /// Puts the bike at `where` (world) and runs one frame, so its colliders meet whatever is there.
  void put_bike(glm::vec3 where) {
    bike().transform().set_position(where);
    h.frames(1);
  }

  /// A volume (trigger) or block tagged `tag` around the bike, met on the next physics step.
  ks::SceneObject& place_at_bike(const std::string& tag, bool trigger = true) {
    ks::SceneObject& o = h.engine().create_object("Test" + tag);
    o.set_tag(tag);
    o.transform().set_position(bike().transform().position() + glm::vec3(0.0f, 0.6f, 0.0f));
    auto& box = o.add_component<ks::BoxCollider>();
    box.set_size({1.0f, 1.0f, 1.0f});
    box.set_trigger(trigger);
    return o;
  }
};

}  // namespace gameplay_test
