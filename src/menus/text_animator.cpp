#include "src/menus/text_animator.h"

#include <array>

#include "engine/ui/text.h"

void TextAnimator::on_start() {
  started_ = true;
  start_routine("LoadingText", LoadingText());
}

void TextAnimator::on_enable() {
  // Switching the object off stops the routine; a text shown a second time animates again.
  if (started_) start_routine("LoadingText", LoadingText());
}

// clang reads the routine starting its successor as endless recursion; the call only makes the next one.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winfinite-recursion"
#endif
ks::Routine TextAnimator::LoadingText() {
  static constexpr std::array<const char*, 5> kSteps = {"Loading", "Loading.", "Loading..", "Loading...",
                                                        "Loading...."};
  for (const char* step : kSteps) {
    if (loadingText) loadingText->set_text(step);
    co_await ks::wait_seconds(0.25f);
  }
  // A fresh cycle, as a new routine: this one ends here.
  start_routine("LoadingText", LoadingText());
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
