// The remote configuration loader in the real start scene, against a real HTTP server on 127.0.0.1.
#include "src/remote/remote_setup.h"

#include <functional>

#include <gtest/gtest.h>

#include "engine/net/json_record.h"
#include "src/ads/ads_data_manager.h"
#include "src/ads/ads_starter.h"
#include "src/ads/game_tunner.h"
#include "src/ads/gdpr_compliance.h"
#include "src/ads/max_ads_controller.h"
#include "src/ads/offline_ad_dealer.h"
#include "tests/remote/remote_fixture.h"

namespace {

using ks::test::Reply;
using remote_test::doc_path;
using remote_test::RemoteRun;

// Tests the configuration loader from request to applied record. RemoteRun scripts a local server,
// boot() brings up the start scene with its RemoteSetup, and frames then run until isValuesFetched
// is raised. The loader fetches its entries in list order, keeps an entry's stored text when a
// fetch fails, and applies the texts to the records, such as GameTunner and AdsDataManager. Tests
// that use entries of their own build them with this helper and must set them after boot() and
// before the first frame. The server answers in real time while the game clock runs ahead on its
// own, so the two are waited for separately.
StringsRetirvialData entry(RemoteData kind, std::string file, std::string stored) {
  return StringsRetirvialData{kind, std::move(file), std::move(stored)};
}

TEST(RemoteSetup, TheSceneFetchesItsFourDocumentsInOrderFromThePlainlyJoinedAddresses) {
  RemoteRun run;
  // Only this document is scripted; the other three requests get a 404, so one run covers both a
  // fetched text and the fallback.
  run.server.on(doc_path("GameTunner.json"), Reply{.body = R"({"failAdFrequency": 9})"});
  run.boot();
  // The address is base, folder and file put together with no slash added, so the configured base
  // has to end in one itself.
  EXPECT_EQ(run.remote().document_address(run.remote().stringsRetirvialData[1]),
            run.server.base() + "kickstand-ads/raw/GameTunner.json");
  ASSERT_TRUE(run.until_fetched());
  std::vector<std::string> paths;
  for (const auto& r : run.server.received()) paths.push_back(r.path);
  // The requests must arrive in the order of the list, which is why index 1 means GameTunner in
  // the events below as well.
  EXPECT_EQ(paths,
            (std::vector<std::string>{doc_path("AdsDataManager.json"), doc_path("GameTunner.json"),
                                      doc_path("Max_Ads_Controller.json"), doc_path("OfflineAdsData.json")}));
  EXPECT_EQ(GameTunner::Instance()->failAdFrequency, 9);
  // The 404s left the stored texts, which were applied.
  EXPECT_EQ(Max_Ads_Controller::Instance()->BannerAdUnitId, "3c4d5e6f7a8b9c0d");
  EXPECT_EQ(OfflineAdDealer::Instance()->cross_Promotion_Data.size(), 3u);
  EXPECT_TRUE(
      run.logged_containing("HTTP 404 (" + run.server.base() + "kickstand-ads/raw/AdsDataManager.json)"));
  // Each request was traced, each record's new values too, with the key redacted.
  EXPECT_EQ(run.events("http").size(), 4u);
  EXPECT_EQ(run.events("http")[1]["status"], 200);
  const auto config = run.events("config");
  // Four records are traced although three fetches failed, because applying a stored text is
  // traced like a fetched one.
  ASSERT_EQ(config.size(), 4u);
  EXPECT_EQ(config[1]["record"], "GameTunner");
  EXPECT_EQ(config[1]["values"]["failAdFrequency"], 9);
  // rfind with position 0 tests for a prefix, so the value must begin with the redaction mark.
  EXPECT_EQ(config[2]["values"]["MaxSdkKey"].get<std::string>().rfind("<redacted> (", 0), 0u);
  // Neither the key nor a unit identifier (both networks') is ever in the clear.
  for (const auto& line : run.trace) {
    // The replace handler keeps dump() from throwing on text that is not valid UTF-8, so every
    // traced line can be searched.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    for (const char* secret :
         {"KS-MEDIATION-TEST-KEY", "3c4d5e6f7a8b9c0d", "kerb-pub-4410000000000001/2000000101"})
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text.substr(0, 200);
  }
}

TEST(RemoteSetup, DocumentsApplyInListOrderEachAfterItsRecordsOldValues) {
  RemoteRun run;
  run.server.on(doc_path("t.json"), Reply{.body = R"({"completeAdFrequency": 2, "pauseAdFrequency": 0})"});
  run.server.on(doc_path("a.json"), Reply{.body = R"({"interstitialID": "fresh", "FailAds": []})"});
  run.boot();
  // Puts GameTunner before AdsDataManager, the reverse of the scene's own list, so the result
  // shows that the list sets the order.
  run.remote().stringsRetirvialData = {entry(RemoteData::GameTunner, "t.json", ""),
                                       entry(RemoteData::AdsDataManager, "a.json", "")};
  // Taken before any frame runs, since the loader logs a record's old values in this form just
  // before it applies the new ones.
  const std::string old_tunner = ks::json::to_json(*GameTunner::Instance()).dump();
  const std::string old_ads = ks::json::to_json(*AdsDataManager::Instance()).dump();
  ASSERT_TRUE(run.until_fetched());

  // Only the named members changed.
  GameTunner& t = *GameTunner::Instance();
  EXPECT_EQ(t.completeAdFrequency, 2);
  EXPECT_EQ(t.pauseAdFrequency, 0);
  EXPECT_EQ(t.failAdFrequency, 2) << "as the scene gave it (the shipped document)";
  EXPECT_EQ(AdsDataManager::Instance()->interstitialID, "fresh");
  // An empty array in the document clears the list; only a member that is missing leaves the old
  // value alone.
  EXPECT_TRUE(AdsDataManager::Instance()->FailAds.empty());

  const int tunner_old = run.log_index(old_tunner), ads_old = run.log_index(old_ads);
  // The server sent this with spaces after the colons and commas, but the log holds the compact
  // form, and log_index needs an exact match.
  const int tunner_text = run.log_index(R"({"completeAdFrequency":2,"pauseAdFrequency":0})");
  // log_index gives -1 for a line it cannot find, and -1 would pass the order check below, so
  // missing old values must fail here.
  ASSERT_GE(tunner_old, 0);
  ASSERT_GE(ads_old, 0);
  EXPECT_LT(tunner_text, tunner_old) << "fetched texts are logged as they arrive, before the application";
  EXPECT_LT(tunner_old, ads_old);
  const auto config = run.events("config");
  ASSERT_EQ(config.size(), 2u);
  EXPECT_EQ(config[0]["record"], "GameTunner");
  EXPECT_EQ(config[1]["record"], "AdsDataManager");
}

TEST(RemoteSetup, TwoEntriesOfOneKindStoreTheFetchInTheFirstAndTheSecondWinsLast) {
  RemoteRun run;
  run.server.on(doc_path("one.json"), Reply{.body = R"({"failAdFrequency": 3, "exitAdFrequency": 3})"});
  run.server.on(doc_path("two.json"), Reply{.body = R"({"failAdFrequency": 4})"});
  run.boot();
  // A fetched text is filed by its kind, not by its entry. Both go to the first entry, so
  // "one.json" is overwritten by "two.json" before anything is applied and its two 3s never show.
  // Applying in order then gives failAdFrequency 4 from the first entry and exitAdFrequency 8 from
  // the text the second one kept.
  run.remote().stringsRetirvialData = {
      entry(RemoteData::GameTunner, "one.json", "{}"),
      entry(RemoteData::GameTunner, "two.json", R"({"exitAdFrequency": 8})")};
  ASSERT_TRUE(run.until_fetched());
  // Both fetched texts went into the first entry, the last one staying; the second kept its own.
  EXPECT_EQ(run.remote().stringsRetirvialData[0].data, R"({"failAdFrequency": 4})");
  EXPECT_EQ(run.remote().stringsRetirvialData[1].data, R"({"exitAdFrequency": 8})");
  EXPECT_EQ(GameTunner::Instance()->failAdFrequency, 4);
  EXPECT_EQ(GameTunner::Instance()->exitAdFrequency, 8);
}

TEST(RemoteSetup, ASlowHostDoesNotHoldTheMenuAndItsDocumentStillApplies) {
  RemoteRun run;
  // The delay is three real seconds, long enough for the game to reach the menu first.
  run.server.on(doc_path("GameTunner.json"),
                Reply{.body = R"({"loadingAdFrequency": 6})", .delay = std::chrono::milliseconds(3000)});
  run.boot();
  // The game's clock runs far ahead of the host here: 8 s of game time take a fraction of a real second.
  run.run_game_time(8.0);
  // The menu is due at 7.25 s of game time, with four frames at 60 a second, about 0.067 s,
  // allowed either way.
  EXPECT_NEAR(run.menu_at, 7.25, 4.0 / 60.0);
  EXPECT_FALSE(RemoteSetup::isValuesFetched);
  // The menu is already active here, so the fetch must have outlived the change from the start
  // scene.
  ASSERT_TRUE(run.until_fetched());
  EXPECT_EQ(GameTunner::Instance()->loadingAdFrequency, 6);
}

TEST(RemoteSetup, WithoutControllingTheLoadingTheRoutineStillAsksForTheAppOpenAdButStays) {
  RemoteRun run;
  run.boot();
  // Set before the first frame, so that the loader's routine sees it from the start.
  run.remote().isControllingLoading = false;
  // The privacy screen's own routine would move on at 8 s.
  run.h->frames(1);
  // Stopped after one frame, once the privacy screen has had the chance to start its routine. Left
  // running, it would change the scene and hide what the loader does.
  if (GDPRCompliance* privacy = GDPRCompliance::Instance()) privacy->stop_all_routines();
  // Nine seconds go past both the loader's 7.25 s and the privacy screen's 8 s, so staying in
  // scene 0 is no matter of timing.
  run.run_game_time(9.0);
  EXPECT_EQ(run.h->active_scene(), 0);
  EXPECT_LT(run.menu_at, 0.0);
}

TEST(RemoteSetup, OfflineMakesNoRequestAndAppliesTheStoredTexts) {
  RemoteRun run({}, /*offline=*/true);
  run.boot();
  // Three frames without any wait for a server: offline requests have to fail at once instead of
  // running into a timeout.
  run.h->frames(3);
  EXPECT_TRUE(RemoteSetup::isValuesFetched) << "raised within the first frames";
  EXPECT_TRUE(run.server.received().empty());
  // Any request that still appears in the trace must carry the offline error.
  for (const auto& ev : run.events("http")) EXPECT_EQ(ev["error"], "offline") << "nothing leaves the game";
  EXPECT_EQ(GameTunner::Instance()->pauseAdFrequency, 2) << "from assets/config/GameTunner.json";
  EXPECT_EQ(AdsDataManager::Instance()->LoadingAds.size(), 3u);
}

TEST(RemoteSetup, AnEmptyListAppliesNothingAndRaisesTheFlagAtOnce) {
  RemoteRun run;
  run.boot();
  // Emptied before the first frame, so the loader finds nothing to ask for. The flag must rise all
  // the same, or whoever waits for it would wait forever.
  run.remote().stringsRetirvialData.clear();
  run.h->frames(3);
  EXPECT_TRUE(RemoteSetup::isValuesFetched);
  EXPECT_TRUE(run.server.received().empty());
  EXPECT_TRUE(run.events("config").empty());
}

TEST(RemoteSetup, TestModeFollowsAnExactMatchOfTheApplicationIdentifier) {
  struct Case {
    std::string testing;
    bool test_mode;
  };
  const std::string id(ks::App::identifier());
  std::string other_case = id;
  // Changes the case of one letter only: in an identifier like com.kickstand.game, index 4 is the
  // k after the first dot. The cast to unsigned char is needed because toupper is undefined for
  // negative values.
  other_case[4] = static_cast<char>(std::toupper(static_cast<unsigned char>(other_case[4])));
  for (const Case& c :
       {Case{id, true}, Case{other_case, false}, Case{"com.DefaultCompany.HelloWorld", false}}) {
    SCOPED_TRACE(c.testing);
    // Runs offline, as the comparison needs no documents.
    RemoteRun run({}, true);
    run.boot();
    run.remote().testingIdentifier = c.testing;
    run.h->frames(2);
    EXPECT_EQ(run.remote().adMobTestMode, c.test_mode);
  }
}

// Outside input that is no usable document: each leaves its record at the stored text (or as it was),
// writes a clear line, lets the next document come, raises the flag, and the menu loads on time.
TEST(RemoteSetup, BadDocumentsAndBadHostsTable) {
  // The stored 5 and the scene's 2 differ on purpose, so the final value tells which path ran. A
  // failed fetch or a text that is no JSON object falls back to the stored text and gives 5. A
  // proper object with a bad member replaces the stored text, but that member is skipped, so the
  // record stays at 2.
  const std::string stored = R"({"failAdFrequency": 5})";
  // What the scene gave the record (the shipped GameTunner document) before any entry applied.
  constexpr int kAsItWas = 2;
  struct Case {
    const char* name;
    std::function<void(ks::test::HttpServer&)> script;
    std::string base;  // empty: the test server
    int fail_frequency;
    const char* logged;
    // False where the host itself cannot be reached, since the second document then falls back to
    // its stored text too.
    bool next_served;
  };
  // One byte over the cap, 1048577 spaces, so the limit is tested right at its edge.
  const std::string big(ks::HttpLimits{}.max_body + 1, ' ');
  // Ten thousand levels of well-formed brackets, far beyond the 64 that are accepted, so it is the
  // depth that gets it turned down.
  const std::string deep = std::string(10000, '[') + std::string(10000, ']');
  // Captures the body and status by value, because the returned function runs later, when the
  // arguments are gone.
  auto serve = [](std::string body, int status = 200) {
    return [body, status](ks::test::HttpServer& s) {
      s.on(doc_path("t.json"), Reply{.status = status, .body = body});
    };
  };
  const Case cases[] = {
      {"not JSON", serve("<html>oops</html>"), "", 5, "the text is not JSON", true},
      {"not an object", serve("[1, 2, 3]"), "", 5, "expected a JSON object, got an array", true},
      {"string for an int", serve(R"({"failAdFrequency": "3", "pauseAdFrequency": 4})"), "", kAsItWas,
       "failAdFrequency (expected a whole number, got a string)", true},
      {"out of the int range", serve(R"({"failAdFrequency": 99999999999})"), "", kAsItWas,
       "failAdFrequency (out of range)", true},
      {"a fraction", serve(R"({"failAdFrequency": 2.5})"), "", kAsItWas,
       "failAdFrequency (expected a whole number", true},
      {"null", serve(R"({"failAdFrequency": null})"), "", kAsItWas,
       "failAdFrequency (expected a whole number, got null)", true},
      {"unknown members", serve(R"({"noSuchThing": 1, "failAdFrequency": 7})"), "", 7, R"("noSuchThing":1)",
       true},
      {"deeply nested", serve(deep), "", 5, "nested deeper than 64 levels", true},
      {"over the size cap", serve(big), "", 5, "the answer is larger than 1048576 bytes", true},
      {"redirect loop",
       [](ks::test::HttpServer& s) { s.on(doc_path("t.json"), Reply{.redirect = doc_path("t.json")}); }, "",
       5, "Maximum (5) redirects followed", true},
      {"404", serve("gone", 404), "", 5, "HTTP 404", true},
      {"500", serve("broken", 500), "", 5, "HTTP 500", true},
      {"stalled host",
       [](ks::test::HttpServer& s) {
         // The 30 s delay is ten times the total timeout set below, so the client has to give up
         // first.
         s.on(doc_path("t.json"), Reply{.body = "{}", .delay = std::chrono::seconds(30)});
       },
       "", 5, "timed out", true},
      {"TLS failure", {}, "https://127.0.0.1:PORT/", 5, "SSL", false},
      {"host that does not resolve",
       {},
       "https://config.kickstand.invalid/",
       5,
       "config.kickstand.invalid",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ks::test::HttpServer probe;  // only for the TLS case's port
    std::string base = c.base;
    // Fills in a port where a plain HTTP server listens, so the connection opens and the TLS
    // handshake is what fails.
    if (auto at = base.find("PORT"); at != std::string::npos)
      base.replace(at, 4, std::to_string(probe.port()));
    RemoteRun run(base);
    // The last two cases never reach the test server and have no script; calling an empty
    // std::function would throw.
    if (c.script) c.script(run.server);
    run.server.on(doc_path("a.json"), Reply{.body = R"({"interstitialID": "next"})"});
    ks::HttpLimits limits;
    // Short limits keep the stalled case quick: each request ends after 3 s at the latest. They
    // are set before boot() so that the first request already runs under them.
    limits.low_speed_seconds = 1;
    limits.total_timeout_ms = 3000;
    ks::Http::of(run.engine())->set_limits(limits);
    run.boot();
    run.remote().stringsRetirvialData = {
        entry(RemoteData::GameTunner, "t.json", stored),
        entry(RemoteData::AdsDataManager, "a.json", R"({"interstitialID": "stored"})")};
    run.run_game_time(8.0);
    // Fifteen real seconds leave room for both documents to use up their 3 s.
    ASSERT_TRUE(run.until_fetched(15.0));
    // The menu must arrive at its usual time in every case, whatever the host does.
    EXPECT_NEAR(run.menu_at, 7.25, 4.0 / 60.0);
    EXPECT_EQ(GameTunner::Instance()->failAdFrequency, c.fail_frequency);
    EXPECT_EQ(AdsDataManager::Instance()->interstitialID, c.next_served ? "next" : "stored");
    // The logged text names the cause, so each kind of failure can be told apart from the log
    // alone.
    EXPECT_TRUE(run.logged_containing(c.logged)) << "no line with: " << c.logged;
  }
}

}  // namespace
