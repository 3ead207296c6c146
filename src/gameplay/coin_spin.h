#pragma once
// The look of a coin: its face turns about the world's up axis, so the light runs over its rim and face
// and it reads as a coin rather than a flat disc. Only the look turns; the coin's trigger stays put.
#include "engine/core/component.h"

class CoinSpin : public ks::Component {
 public:
  KS_COMPONENT(CoinSpin)

  float speed = 160.0f;  // degrees per second

 protected:
  void on_update() override;
};
