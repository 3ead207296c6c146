#pragma once
// The animator of a level prop (a container, a ramp): clips of key poses played on the prop's own
// transform in game time, started by named bool and trigger parameters the way the prop's contact
// components set them ("IsDown", "IsRotate", "IsUp", "Start"), or directly by clip name.
//
// A clip's keys are local poses relative to where the prop stood when the animator started, so one clip
// serves a prop wherever the level puts it. A finished clip holds its last key.
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"

class PropAnimator : public ks::Component {
 public:
  KS_COMPONENT(PropAnimator)

  /// A pose `time` seconds into a clip: an offset from the rest position and a turn (Euler angles in
  /// degrees) about the prop's own axes at rest.
  struct Key {
    float time = 0.0f;
    glm::vec3 offset{0.0f};
    glm::vec3 turn{0.0f};
  };
  struct Clip {
    std::string name;
    std::vector<Key> keys;  // in time order
  };
  /// What starts a clip: a bool parameter turning true, or a trigger parameter being set.
  struct Rule {
    std::string parameter;
    std::string clip;
  };

  std::vector<Clip> clips;
  std::vector<Rule> rules;

  void set_bool(std::string_view parameter, bool value);
  [[nodiscard]] bool get_bool(std::string_view parameter) const;
  void set_trigger(std::string_view parameter);
  /// Plays the clip called `name` from its start; an unknown name is logged and ignored.
  void play(std::string_view name);
  /// Plays the first clip (a legacy animation's default clip).
  void play();

  /// The clip playing or last played (empty before the first), and how far into it, in seconds.
  [[nodiscard]] const std::string& current_clip() const { return current_; }
  [[nodiscard]] float clip_time() const { return time_; }
  [[nodiscard]] bool is_playing() const { return playing_; }

 protected:
  void on_start() override;
  void on_update() override;

 private:
  void start_rules(std::string_view parameter);
  void apply(const Clip& clip, float t);
  [[nodiscard]] const Clip* find(std::string_view name) const;

  std::vector<std::pair<std::string, bool>> bools_;
  glm::vec3 rest_position_{0.0f};
  glm::quat rest_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  bool rest_taken_ = false;
  std::string current_;
  float time_ = 0.0f;
  bool playing_ = false;
};
