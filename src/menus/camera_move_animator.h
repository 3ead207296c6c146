#pragma once
// Plays the menu camera's moves: each named move carries the camera's object from wherever it is to the
// move's pose (local position and rotation) over the move's length, scaled by the play speed, eased at
// both ends. Also holds the named flags a camera rig's moves are switched with.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"

class CameraMoveAnimator : public ks::Component {
 public:
  KS_COMPONENT(CameraMoveAnimator)

  struct Move {
    std::string name;
    glm::vec3 position{0.0f};
    glm::vec3 euler_degrees{0.0f};
    float seconds = 1.0f;  // at speed 1
  };
  /// Set in the scene.
  std::vector<Move> moves;

  /// Starts the move called `name` at `speed` (1 = its own length). An unknown name, or a speed that is
  /// not above 0, is logged and leaves the camera where it is.
  void play(std::string_view name, float speed);
  /// The move playing, or empty.
  [[nodiscard]] const std::string& playing() const { return playing_; }
  [[nodiscard]] bool is_playing() const { return !playing_.empty(); }
  /// The last move started (kept once it has ended).
  [[nodiscard]] const std::string& last_move() const { return last_; }

  void set_bool(const std::string& name, bool value) { flags_[name] = value; }
  /// False for a flag never set.
  [[nodiscard]] bool get_bool(const std::string& name) const;

  void describe(nlohmann::json& out) const override;

 protected:
  void on_update() override;

 private:
  std::unordered_map<std::string, bool> flags_;
  std::string playing_, last_;
  glm::vec3 from_position_{0.0f}, to_position_{0.0f};
  glm::quat from_rotation_{1, 0, 0, 0}, to_rotation_{1, 0, 0, 0};
  float length_ = 0.0f;
  float elapsed_ = 0.0f;
};
