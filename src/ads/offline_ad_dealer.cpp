#include "src/ads/offline_ad_dealer.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#if __has_include("engine/net/http.h")
#include "engine/net/http.h"
#define KS_HAVE_HTTP 1
#endif
#include "engine/core/single_instance.h"
#include "engine/render/texture.h"
#include "src/ads/cross_promo_picture.h"
#include "src/remote/remote_record.h"
#include "src/remote/remote_setup.h"

namespace {
// The remote configuration overwrites this record from its OfflineAdsData document (its old values are
// not logged).
[[maybe_unused]] const bool kRemoteRecord =
    register_remote_record<OfflineAdDealer>(RemoteData::OfflineAdsData, "OfflineAdDealer", false);
}  // namespace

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

void OfflineAdDealer::on_start() {
  if (Instance() != this) return;
  start_routine("LoadAds", LoadAds());
}

ks::Routine OfflineAdDealer::LoadAds() {
  co_await ks::wait_until([] { return RemoteSetup::isValuesFetched; });
  // By index: a document applied meanwhile may replace the list.
  for (std::size_t g = 0; g < cross_Promotion_Data.size(); ++g)
    for (std::size_t p = 0; g < cross_Promotion_Data.size() && p < cross_Promotion_Data[g].GameAdsData.size();
         ++p)
      co_await LoadPicture(g, p);
  ComputeWeights();
  loaded_ = true;
}

ks::Routine OfflineAdDealer::LoadPicture(std::size_t game, std::size_t picture) {
  auto fail = [this](const std::string& address, const std::string& why) {
    engine().log().error("Cross-promotion picture " +
                         (address.empty() ? std::string("(no address)") : address) + " not loaded: " + why);
  };
  const std::string address = cross_Promotion_Data[game].GameAdsData[picture].downloadingAddress;
  // A picture without an address will never get one now that the documents are in: it is skipped (its
  // slot hides) rather than holding the whole loader.
  if (address.empty()) {
    fail(address, "it has no address");
    co_return;
  }
  std::string bytes, why;
  if (address.starts_with(cross_promo::kAssetScheme)) {
    const std::filesystem::path file = cross_promo::asset_file(assetRoot, address, &why);
    if (file.empty() || !cross_promo::read_file(file, &bytes, &why)) {
      fail(address, why);
      co_return;
    }
  } else {
#ifdef KS_HAVE_HTTP
    if (!ks::url_allowed(address, &why)) {
      fail(address, why);
      co_return;
    }
    ks::Http* http = ks::Http::of(engine());
    if (!http) {
      fail(address, "no web layer");
      co_return;
    }
    std::shared_ptr<ks::HttpTransfer> t = http->get(address);
    // A plain pointer in the condition (the local keeps the transfer): our compiler releases a shared
    // pointer captured by value in a co_await temporary twice.
    const ks::HttpTransfer* pending = t.get();
    co_await ks::wait_until([pending] { return pending->done; });
    if (!t->succeeded()) {
      fail(address, t->error.empty() ? "HTTP " + std::to_string(t->status) : t->error);
      co_return;
    }
    bytes = std::move(t->body);
#else
    fail(address, "no web layer");
    co_return;
#endif
  }
  std::shared_ptr<ks::Texture> texture = cross_promo::decode(bytes, &why);
  if (!texture) {
    fail(address, why);
    co_return;
  }
  if (game >= cross_Promotion_Data.size() || picture >= cross_Promotion_Data[game].GameAdsData.size())
    co_return;
  OfflineAdsData& slot = cross_Promotion_Data[game].GameAdsData[picture];
  if (slot.downloadingAddress != address) co_return;  // replaced by a later document meanwhile
  slot.adTexture = std::move(texture);
  slot.adLoaded = true;
}

void OfflineAdDealer::ComputeWeights() {
  accumulatedFrequency = 0.0f;
  for (Game_Cross_Promotion_Data& game : cross_Promotion_Data) {
    accumulatedFrequency += game.promotionFrequency;
    game.accumulatedChance = accumulatedFrequency;
  }
}

int OfflineAdDealer::GetRandomAd() {
  // value() includes 1; the draw is over [0, 1).
  double r = rand.value();
  if (r >= 1.0) r = std::nextafter(1.0, 0.0);
  return PickByWeight(r);
}

int OfflineAdDealer::PickByWeight(double r) const {
  const double threshold = r * accumulatedFrequency;
  for (std::size_t i = 0; i < cross_Promotion_Data.size(); ++i)
    if (cross_Promotion_Data[i].accumulatedChance >= threshold) return static_cast<int>(i);
  return 0;
}
