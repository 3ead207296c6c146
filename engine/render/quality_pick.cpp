#include "engine/render/quality_pick.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/render/renderer.h"

namespace ks {

namespace {
// Low's own scale is a quarter of the pixels; the next rung draws about an eighth (the UI stays sharp);
// the last draws the whole frame at a quarter, UI included, its text softer, and leaves the stretch to the
// copy into the window that runs anyway: on two software renderer threads about half the work of Low's
// frame in the busiest level and 40 % of it in the menu.
// The menu over the start scene, on the software renderer: about 1.5x at High and Ultra (two mirrors the
// start scene lacks), 1.3x at Medium (one, half size), the same at Low (none; the UI's veil and the sky
// dominate both).
constexpr std::array<QualityRung, 6> kLadder{{{3, 1.0f, 1.6f},
                                              {2, 1.0f, 1.5f},
                                              {1, 0.75f, 1.3f},
                                              {0, 0.5f, 1.0f},
                                              {0, 0.35f, 1.0f},
                                              {0, 0.35f, 1.0f, 0.5f}}};

std::string rung_text(const QualityRung& r) {
  const QualityLevel& level = quality_levels()[static_cast<std::size_t>(r.level)];
  std::string out(level.name);
  if (r.render_scale != level.render_scale) out += fmt::format(" at {:.2f} scale", r.render_scale);
  if (r.frame_scale != level.frame_scale) out += fmt::format(", whole frame at {:.2f}", r.frame_scale);
  return out;
}
}  // namespace

void apply_quality_rung(Renderer& renderer, const QualityRung& rung) {
  renderer.set_quality_level(rung.level);
  renderer.set_render_scale(rung.render_scale);
  renderer.set_frame_scale(rung.frame_scale);
}

std::span<const QualityRung> quality_pick_ladder() { return kLadder; }

double quality_pick_figure(std::span<const double> frame_ms) {
  if (frame_ms.empty()) return 0.0;
  std::vector<double> sorted(frame_ms.begin(), frame_ms.end());
  std::sort(sorted.begin(), sorted.end());
  // The smallest time at least three quarters of the frames are within.
  const std::size_t at = (sorted.size() * 3 + 3) / 4 - 1;
  return sorted[std::min(at, sorted.size() - 1)];
}

bool quality_rung_holds(const QualityRung& rung, std::span<const double> frame_ms, double budget_ms) {
  return !frame_ms.empty() && quality_pick_figure(frame_ms) * rung.game_over_start <= budget_ms;
}

QualityPickStep quality_pick_next(std::span<const QualityRung> ladder, std::size_t rung,
                                  std::span<const double> frame_ms, double budget_ms) {
  const std::size_t rungs = ladder.size();
  if (rung < rungs && quality_rung_holds(ladder[rung], frame_ms, budget_ms)) return {rung, true, true};
  if (rung + 1 >= rungs) return {rungs == 0 ? 0 : rungs - 1, true, false};
  return {rung + 1, false, false};
}

std::string QualityPickResult::summary() const {
  std::string out;
  for (const Tried& t : tried) {
    if (!out.empty()) out += ", ";
    out += fmt::format("{} {:.1f} ms (x{:.1f})", rung_text(t.rung), t.figure_ms, t.rung.game_over_start);
  }
  if (out.empty()) out = "nothing measured";
  out += fmt::format(" -> {} (budget {:.1f} ms{}{})", rung_text(chosen), budget_ms, holds ? "" : ", missed",
                     interrupted ? ", cut short" : "");
  return out;
}

QualityPicker::QualityPicker(Engine& engine, Renderer& renderer,
                             std::function<void(const QualityPickResult&)> chosen,
                             std::function<bool()> keep_going)
    : engine_(engine), renderer_(renderer), chosen_(std::move(chosen)), keep_going_(std::move(keep_going)) {
  engine_.add_poll_stage(this);
}

QualityPicker::~QualityPicker() {
  engine_.remove_poll_stage(this);
  if (started_ && !finished_) renderer_.set_frame_timing(false);
}

void QualityPicker::start_rung(std::size_t rung) {
  rung_ = rung;
  seen_ = 0;
  frames_.clear();
  apply_quality_rung(renderer_, kLadder[rung]);
}

void QualityPicker::run(float /*dt*/) {
  if (finished_) return;
  if (renderer_.backend() == RenderBackend::Null) {
    finished_ = true;
    return;
  }
  if (!started_) {
    started_ = true;
    renderer_.set_frame_timing(true);
    last_frame_ = renderer_.stats().frames;
    before_ = {renderer_.quality_level(), renderer_.quality().render_scale, 1.0f,
               renderer_.quality().frame_scale};
    start_rung(0);
    return;
  }
  if (keep_going_ && !keep_going_()) {
    // Cut short: the rung being measured if what it drew so far holds, else the next one down.
    QualityPickStep step{std::min(rung_ + 1, kLadder.size() - 1), true, false};
    if (frames_.size() >= 3 && quality_rung_holds(kLadder[rung_], frames_)) step = {rung_, true, true};
    finish(step, true);
    return;
  }
  const RenderStats& stats = renderer_.stats();
  if (stats.frames == last_frame_) return;  // nothing drawn since the last look
  last_frame_ = stats.frames;
  if (++seen_ <= kWarmupFrames) return;
  frames_.push_back(stats.drawn_ms);
  if (static_cast<int>(frames_.size()) < kMeasuredFrames) return;
  const QualityPickStep step = quality_pick_next(kLadder, rung_, frames_);
  result_.tried.push_back({kLadder[rung_], quality_pick_figure(frames_), static_cast<int>(frames_.size())});
  if (step.done) {
    finish(step, false);
    return;
  }
  start_rung(step.rung);
}

void QualityPicker::finish(QualityPickStep step, bool interrupted) {
  finished_ = true;
  renderer_.set_frame_timing(false);
  if (interrupted && result_.tried.empty() && frames_.size() < 3) {
    // Over before a rung could be judged: nothing learnt, nothing kept; the next start tries again.
    apply_quality_rung(renderer_, before_);
    engine_.log().info(
        fmt::format("quality pick: cut short before a level was measured; {} kept", rung_text(before_)));
    engine_.trace().emit("quality_pick", {{"level", nullptr}, {"cut_short", true}});
    return;
  }
  if (interrupted && !frames_.empty())
    result_.tried.push_back({kLadder[rung_], quality_pick_figure(frames_), static_cast<int>(frames_.size())});
  result_.chosen = kLadder[step.rung];
  result_.holds = step.holds;
  result_.interrupted = interrupted;
  if (step.rung != rung_) apply_quality_rung(renderer_, result_.chosen);
  engine_.log().info("quality pick: " + result_.summary());
  nlohmann::json tried = nlohmann::json::array();
  for (const QualityPickResult::Tried& t : result_.tried)
    tried.push_back({{"level", quality_levels()[static_cast<std::size_t>(t.rung.level)].name},
                     {"scale", t.rung.render_scale},
                     {"frame_scale", t.rung.frame_scale},
                     {"ms", t.figure_ms},
                     {"game_over_start", t.rung.game_over_start},
                     {"frames", t.frames}});
  engine_.trace().emit("quality_pick",
                       {{"level", quality_levels()[static_cast<std::size_t>(result_.chosen.level)].name},
                        {"scale", result_.chosen.render_scale},
                        {"frame_scale", result_.chosen.frame_scale},
                        {"holds", result_.holds},
                        {"cut_short", interrupted},
                        {"budget_ms", result_.budget_ms},
                        {"tried", std::move(tried)}});
  if (chosen_) chosen_(result_);
}

}  // namespace ks
