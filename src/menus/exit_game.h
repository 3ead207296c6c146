#pragma once
// Marks a scene's exit panel, where the exit placement's cross-promotion goes; no behaviour.
#include "engine/core/component.h"

class ExitGame : public ks::Component {
 public:
  KS_COMPONENT(ExitGame)
};
