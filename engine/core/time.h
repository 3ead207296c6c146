#pragma once
// Game and real clocks. Game time = real time x time scale. Headless runs and tests use a manual clock
// advanced by a fixed frame length, so a run is deterministic and goes as fast as the CPU allows.
#include <chrono>
#include <cstdint>
#include <functional>

namespace ks {

/// A source of real (wall-clock) seconds.
class Clock {
 public:
  virtual ~Clock() = default;
  [[nodiscard]] virtual double now() = 0;
};

class SteadyClock final : public Clock {
 public:
  double now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
};

/// Moves only when told to.
class ManualClock final : public Clock {
 public:
  double now() override { return now_; }
  void advance(double seconds) { now_ += seconds; }

 private:
  double now_ = 0.0;
};

class Time {
 public:
  static constexpr float kFixedDelta = 0.02f;
  /// The longest real frame the game accounts for; a longer hitch is treated as this long.
  static constexpr float kMaxDelta = 0.25f;

  /// Seconds of real time since the engine started.
  [[nodiscard]] double real_time() const { return real_time_; }
  /// Seconds of game time since the engine started (scaled).
  [[nodiscard]] double game_time() const { return game_time_; }
  /// This frame's scaled length; inside a physics step, the fixed step length.
  [[nodiscard]] float delta_time() const { return in_fixed_step_ ? kFixedDelta : delta_; }
  /// This frame's real length.
  [[nodiscard]] float unscaled_delta_time() const { return unscaled_delta_; }
  [[nodiscard]] float fixed_delta_time() const { return kFixedDelta; }
  [[nodiscard]] double fixed_time() const { return fixed_time_; }
  [[nodiscard]] std::uint64_t frame_count() const { return frame_; }
  [[nodiscard]] bool in_fixed_step() const { return in_fixed_step_; }

  [[nodiscard]] float time_scale() const { return scale_; }
  /// Negative scales are a programmer's mistake and read as 0. Listeners hear every change.
  void set_time_scale(float scale);
  void set_scale_listener(std::function<void(float)> listener) { on_scale_ = std::move(listener); }

  // --- driven by the engine's frame ---
  /// Starts a frame `real_delta` seconds after the previous one.
  void begin_frame(double real_delta);
  /// How many fixed steps this frame owes; consumes them from the accumulator.
  int take_fixed_steps();
  void begin_fixed_step() { in_fixed_step_ = true; }
  void end_fixed_step() {
    in_fixed_step_ = false;
    fixed_time_ += kFixedDelta;
  }

 private:
  double real_time_ = 0.0;
  double game_time_ = 0.0;
  double fixed_time_ = 0.0;
  double accumulator_ = 0.0;
  float delta_ = 0.0f;
  float unscaled_delta_ = 0.0f;
  float scale_ = 1.0f;
  std::uint64_t frame_ = 0;
  bool in_fixed_step_ = false;
  std::function<void(float)> on_scale_;
};

}  // namespace ks
