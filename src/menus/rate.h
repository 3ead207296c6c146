#pragma once
// Marks the rating entry point of a scene; no behaviour.
#include "engine/core/component.h"

class Rate : public ks::Component {
 public:
  KS_COMPONENT(Rate)
};
