#pragma once
// Keeps its object (with its whole hierarchy) alive across scene loads, from its first frame on.
#include "engine/core/component.h"

class DonotDestroy : public ks::Component {
 public:
  KS_COMPONENT(DonotDestroy)

 protected:
  void on_start() override;
};
