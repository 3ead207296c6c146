#pragma once
// A level's progression state for analytics; its handlers do nothing yet.
#include "engine/core/component.h"
#include "sdk/analytics_services.h"

class Level_Analytics : public ks::Component {
 public:
  KS_COMPONENT(Level_Analytics)

  /// levelState, as the progression status's number.
  void describe(nlohmann::json& out) const override;

 private:
  ks::sdk::ProgressionStatus levelState = ks::sdk::ProgressionStatus::Undefined;
};
