/*
 * Registers the ad frequency record for remote overwriting during static initialisation, keeps its
 * first instance as the shared one, and describes its fields for JSON.
 */
#include "src/ads/game_tunner.h"

#include "engine/core/single_instance.h"
#include "src/remote/remote_record.h"

namespace {
// The remote configuration overwrites this record from its GameTunner document.
[[maybe_unused]] const bool kRemoteRecord =
    register_remote_record<GameTunner>(RemoteData::GameTunner, "GameTunner", true);
}  // namespace

GameTunner* GameTunner::Instance() { return ks::SingleInstance<GameTunner>::get(); }

void GameTunner::on_awake() {
  ks::SingleInstance<GameTunner>::claim(*this, ks::InstancePolicy::KeepFirstDestroyLater);
}

const ks::json::Schema<GameTunner>& GameTunner::json_schema() {
  using T = GameTunner;
  // Built on the first call and shared by later ones. The fields stand in the order the header
  // declares them; keep the two in step when adding one.
  static const ks::json::Schema<T> schema{
      KS_JSON_FIELD(T, completeAdFrequency), KS_JSON_FIELD(T, pauseAdFrequency),
      KS_JSON_FIELD(T, failAdFrequency),     KS_JSON_FIELD(T, loadingAdFrequency),
      KS_JSON_FIELD(T, exitAdFrequency),
  };
  return schema;
}
