#include "src/menus/loading_text.h"

#include <array>

#include "engine/core/scene_object.h"
#include "engine/ui/text.h"

void LoadingText::on_start() {
  loadingText = object().get_component<ks::Text>();
  started_ = true;
  start_routine("LoadingRoutine", LoadingRoutine());
}

void LoadingText::on_enable() {
  // Switching the object off stops the routine; a loading cover shown a second time animates again.
  if (started_) start_routine("LoadingRoutine", LoadingRoutine());
}

ks::Routine LoadingText::LoadingRoutine() {
  static constexpr std::array<const char*, 4> kSteps = {"Loading", "Loading.", "Loading..", "Loading..."};
  for (std::size_t i = 0;; i = (i + 1) % kSteps.size()) {
    if (loadingText) loadingText->set_text(kSteps[i]);
    co_await ks::wait_seconds(0.25f);
  }
}
