#pragma once
// Moves its object along a path through key points in game time: a smooth curve (Catmull-Rom) through the
// points' positions, the object turned to look at a point that travels a second curve through the points'
// look targets, or left turned as it is. Cameras fly with it (a showcase's fly-by); a prop can ride it.
//
// Depends on: core (component, transform, time).
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"

namespace ks {

class PathAnimator final : public Component {
 public:
  KS_COMPONENT(PathAnimator)

  struct Point {
    glm::vec3 position{0.0f};
    glm::vec3 look_at{0.0f, 0.0f, 1.0f};  // world point the object faces here (when `look`)
  };
  /// The path, in world space. Fewer than two points: the object stands on the first one (if any).
  std::vector<Point> points;
  /// Seconds of game time for the whole path: first point to last, or round to the first when looping.
  float duration = 10.0f;
  /// A looping path closes on itself and starts over; an open one stops on its last point.
  bool loop = true;
  /// False: only the position follows the path.
  bool look = true;
  bool play_on_start = true;

  void play();
  void pause();
  [[nodiscard]] bool is_playing() const { return playing_; }
  /// Back to the start of the path, the object put there at once; playing or paused as before.
  void rewind_and_show();
  /// Seconds into the path.
  [[nodiscard]] float time() const { return time_; }

  /// Where the path is `t` seconds in (wrapped when looping, held at the ends otherwise).
  [[nodiscard]] glm::vec3 position_at(float t) const;
  [[nodiscard]] glm::vec3 look_target_at(float t) const;

 protected:
  void on_start() override;
  /// Advances by the frame's game time: a time scale of 0 holds the object where it is.
  void on_update() override;

 private:
  template <class Get>
  glm::vec3 sample(float t, Get get) const;
  void show();

  float time_ = 0.0f;
  bool playing_ = false;
};

}  // namespace ks
