#include "src/ads/game_tunner.h"

#include "engine/core/single_instance.h"

GameTunner* GameTunner::Instance() { return ks::SingleInstance<GameTunner>::get(); }

void GameTunner::on_awake() {
  ks::SingleInstance<GameTunner>::claim(*this, ks::InstancePolicy::KeepFirstDestroyLater);
}

const ks::json::Schema<GameTunner>& GameTunner::json_schema() {
  using T = GameTunner;
  static const ks::json::Schema<T> schema{
      KS_JSON_FIELD(T, completeAdFrequency), KS_JSON_FIELD(T, pauseAdFrequency),
      KS_JSON_FIELD(T, failAdFrequency),     KS_JSON_FIELD(T, loadingAdFrequency),
      KS_JSON_FIELD(T, exitAdFrequency),
  };
  return schema;
}
