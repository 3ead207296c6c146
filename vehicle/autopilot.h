#pragma once
// A driver that rides the bike the way a steady player would, through the same virtual axes a player uses:
// the throttle open, the brake on down hills that would carry it off faster than the levels are laid out
// for, the bike kept parallel to the ground, and in the air turned to meet the slope it will land on.
// When the bike stalls against something it backs off and tries again.
//
// Its riding can be cut down to what a weaker player does (the throttle alone, no brakes, no lean in the
// air), which is how the levels' difficulty is measured.
#include <optional>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {

class BikeController;
class Rigidbody;

class Autopilot : public Component {
 public:
  KS_COMPONENT(Autopilot)

  /// How much of a rider's craft it uses.
  enum class Riding {
    Full,       // everything below
    Throttle,   // the throttle held open, nothing else: no brake, no lean, no backing off
    NoBrakes,   // never brakes to slow down (it still backs off when stuck)
    NoAirLean,  // never leans in the air (it still leans on the ground)
  };
  /// The names the command line takes: full, throttle, no-brakes, no-air-lean.
  [[nodiscard]] static std::optional<Riding> riding_named(std::string_view name);
  [[nodiscard]] static std::string_view name_of(Riding riding);
  /// The names joined with ", " (for messages and help).
  [[nodiscard]] static std::string_view riding_names();

  /// The bike to ride (on another object, or this one).
  Ref<BikeController> bike;
  /// 0..1: how hard it opens the throttle.
  float throttle = 1.0f;
  Riding riding = Riding::Full;

  /// It brakes above this speed (km/h): a starting bike's top speed on the flat, which the levels' jumps
  /// and drops are laid out for. Only a hill (or an upgraded bike) takes it faster.
  static constexpr float kSteadySpeed = 31.0f;

  /// The name it feeds the axes under.
  static constexpr const char* kSource = "autopilot";

 protected:
  void on_fixed_update() override;
  void on_disable() override;

 private:
  /// Angle in degrees (about Z) of the ground where the bike will come down; 0 (level) when the flight
  /// meets no ground or only walls (the face of a landing the jump falls short of).
  float landing_slope(const BikeController& b, const Rigidbody& body) const;

  float stalled_for_ = 0.0f;
  float backing_off_ = 0.0f;
};

}  // namespace ks
