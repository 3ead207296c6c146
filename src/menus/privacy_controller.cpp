#include "src/menus/privacy_controller.h"

#include "engine/runtime/runtime.h"
#include "engine/core/log.h"

void PrivacyController::OnOptOut(bool optedOut) {
  if (optedOut) engine().log().info("Player has opted-out of personal data collection.");
}
