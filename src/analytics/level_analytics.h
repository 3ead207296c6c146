#pragma once
// A level's progression state for analytics; its handlers do nothing yet.
#include "engine/core/component.h"
#include "sdk/analytics_services.h"

class Level_Analytics : public ks::Component {
 public:
  KS_COMPONENT(Level_Analytics)

 private:
  [[maybe_unused]] ks::sdk::ProgressionStatus levelState = ks::sdk::ProgressionStatus::Undefined;
};
