#include "src/menus/loading_scene.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/runtime.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

float LoadingScene::Shown(float loadProgress) { return std::clamp(loadProgress / 0.9f, 0.0f, 1.0f); }

std::string LoadingScene::Percent(float shown) {
  const long value = std::lround(shown * 100.0f);
  std::string digits = std::to_string(value);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return digits + "%";
}

void LoadingScene::on_enable() {
  start_routine("ActualLoading", ActualLoading(engine().scenes().active_build_index() + 1));
}

void LoadingScene::show(float loadProgress) {
  const float shown = Shown(loadProgress);
  if (loadingSlider) loadingSlider->set_value(shown);
  if (progressText) progressText->set_text(Percent(shown));
}

ks::Routine LoadingScene::ActualLoading(int buildIndex) {
  // Shown again while its load is still under way (the panel switched off and on): follow that load
  // instead of queueing a second one, which would load the scene twice.
  if (!load_ || load_->is_done()) load_ = engine().scenes().load_async(buildIndex);
  if (!load_) co_return;  // not in the build; the scene manager has logged it
  const std::shared_ptr<ks::AsyncLoad> load = load_;
  while (!load->is_done()) {
    show(load->progress());
    co_await ks::next_frame();
  }
  show(load->progress());
}
