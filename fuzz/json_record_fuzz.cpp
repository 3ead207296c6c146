// Feeds bytes to the JSON overwrite of records as a remote configuration document: the first byte picks
// which of the game's records it lands on, the rest is the document. Whatever it holds, the overwrite
// skips what is wrong and reports it, and the record still dumps (the trace and the log read it so).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/net/json_record.h"
#include "src/ads/ads_data_manager.h"
#include "src/ads/game_tunner.h"
#include "src/ads/max_ads_controller.h"
#include "src/ads/offline_ad_dealer.h"

namespace {

template <class R>
void overwrite_and_dump(std::string_view text) {
  R record;
  const ks::json::ApplyReport report = ks::json::overwrite(record, text);
  (void)report.summary();
  (void)ks::json::to_json(record, true).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  (void)ks::json::secrets_of(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      overwrite_and_dump<AdsDataManager>(text);
      break;
    case 1:
      overwrite_and_dump<GameTunner>(text);
      break;
    case 2:
      overwrite_and_dump<Max_Ads_Controller>(text);
      break;
    default:
      overwrite_and_dump<OfflineAdDealer>(text);
      break;
  }
  return 0;
}
