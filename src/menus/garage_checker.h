#pragma once
// On the garage panel: one second after the garage opens, refreshes the lock display and the paint
// buttons for the bike on the turntable.
#include "engine/core/component.h"

class GarageChecker : public ks::Component {
 public:
  KS_COMPONENT(GarageChecker)

  void BikeChecker();

 protected:
  void on_enable() override;

 private:
  ks::Routine CheckSoon();
};
