#pragma once
// The panel tween animator: slides, scales and fades a panel in and out through its UiRect's tween
// fields. Plays run in real time, so panels move while the game is paused (time scale 0 or nearly 0).
//
// The "hidden" state of a panel is its settings' starting point: moved by `move_from`, scaled by
// `scale_from`, at alpha `fade_from`. An in-tween goes from there to rest (no offset, scale 1, alpha 1);
// an out-tween goes from where the panel is to the hidden state. The animator never switches objects on
// or off: callers switch a panel on before its in-tween and off after its out-tween.
#include <glm/vec2.hpp>

#include "engine/core/component.h"

namespace ks {

class UiRect;

enum class Ease { Linear, InCubic, OutCubic, InOutCubic, OutBack };
/// Eases `t` (clamped to 0..1); every curve maps 0 to 0 and 1 to 1.
[[nodiscard]] float ease(Ease curve, float t);

class PanelTween : public Component {
 public:
  KS_COMPONENT(PanelTween)

  enum class Direction { Idle, In, Out };

  // --- per-panel settings, read when a play starts ---
  float in_duration = 0.5f;   // real seconds
  float out_duration = 0.5f;  // real seconds
  glm::vec2 move_from{0.0f};  // canvas units
  float scale_from = 1.0f;    // 1: no scaling
  float fade_from = 0.0f;     // 1: no fade
  Ease easing = Ease::OutCubic;
  float delay = 0.0f;  // real seconds before the play moves; the panel holds its starting values meanwhile
  /// The panel sits in its hidden state from the moment it is first switched on until its first play, so
  /// a panel switched on ahead of its in-tween does not flash at rest.
  bool start_hidden = true;

  /// Plays the in-tween on this panel and, with `with_children`, on every descendant that has an enabled
  /// PanelTween of its own (each with its own settings). A panel that is playing out takes over from its
  /// current values; otherwise it starts from its hidden state. Emits the trace event `panel` (dir "in")
  /// for this panel. A panel that is not active in the hierarchy, or has no UiRect, takes its end values
  /// at once (it has nothing to show); a missing UiRect is logged.
  void play_in(bool with_children = true);
  /// Plays the out-tween the same way, always from the current values (so it takes over from a running
  /// in-tween without a jump). Emits `panel` with dir "out".
  void play_out(bool with_children = true);

  /// A play (or its delay) is running on this panel.
  [[nodiscard]] bool is_playing() const { return dir_ != Direction::Idle; }
  [[nodiscard]] Direction direction() const { return dir_; }
  /// The time fraction of the running play, 0..1 (0 during the delay); 1 once a play has ended, 0 before
  /// the first.
  [[nodiscard]] float progress() const { return progress_; }

  void describe(nlohmann::json& out) const override;

 protected:
  void on_enable() override;
  void on_start() override;
  void on_update() override;
  /// Switching a panel off ends its play at the end values.
  void on_disable() override;

 private:
  struct Pose {
    glm::vec2 offset{0.0f};
    float scale = 1.0f;
    float alpha = 1.0f;
  };
  void play(Direction dir, bool with_children);
  void begin(Direction dir);
  void finish();
  void apply(const Pose& pose);
  [[nodiscard]] Pose hidden_pose() const { return {move_from, scale_from, fade_from}; }
  [[nodiscard]] Pose current_pose() const;
  UiRect* rect();

  Direction dir_ = Direction::Idle;
  Pose from_, to_;
  double start_ = 0.0;
  float duration_ = 0.0f;
  float delay_ = 0.0f;
  Ease ease_ = Ease::OutCubic;
  float progress_ = 0.0f;
  bool played_ = false;
  bool warned_ = false;
};

}  // namespace ks
