#include "src/remote/remote_setup.h"

#include <array>
#include <exception>

#include <fmt/format.h>

#include "engine/core/assert.h"
#include "engine/core/scene_object.h"
#include "engine/core/single_instance.h"
#include "engine/core/statics.h"
#include "engine/net/http.h"
#include "engine/net/json_record.h"
#include "engine/runtime/runtime.h"
#include "src/remote/remote_settings.h"

KS_STATIC_RESET({ RemoteSetup::isValuesFetched = false; });

namespace {

// With no network at all the connectivity check would say no for ever and the stored documents would
// never be applied; after this long without it they are.
constexpr double kConnectivityPatience = 5.0;
// The log gets the start of a long document, not all of it (as the records' own texts do).
constexpr std::size_t kLogTextLimit = 4096;

// The records by kind, as their modules registered them at start-up.
std::array<RemoteSetup::Record, 4>& records() {
  static std::array<RemoteSetup::Record, 4> table;
  return table;
}

const RemoteSetup::Record* record_of(RemoteData kind) {
  const auto i = static_cast<std::size_t>(kind);
  const auto& table = records();
  return i < table.size() && table[i].apply ? &table[i] : nullptr;
}

std::string loggable(RemoteData kind, std::string_view text) {
  if (const RemoteSetup::Record* r = record_of(kind); r && r->loggable) return r->loggable(text);
  return std::string(text.substr(0, kLogTextLimit));
}

}  // namespace

const char* remote_kind_name(RemoteData kind) {
  switch (kind) {
    case RemoteData::OfflineAdsData:
      return "OfflineAdsData";
    case RemoteData::AdsDataManager:
      return "AdsDataManager";
    case RemoteData::GameTunner:
      return "GameTunner";
    case RemoteData::Max_Ads_Controller:
      return "Max_Ads_Controller";
  }
  return "unknown";
}

std::string remote_file_name(RemoteData kind) { return std::string(remote_kind_name(kind)) + ".json"; }

void RemoteSetup::register_record(RemoteData kind, Record record) {
  const auto i = static_cast<std::size_t>(kind);
  KS_ASSERT(i < records().size(), "register_record: an unknown kind of document");
  records()[i] = std::move(record);
}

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
                            remote_kind_name(data), address, error));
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
    if (const Record* record = record_of(entry.remoteData)) {
      record->apply(e, entry.data);
    } else {
      const char* kind = remote_kind_name(entry.remoteData);
      e.log().error(fmt::format("RemoteSetup: no live {} to overwrite from the {} document", kind, kind));
    }
  }
  isValuesFetched = true;
}

ks::Routine RemoteSetup::LoadingRoutine(std::function<void()> showAppOpenAd) {
  // Runs on the first ad network's object; this loader may be gone by the time a wait ends.
  const ks::Ref<RemoteSetup> self(this);
  ks::Engine& engine = this->engine();
  const int from = engine.scenes().active_build_index();
  co_await ks::wait_seconds(7.0f);
  try {
    if (showAppOpenAd) showAppOpenAd();
  } catch (const std::exception& e) {
    engine.log().exception(e.what());
  }
  co_await ks::wait_seconds(0.25f);
  // Only from where it started: a game that has already moved on is not pushed a scene further.
  if (self && self->isControllingLoading && engine.scenes().active_build_index() == from)
    engine.scenes().load(from + 1);
}
