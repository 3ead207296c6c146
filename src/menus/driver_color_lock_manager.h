#pragma once
// Sits on an outfit button: a tap on a lockable outfit that is still locked shows the outfit panel's unlock
// button; any other tap hides it.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class Button;
}

class DriverColorLockManager : public ks::Component {
 public:
  KS_COMPONENT(DriverColorLockManager)

  int colorNumber = 0;  // the outfit this button selects
  bool locked = false;  // true for outfits that can be locked (1 to 5)
  /// The button it sits on, found at start.
  ks::Ref<ks::Button> selfButton;

 protected:
  void on_start() override;

 private:
  void OnTap();
};
