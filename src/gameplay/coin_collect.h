#pragma once
// The bike's coin collector: takes every coin it touches into the run's payout (the run manager's
// coinsInNumber) and shows how many it took.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class AudioSource;
class Text;
}  // namespace ks

class CoinCollect : public ks::Component {
 public:
  KS_COMPONENT(CoinCollect)

  ks::Ref<ks::Text> countText;
  int coinNum = 0;
  ks::Ref<ks::AudioSource> coinAudio;

  void OnTriggerEnter(ks::SceneObject& other);

 protected:
  void on_start() override;
  void on_trigger_enter(ks::Collider& other) override;
};
