#pragma once
// Marks the older menus' manager object; it has no behaviour of its own.
#include "engine/core/component.h"

class MenuManager : public ks::Component {
 public:
  KS_COMPONENT(MenuManager)
};
