#pragma once
// Fireworks over the finish: at start every effect of the list is switched on and played.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class ParticleSystem;
}

class FireWorks : public ks::Component {
 public:
  KS_COMPONENT(FireWorks)

  std::vector<ks::Ref<ks::ParticleSystem>> fireWorks;

 protected:
  void on_start() override;
};
