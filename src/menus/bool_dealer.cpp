/*
 * Clears the shared run flags on two occasions: a statics reset sets all eleven to false, while a
 * dealer that starts with its scene clears eight and leaves the rest standing.
 */
#include "src/menus/bool_dealer.h"

#include "engine/core/statics.h"

KS_STATIC_RESET({
  BoolDealer::firstloading = BoolDealer::loadingCompleted = BoolDealer::levelloading = false;
  BoolDealer::Isfailed = BoolDealer::IsComplete = BoolDealer::IsPaused = BoolDealer::IsRunning = false;
  BoolDealer::IsTimesUp = BoolDealer::IsRestarting = BoolDealer::IsGameRunning = BoolDealer::rotation = false;
});

void BoolDealer::on_start() {
  // firstloading, IsGameRunning and rotation carry over on purpose.
  IsPaused = IsRunning = IsTimesUp = IsRestarting = false;
  loadingCompleted = levelloading = Isfailed = IsComplete = false;
}
