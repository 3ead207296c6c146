#include "engine/render/quality.h"

#include <array>
#include <cctype>
#include <string>

#include "engine/render/light.h"

namespace ks {

namespace {
// Low: a quarter of the pixels, no reflections, every light per vertex, a third of the particles, a
// clear sky, coarse models at any size. Medium halves what a reflection costs and keeps one. High is the
// game as drawn: coarse models only where they are too small to tell apart, each reflection rendered every
// other frame. Ultra doubles the reflections' resolution and renders them every frame, adds particles and
// draws every model in full.
constexpr std::array<QualityLevel, 4> kLevels{{
    {"Low", 0.5f, 0, 0.5f, 0, 0.35f, false, 1e9f, 2},
    {"Medium", 0.75f, 1, 0.5f, 1, 0.6f, true, 0.5f, 2},
    {"High", 1.0f, 4, 1.0f, kMaxLights, 1.0f, true, 0.35f, 2},
    {"Ultra", 1.0f, 4, 2.0f, kMaxLights, 1.5f, true, 0.0f, 1},
}};
}  // namespace

std::span<const QualityLevel> quality_levels() { return kLevels; }

int default_quality_level() { return 2; }

std::optional<int> find_quality_level(std::string_view name) {
  for (std::size_t i = 0; i < kLevels.size(); ++i) {
    const std::string_view n = kLevels[i].name;
    if (n.size() != name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < n.size() && same; ++k)
      same =
          std::tolower(static_cast<unsigned char>(n[k])) == std::tolower(static_cast<unsigned char>(name[k]));
    if (same) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::string quality_level_names() {
  std::string out;
  for (const QualityLevel& l : kLevels) {
    if (!out.empty()) out += ", ";
    out += l.name;
  }
  return out;
}

}  // namespace ks
