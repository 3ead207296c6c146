#pragma once
// The bike vehicle controller: drives the player's bike on the physics layer from the virtual axes
// ("Horizontal" leans, "Vertical" throttles and brakes). The game switches it on and off, reads its speed
// and writes the four settings the bike's upgrades give it.
#include "engine/core/component.h"

namespace ks {

class BikeController : public Component {
 public:
  KS_COMPONENT(BikeController)

  /// What the garage's upgrades set. Units are the game's own: top speed 30 is a starting bike, 70 a
  /// fully upgraded one.
  struct Settings {
    float top_speed = 30.0f;
    float drive_power = 1.0f;
    float brake_power = 15.0f;
    float wheelie_limit = 30.0f;
  };
  Settings settings;

  /// Off: no throttle, brake or lean is taken from the axes; the bike rolls freely.
  bool on = true;

  /// The current speed in the fuel gauge's units: 2 means crawling.
  [[nodiscard]] float current_speed() const { return current_speed_; }

 protected:
  float current_speed_ = 0.0f;
};

}  // namespace ks
