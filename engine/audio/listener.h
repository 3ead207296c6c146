#pragma once
// The global audio listener: one pause switch and one master volume for every sound of the game, and the
// place sounds are heard from. Audio back-ends read it each frame.
#include <algorithm>
#include <functional>

#include <glm/vec3.hpp>

namespace ks {

class AudioListener {
 public:
  [[nodiscard]] bool paused() const { return paused_; }
  void set_paused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    notify();
  }
  [[nodiscard]] float volume() const { return volume_; }
  /// Clamped to 0..1; a NaN reads as silence.
  void set_volume(float volume) {
    const float v = volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f;
    if (v == volume_) return;
    volume_ = v;
    notify();
  }

  /// Where the player hears from, and which way is their right. Only sources with a spatial blend above 0
  /// care: they fade with distance from here and pan to their side. Whoever moves the camera sets it.
  [[nodiscard]] const glm::vec3& position() const { return position_; }
  [[nodiscard]] const glm::vec3& right() const { return right_; }
  void set_pose(const glm::vec3& position, const glm::vec3& right) {
    position_ = position;
    right_ = right;
  }

  /// Called after each change of the pause or the volume, so the audio device can apply it at the moment
  /// it was made rather than at its next update. One observer; null removes it.
  void set_observer(std::function<void()> observer) { observer_ = std::move(observer); }

 private:
  void notify() {
    if (observer_) observer_();
  }

  std::function<void()> observer_;
  bool paused_ = false;
  float volume_ = 1.0f;
  glm::vec3 position_{0.0f};
  glm::vec3 right_{1.0f, 0.0f, 0.0f};
};

}  // namespace ks
