#pragma once
// How often each interstitial placement may show an ad: a frequency of N shows one on one request in N,
// 0 switches the placement off. Overwritten at start-up from the remote document "GameTunner".
#include "engine/core/component.h"
#include "engine/net/json_record.h"

class GameTunner : public ks::Component {
 public:
  KS_COMPONENT(GameTunner)

  /// The first one created; a later one destroys its own scene object. It does not ask to outlive a scene
  /// load itself: it shares the ads record's surviving object.
  static GameTunner* Instance();

  // --- serialised, in declared order ---
  int completeAdFrequency = 1;
  int pauseAdFrequency = 1;
  int failAdFrequency = 1;
  int loadingAdFrequency = 1;
  int exitAdFrequency = 1;

  static const ks::json::Schema<GameTunner>& json_schema();

 protected:
  void on_awake() override;
};
