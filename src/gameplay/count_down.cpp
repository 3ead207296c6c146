/*
 * Each enabling starts a routine that writes a step's text, shrinks it to normal size and holds
 * it. Text and rect are looked up at each use, so either may be missing.
 */
#include "src/gameplay/count_down.h"

#include <array>

#include "engine/core/scene_object.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

void CountDown::on_enable() { start_routine("Animate", Animate()); }

ks::Routine CountDown::Animate() {
  static constexpr std::array kSteps{"3", "2", "1", "GO!"};
  for (const char* shown : kSteps) {
    if (auto* text = object().get_component<ks::Text>()) text->set_text(shown);
    // Each number starts large and settles over the first fifth of its step.
    constexpr int kPops = 10;
    // Both ends are included, so eleven waits share the fifth: about 0.018 s each at a step of 1,
    // with scale 1.3 at i = 5.
    for (int i = 0; i <= kPops; ++i) {
      if (auto* rect = object().get_component<ks::UiRect>())
        rect->tween_scale = 1.6f - 0.6f * static_cast<float>(i) / kPops;
      co_await ks::wait_seconds(step * 0.2f / (kPops + 1));
    }
    co_await ks::wait_seconds(step * 0.8f);
  }
}
