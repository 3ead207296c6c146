/*
 * Logs a true opt-out answer and ignores a false one.
 */
#include "src/menus/privacy_controller.h"

#include "engine/core/log.h"
#include "engine/runtime/runtime.h"

void PrivacyController::OnOptOut(bool optedOut) {
  if (optedOut) engine().log().info("Player has opted-out of personal data collection.");
}
