#pragma once
// The stars of the complete panel: each time the panel comes in, the run's stored rating fills that many
// stars, star k after k real seconds (the panel holds game time nearly still).
#include "engine/core/action_list.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class Image;
}

class PerformanceCalculator : public ks::Component {
 public:
  KS_COMPONENT(PerformanceCalculator)

  ks::Ref<ks::Image> star1, star2, star3, star4, star5;
  /// Scene-bound: run as each star fills (its sound).
  ks::ActionList onStarFilled;

 protected:
  void on_enable() override;

 private:
  ks::Routine performRoutine(ks::Ref<ks::Image> fillImage, float inititalWait, float lerpTime);
};
