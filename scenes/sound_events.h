#pragma once
// Scene events the gameplay scene hangs its sounds on: an object being switched on (a panel coming in),
// and the bike coming down after a jump.
#include "engine/core/action_list.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class BikeController;
}

/// Runs `shown` each time its object is switched on.
class WhenShown : public ks::Component {
 public:
  KS_COMPONENT(WhenShown)

  ks::ActionList shown;

 protected:
  void on_enable() override;
};

/// On a bike: runs `landed` when a wheel meets the ground after a jump, both wheels off it for at least
/// kMinAirTime of game time, while the bike is ridden (not held for the count-down or after the run).
class TyreLanding : public ks::Component {
 public:
  KS_COMPONENT(TyreLanding)

  /// Shorter hops (a bump, a plank's edge) make no landing.
  static constexpr float kMinAirTime = 0.35f;

  ks::Ref<ks::BikeController> bike;
  ks::ActionList landed;

 protected:
  void on_fixed_update() override;

 private:
  float air_time_ = 0.0f;
};
