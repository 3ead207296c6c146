#include "src/menus/privacy_controller.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

void PrivacyController::OnOptOut(bool optedOut) {
  if (optedOut) engine().log().info("Player has opted-out of personal data collection.");
}
