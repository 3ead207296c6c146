#pragma once
// A plank that gives way: held in place until something lands on it, then it falls 0.2 s later.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class Rigidbody;
}

class DropablePlank : public ks::Component {
 public:
  KS_COMPONENT(DropablePlank)

  static constexpr float kDelay = 0.2f;

  ks::Ref<ks::Rigidbody> rb;  // found at start

  /// Gravity on and the body dynamic: the plank falls.
  void Drop();
  /// Any contact starts the drop (once; later contacts change nothing).
  void OnCollisionEnter();

 protected:
  void on_start() override;
  void on_collision_enter(const ks::Collision& collision) override;
};
