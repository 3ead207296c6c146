#pragma once
// Hears the privacy opt-out: a true answer is logged. Nothing else is kept or sent.
#include "engine/core/component.h"

class PrivacyController : public ks::Component {
 public:
  KS_COMPONENT(PrivacyController)

  /// Does nothing (kept for callers that set privacy up early).
  static void Initialize() {}
  /// The opt-out callback: true logs "Player has opted-out of personal data collection.".
  void OnOptOut(bool optedOut);
};
