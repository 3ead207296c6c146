#pragma once
// The start scene's remote configuration loader. Right after its creation it fetches its documents from
// the file host one after another, then overwrites the ads settings records with them and raises
// isValuesFetched. Each document's stored text is the offline default: a failed fetch leaves it in place.
// It also owns the start-up timing that moves the game on from the start scene. The records are the
// ads' (src/ads); each registers itself with the loader (remote_record.h), so the loader depends on the
// engine alone.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace ks {
class Engine;
}

/// Which record a document overwrites.
enum class RemoteData : int {
  OfflineAdsData = 0,
  AdsDataManager = 1,
  GameTunner = 2,
  Max_Ads_Controller = 3
};

/// One document: its record, its file name in the collection, and its text (the stored default until a
/// successful fetch replaces it).
struct StringsRetirvialData {
  RemoteData remoteData = RemoteData::OfflineAdsData;
  std::string gist_File_Name;
  std::string data;
};

class RemoteSetup : public ks::Component {
 public:
  KS_COMPONENT(RemoteSetup)

  /// The first loader created; a later one neither replaces it nor is removed, and fetches as well.
  static RemoteSetup* Instance();
  /// True once the documents have been applied; never set back while the process lives.
  static inline bool isValuesFetched = false;

  // --- set in the scene ---
  /// When true, LoadingRoutine loads the next scene of the build at its end.
  bool isControllingLoading = true;
  bool gameTestMode = false;
  /// Whether the first ad network runs with test units (decided by its adapter at its start).
  bool adMobTestMode = false;
  /// The test build's application identifier: an exact, case-sensitive match turns test mode on.
  std::string testingIdentifier = "com.DefaultCompany.HelloWorld";
  std::string appIdentifier;
  /// The address the connectivity check is given.
  std::string testString;
  /// The document collection on the file host.
  std::string gist_Project_ID;
  /// The documents, in fetch and application order.
  std::vector<StringsRetirvialData> stringsRetirvialData;

  /// 7 s of game time, the first network's app-open ad (`showAppOpenAd`, which may throw: that is
  /// logged), 0.25 s, then (when this loader controls loading) the scene after the active one in the
  /// build. Started by the first ad network's adapter on its own object; it never waits for the documents.
  ks::Routine LoadingRoutine(std::function<void()> showAppOpenAd);

  /// What the loader does with one kind of document, handed in by the record's module.
  struct Record {
    /// The document's text for the log, with the record's secrets redacted.
    std::string (*loggable)(std::string_view text) = nullptr;
    /// Overwrites the live record (or logs that none is live).
    std::function<void(ks::Engine&, const std::string& text)> apply;
  };
  /// Registers what documents of `kind` overwrite; see register_remote_record in remote_record.h.
  static void register_record(RemoteData kind, Record record);

  /// The address of one document: the plain concatenation of the base address, the collection, "/raw/"
  /// and the file name.
  [[nodiscard]] std::string document_address(const StringsRetirvialData& entry) const;
  /// The base address in use (the setting, ending with "/").
  [[nodiscard]] const std::string& starting_link() const { return startingLink; }

 protected:
  void on_awake() override;

 private:
  ks::Routine GetAllTexts();
  ks::Routine GetData(std::string address, RemoteData data);
  void LoadData();
  bool isInternetOn();

  std::string startingLink;
  std::string midRawLink = "/raw/";
};

/// The kind's name ("AdsDataManager"), as the log and the trace give it.
[[nodiscard]] const char* remote_kind_name(RemoteData kind);
/// The document file name of each kind (the kind's name plus ".json"), as the scene and the offline texts
/// in assets/config/ use it.
[[nodiscard]] std::string remote_file_name(RemoteData kind);
