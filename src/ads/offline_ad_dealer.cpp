#include "src/ads/offline_ad_dealer.h"

#include "engine/core/scene_object.h"
#include "engine/core/single_instance.h"

OfflineAdDealer* OfflineAdDealer::Instance() { return ks::SingleInstance<OfflineAdDealer>::get(); }

void OfflineAdDealer::on_awake() {
  // Seeded from the game's own randomness, so a run with --seed draws the same games.
  rand.seed(static_cast<std::uint64_t>(engine().random().range(0, 1 << 30)));
  if (ks::SingleInstance<OfflineAdDealer>::claim(*this, ks::InstancePolicy::KeepFirstDestroyLater))
    object().survive_loads();
}

const ks::json::Schema<OfflineAdDealer>& OfflineAdDealer::json_schema() {
  using T = OfflineAdDealer;
  static const ks::json::Schema<T> schema{
      KS_JSON_FIELD(T, accumulatedFrequency),
      KS_JSON_FIELD(T, corssPrmotionFrequencyOnFail),
      KS_JSON_FIELD(T, cross_Promotion_Data),
  };
  return schema;
}
