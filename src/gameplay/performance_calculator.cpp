/*
 * Starts one independent timed routine per earned star whenever the component is enabled; a rating
 * of 3 fills stars at 1, 2 and 3 seconds, and a rating outside 1 to 5 fills none.
 */
#include "src/gameplay/performance_calculator.h"

#include <algorithm>

#include "engine/runtime/runtime.h"
#include "engine/ui/image.h"
#include "src/gameplay/save_keys.h"

void PerformanceCalculator::on_enable() {
  auto& store = engine().store();
  const int rating = ks::get(store, keys::Perform(ks::get(store, keys::Level)));
  if (rating < 1 || rating > 5) return;
  const ks::Ref<ks::Image> stars[] = {star1, star2, star3, star4, star5};
  for (int k = 1; k <= rating; ++k) start_routine(performRoutine(stars[k - 1], static_cast<float>(k), 2.0f));
}

ks::Routine PerformanceCalculator::performRoutine(ks::Ref<ks::Image> fillImage, float inititalWait,
                                                  float lerpTime) {
  co_await ks::wait_real(inititalWait);
  if (!fillImage) co_return;
  // The 2.0 passed in clamps to 1, so the star fills at once.
  fillImage->set_fill_amount(std::clamp(lerpTime, 0.0f, 1.0f));
  onStarFilled.invoke();
}
