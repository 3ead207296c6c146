#include "src/remote/remote_setup.h"

#include <exception>

#include <fmt/format.h>

#include "engine/runtime/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/single_instance.h"
#include "engine/core/statics.h"
#include "engine/net/http.h"
#include "engine/net/json_record.h"
#include "src/ads/ads_data_manager.h"
#include "src/ads/ads_starter.h"
#include "src/ads/game_tunner.h"
#include "src/ads/max_ads_controller.h"
#include "src/ads/offline_ad_dealer.h"
#include "src/remote/remote_settings.h"

KS_STATIC_RESET({ RemoteSetup::isValuesFetched = false; });

namespace {

// With no network at all the connectivity check would say no for ever and the stored documents would
// never be applied; after this long without it they are.
constexpr double kConnectivityPatience = 5.0;
// The log gets the start of a long document, not all of it.
constexpr std::size_t kLogTextLimit = 4096;

const char* kind_name(RemoteData kind) {
  switch (kind) {
    case RemoteData::OfflineAdsData: return "OfflineAdsData";
    case RemoteData::AdsDataManager: return "AdsDataManager";
    case RemoteData::GameTunner: return "GameTunner";
    case RemoteData::Max_Ads_Controller: return "Max_Ads_Controller";
  }
  return "unknown";
}

// The document's text for the log: compact, with every secret member of its record redacted.
template <class Record>
std::string loggable(std::string_view text) {
  nlohmann::json doc;
  std::string error;
  std::string out;
  if (ks::json::parse_object(text, doc, error)) {
    for (const auto& field : Record::json_schema()) {
      auto it = doc.find(field.name);
      if (field.secret && it != doc.end() && it->is_string()) *it = ks::json::redacted(it->template get<std::string>());
    }
    out = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } else {
    out = std::string(text);
  }
  if (out.size() > kLogTextLimit) out = fmt::format("{}... ({} bytes)", out.substr(0, kLogTextLimit), out.size());
  return out;
}

std::string loggable(RemoteData kind, std::string_view text) {
  switch (kind) {
    case RemoteData::OfflineAdsData: return loggable<OfflineAdDealer>(text);
    case RemoteData::AdsDataManager: return loggable<AdsDataManager>(text);
    case RemoteData::GameTunner: return loggable<GameTunner>(text);
    case RemoteData::Max_Ads_Controller: return loggable<Max_Ads_Controller>(text);
  }
  return std::string(text.substr(0, kLogTextLimit));
}

// Overwrites one live record from `text`, logging its old values first when asked, then what went wrong
// (one line) and the new values to the trace.
template <class Record>
void apply(ks::Engine& engine, Record* record, std::string_view record_name, RemoteData kind,
           const std::string& text, bool log_old_values) {
  ks::Log& log = engine.log();
  if (!record) {
    log.error(fmt::format("RemoteSetup: no live {} to overwrite from the {} document", record_name, kind_name(kind)));
    return;
  }
  if (log_old_values) log.info(ks::json::to_json(*record).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  const ks::json::ApplyReport report = ks::json::overwrite(*record, text);
  if (!report.parsed) {
    log.error(fmt::format("RemoteSetup: the {} document was not applied: {}", kind_name(kind), report.error));
  } else if (!report.skipped.empty()) {
    log.error(fmt::format("RemoteSetup: the {} document was applied without {}", kind_name(kind),
                          report.summary().substr(8)));  // after "skipped "
  }
  // Whatever the record now holds as a key never reaches a log line in the clear.
  for (std::string& secret : ks::json::secrets_of(*record)) log.redact(std::move(secret));
  if (engine.trace().enabled())
    engine.trace().emit("config", {{"record", std::string(record_name)},
                                   {"document", kind_name(kind)},
                                   {"values", nlohmann::json(ks::json::to_json(*record))}});
}

}  // namespace

std::string remote_file_name(RemoteData kind) { return std::string(kind_name(kind)) + ".json"; }

RemoteSetup* RemoteSetup::Instance() { return ks::SingleInstance<RemoteSetup>::get(); }

void RemoteSetup::on_awake() {
  ks::SingleInstance<RemoteSetup>::claim(*this, ks::InstancePolicy::KeepFirstLeaveLater);
  const RemoteSettings* settings = engine().service<RemoteSettings>();
  startingLink = settings ? settings->base_url : RemoteSettings::kDefaultBase;
  if (!startingLink.empty() && startingLink.back() != '/') startingLink += '/';
  if (testString.empty()) testString = startingLink;
  // Documents still on their way when the menu loads are applied all the same.
  object().survive_loads();
  start_routine("GetAllTexts", GetAllTexts());
}

std::string RemoteSetup::document_address(const StringsRetirvialData& entry) const {
  return startingLink + gist_Project_ID + midRawLink + entry.gist_File_Name;
}

bool RemoteSetup::isInternetOn() { return ks::Http::of(engine())->is_internet_on(testString); }

ks::Routine RemoteSetup::GetAllTexts() {
  // The records of the start scene register themselves as it activates, after this loader.
  co_await ks::next_frame();
  ks::Http& http = *ks::Http::of(engine());
  const double give_up = engine().time().real_time() + kConnectivityPatience;
  if (!http.offline()) {
    co_await ks::wait_until(
        [this, give_up] { return isInternetOn() || engine().time().real_time() >= give_up; });
  }
  if (!isInternetOn() || stringsRetirvialData.empty()) {
    LoadData();
    co_return;
  }
  // Strictly one after another: never more than one request in flight.
  for (std::size_t i = 0; i < stringsRetirvialData.size(); ++i) {
    const StringsRetirvialData& entry = stringsRetirvialData[i];
    co_await GetData(document_address(entry), entry.remoteData);
  }
  LoadData();
}

ks::Routine RemoteSetup::GetData(std::string address, RemoteData data) {
  const std::shared_ptr<ks::HttpTransfer> transfer = ks::Http::of(engine())->get(address);
  // A plain pointer in the condition: the local above keeps the transfer alive, and a by-value capture of
  // a shared pointer in a co_await temporary is released twice by our compiler.
  const ks::HttpTransfer* pending = transfer.get();
  co_await ks::wait_until([pending] { return pending->done; });
  ks::Log& log = engine().log();
  if (transfer->succeeded()) {
    log.info(loggable(data, transfer->body));
    // A text that is no JSON object would apply nothing: the stored text stays the better default.
    nlohmann::json doc;
    std::string error;
    if (!ks::json::parse_object(transfer->body, doc, error)) {
      log.error(fmt::format("RemoteSetup: the {} document from {} is not usable ({}); its stored text stays",
                            kind_name(data), address, error));
      co_return;
    }
    for (StringsRetirvialData& entry : stringsRetirvialData) {
      if (entry.remoteData != data) continue;
      entry.data = transfer->body;
      break;
    }
  } else {
    log.error(fmt::format("{} ({})", transfer->error, address));
  }
}

void RemoteSetup::LoadData() {
  ks::Engine& e = engine();
  for (const StringsRetirvialData& entry : stringsRetirvialData) {
    switch (entry.remoteData) {
      case RemoteData::OfflineAdsData:
        apply(e, OfflineAdDealer::Instance(), "OfflineAdDealer", entry.remoteData, entry.data, false);
        break;
      case RemoteData::AdsDataManager:
        apply(e, AdsDataManager::Instance(), "AdsDataManager", entry.remoteData, entry.data, true);
        break;
      case RemoteData::GameTunner:
        apply(e, GameTunner::Instance(), "GameTunner", entry.remoteData, entry.data, true);
        break;
      case RemoteData::Max_Ads_Controller:
        apply(e, Max_Ads_Controller::Instance(), "Max_Ads_Controller", entry.remoteData, entry.data, true);
        break;
    }
  }
  isValuesFetched = true;
}

ks::Routine RemoteSetup::LoadingRoutine() {
  // Runs on the first ad network's object; this loader may be gone by the time a wait ends.
  const ks::Ref<RemoteSetup> self(this);
  ks::Engine& engine = this->engine();
  const int from = engine.scenes().active_build_index();
  co_await ks::wait_seconds(7.0f);
  try {
    if (AdsStarter* ads = AdsStarter::Instance()) ads->ShowAppOpenAd();
  } catch (const std::exception& e) {
    engine.log().exception(e.what());
  }
  co_await ks::wait_seconds(0.25f);
  // Only from where it started: a game that has already moved on is not pushed a scene further.
  if (self && self->isControllingLoading && engine.scenes().active_build_index() == from)
    engine.scenes().load(from + 1);
}
