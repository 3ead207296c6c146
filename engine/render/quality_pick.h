#pragma once
// The graphics quality a game picks for itself on its first start: the richest level whose drawn frames
// hold the 60 Hz frame on this machine, found by drawing a few frames at each level from the richest down.
// The start scene is what is drawn meanwhile. It has no mirrors and little to simulate, so each rung knows
// how much dearer the menu and the levels draw than the start scene there, and a rung holds when its start
// frames times that stay within the 60 Hz frame.
//
//   auto& picker = engine.add_service(std::make_unique<ks::QualityPicker>(engine, renderer, done,
//   keep_going));
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/quality.h"

namespace ks {

class Renderer;

/// One step of the ladder: a quality level drawn at a render scale, in a frame at a frame scale.
struct QualityRung {
  int level = 0;
  float render_scale = 1.0f;
  /// The menu's frame over the start scene's at this rung (the mirrors, mostly).
  float game_over_start = 1.0f;
  float frame_scale = 1.0f;
};

/// Sets `renderer` to `rung`: its level, render scale and frame scale.
void apply_quality_rung(Renderer& renderer, const QualityRung& rung);

/// Richest first: every level at its own scale, then the cheapest with a smaller 3D view still, and last
/// with the whole frame at half size (for a machine that misses the frame even there).
[[nodiscard]] std::span<const QualityRung> quality_pick_ladder();

/// The frame the game's frames must hold: 60 Hz.
inline constexpr double kQualityPickBudgetMs = 1000.0 / 60.0;

/// The figure a rung's frames are judged by: the time three quarters of them stay within (one slow frame
/// on a busy machine does not sink a level, a steady miss does). 0 for none.
[[nodiscard]] double quality_pick_figure(std::span<const double> frame_ms);

struct QualityPickStep {
  std::size_t rung = 0;  // the rung to measure next, or the one chosen
  bool done = false;
  bool holds = false;  // the chosen rung's frames are within the budget (false: the last rung, missing it)
};
/// Whether start-scene frames measured at `rung` hold `budget_ms` in the game: their figure times the
/// rung's game_over_start. No frames never hold.
[[nodiscard]] bool quality_rung_holds(const QualityRung& rung, std::span<const double> frame_ms,
                                      double budget_ms = kQualityPickBudgetMs);
/// After measuring `frame_ms` at rung `rung` of `ladder`: done there when it holds or is the last rung,
/// else on to the next one down.
[[nodiscard]] QualityPickStep quality_pick_next(std::span<const QualityRung> ladder, std::size_t rung,
                                                std::span<const double> frame_ms,
                                                double budget_ms = kQualityPickBudgetMs);

struct QualityPickResult {
  QualityRung chosen;
  bool holds = false;
  /// Ended early (the start scene was over) with the rung being measured or the next one down.
  bool interrupted = false;
  double budget_ms = kQualityPickBudgetMs;
  /// Each rung tried, with its figure (quality_pick_figure) and the frames measured.
  struct Tried {
    QualityRung rung;
    double figure_ms = 0.0;
    int frames = 0;
  };
  std::vector<Tried> tried;
  /// "Ultra 14.7 ms (x1.6), High 13.4 ms (x1.5), Medium 11.3 ms (x1.3) -> Medium (budget 16.7 ms)".
  [[nodiscard]] std::string summary() const;
};

/// Runs the pick as a poll stage of `engine`: each frame it reads the frame just drawn, moves down the
/// ladder as rungs miss, and when it is done sets the renderer to the chosen rung, stops timing frames and
/// calls `chosen` once. `keep_going` is asked every frame; false ends the pick at once with what was
/// measured (interrupted); cut short before any rung could be judged, it goes back to the level it
/// started from and `chosen` is not called. A renderer that draws nothing is never measured: the pick ends on
/// its first frame with the current level unchanged and `chosen` is not called.
class QualityPicker final : public FrameStage {
 public:
  /// Frames drawn at a rung before any is measured (a new level's programs are built on its first
  /// frames), and frames measured.
  static constexpr int kWarmupFrames = 3;
  static constexpr int kMeasuredFrames = 8;

  QualityPicker(Engine& engine, Renderer& renderer, std::function<void(const QualityPickResult&)> chosen,
                std::function<bool()> keep_going);
  ~QualityPicker() override;
  QualityPicker(const QualityPicker&) = delete;
  QualityPicker& operator=(const QualityPicker&) = delete;

  void run(float dt) override;
  [[nodiscard]] bool finished() const { return finished_; }

 private:
  void start_rung(std::size_t rung);
  void finish(QualityPickStep step, bool interrupted);

  Engine& engine_;
  Renderer& renderer_;
  std::function<void(const QualityPickResult&)> chosen_;
  std::function<bool()> keep_going_;
  std::size_t rung_ = 0;
  int seen_ = 0;  // frames drawn at this rung
  std::uint64_t last_frame_ = 0;
  std::vector<double> frames_;
  QualityPickResult result_;
  QualityRung before_;
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace ks
