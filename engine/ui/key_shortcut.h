#pragma once
// A key that clicks the button on its object, as a finger on it would: when the key goes down while the
// button can be clicked (see Button::can_click). Keys held by an overlay in front of the game (a
// full-screen ad) click nothing. Lets keyboard players drive menus made for fingers.
//
// Depends on: core (component), input, ui (button).
#include "engine/core/component.h"
#include "engine/input/input.h"

namespace ks {

class KeyShortcut final : public Component {
 public:
  KS_COMPONENT(KeyShortcut)

  Key key = Key::Unknown;
  Key alt = Key::Unknown;

  void describe(nlohmann::json& out) const override;

 protected:
  void on_update() override;
};

}  // namespace ks
