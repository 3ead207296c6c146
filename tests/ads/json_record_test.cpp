// JSON overwrite of records, on the game's real records: the one rule (named members change, the rest
// stay, unknown keys are ignored, lists replaced whole, nested records member by member), wrong values
// skipped member by member, and texts that are not a usable document.
#include "engine/net/json_record.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "src/ads/ads_data_manager.h"
#include "src/ads/game_tunner.h"
#include "src/ads/max_ads_controller.h"
#include "src/ads/offline_ad_dealer.h"

namespace {

using ks::json::overwrite;
using ks::json::to_json;

TEST(JsonRecord, NamedMembersChangeOthersKeepTheirValuesUnknownKeysAreIgnored) {
  GameTunner t;
  // Set to a value other than the default of 1, so that a member left alone can be told from one
  // that was reset.
  t.pauseAdFrequency = 7;
  const auto report =
      overwrite(t, R"({"completeAdFrequency": 2, "failAdFrequency": 0, "noSuchMember": [1]})");
  EXPECT_TRUE(report.parsed);
  // The unknown key appears in neither count: it is not applied, and it is not reported as
  // skipped.
  EXPECT_EQ(report.applied, 2);
  EXPECT_TRUE(report.skipped.empty());
  EXPECT_EQ(t.completeAdFrequency, 2);
  EXPECT_EQ(t.failAdFrequency, 0);
  EXPECT_EQ(t.pauseAdFrequency, 7);
  EXPECT_EQ(t.loadingAdFrequency, 1);
  EXPECT_EQ(t.exitAdFrequency, 1);

  // A repeated key counts once, with its last value, as in any JSON object.
  EXPECT_EQ(overwrite(t, R"({"exitAdFrequency": 3, "exitAdFrequency": "x", "exitAdFrequency": 9})").applied,
            1);
  EXPECT_EQ(t.exitAdFrequency, 9);
}

TEST(JsonRecord, ListsAreReplacedWholeAndVectorsAndColoursMemberByMember) {
  AdsDataManager a;
  a.FailAds = {AdsPriority::Admob, AdsPriority::ApplovinMax};
  a.safetyMarginForSmallBanners = {3.0f, 4.0f};
  // Priorities are written as their enum numbers, so [2, 0] reads as CrossPromo and then Admob, in
  // the document's order. An empty list is a real value and clears FailAds.
  const auto report = overwrite(a, R"({"FailAds": [], "LoadingAds": [2, 0], "testDeviceIDs": ["a", "b"],
                                       "safetyMarginForSmallBanners": {"y": 9.5}})");
  EXPECT_TRUE(report.skipped.empty()) << report.summary();
  EXPECT_TRUE(a.FailAds.empty());
  EXPECT_EQ(a.LoadingAds, (std::vector<AdsPriority>{AdsPriority::CrossPromo, AdsPriority::Admob}));
  EXPECT_EQ(a.testDeviceIDs, (std::vector<std::string>{"a", "b"}));
  EXPECT_FLOAT_EQ(a.safetyMarginForSmallBanners.x, 3.0f);
  EXPECT_FLOAT_EQ(a.safetyMarginForSmallBanners.y, 9.5f);

  Max_Ads_Controller m;
  // Green is not named in the document and keeps the 1.0 it had from construction.
  overwrite(m, R"({"transparentColor": {"r": 0.5, "a": 1}})");
  EXPECT_FLOAT_EQ(m.transparentColor.r, 0.5f);
  EXPECT_FLOAT_EQ(m.transparentColor.g, 1.0f);
  EXPECT_FLOAT_EQ(m.transparentColor.a, 1.0f);
}

TEST(JsonRecord, NestedListOfRecordsStartsEachEntryFreshAndReplacesTheList) {
  OfflineAdDealer d;
  // Three entries stand here beforehand, so a final size of 1 proves that the list was replaced
  // and not merged by index.
  d.cross_Promotion_Data.resize(3);
  // The adTexture object stands for a run-time picture and cannot be restored from text, yet it
  // must not be reported as skipped.
  const auto report = overwrite(d, R"({"accumulatedFrequency": 12.5, "cross_Promotion_Data": [
      {"gameName": "Hill Rush", "promotionFrequency": 40, "targetLink": "com.kickstand.hillrush",
       "GameAdsData": [{"adType": 3, "downloadingAddress": "https://x/banner.png", "adLoaded": false,
                        "adTexture": {"instanceID": 0}}],
       "accumulatedChance": 0}]})");
  EXPECT_TRUE(report.skipped.empty()) << report.summary();
  ASSERT_EQ(d.cross_Promotion_Data.size(), 1u);
  // This reference points into the list that the next overwrite replaces, so it must not be used
  // after that call.
  const auto& game = d.cross_Promotion_Data[0];
  EXPECT_EQ(game.targetLink, "com.kickstand.hillrush");
  EXPECT_FLOAT_EQ(game.promotionFrequency, 40.0f);
  ASSERT_EQ(game.GameAdsData.size(), 1u);
  EXPECT_EQ(game.GameAdsData[0].adType, Cross_Promo_Ad_Type::Banner);
  EXPECT_EQ(game.GameAdsData[0].downloadingAddress, "https://x/banner.png");
  EXPECT_FLOAT_EQ(d.accumulatedFrequency, 12.5f);

  // A wrong member inside an entry is skipped under its full path; the entry and the list still apply.
  const auto nested =
      overwrite(d, R"({"cross_Promotion_Data": [{"gameName": "A"}, {"gameName": 7, "targetLink": "b"}]})");
  ASSERT_EQ(nested.skipped.size(), 1u);
  EXPECT_EQ(nested.skipped[0], "cross_Promotion_Data[1].gameName (expected a string, got a whole number)");
  ASSERT_EQ(d.cross_Promotion_Data.size(), 2u);
  EXPECT_EQ(d.cross_Promotion_Data[1].targetLink, "b");
  EXPECT_TRUE(d.cross_Promotion_Data[1].gameName.empty());
}

// A wrong member is skipped with its reason; the document's good members still apply.
TEST(JsonRecord, WrongMemberTypesAreSkippedOneByOne) {
  struct Case {
    const char* doc;
    // Compared as a prefix, because some of the entries below leave out the end of the message.
    const char* skipped;  // the start of the report's entry
  };
  // The two large numbers lie one above and one below the range of a 32-bit int, 2147483647 and
  // -2147483648. They are reported as out of range and not as a wrong type.
  const Case cases[] = {
      {R"({"failAdFrequency": "3"})", "failAdFrequency (expected a whole number, got a string"},
      {R"({"failAdFrequency": 2147483648})", "failAdFrequency (out of range"},
      {R"({"failAdFrequency": -2147483649})", "failAdFrequency (out of range"},
      {R"({"failAdFrequency": 2.5})", "failAdFrequency (expected a whole number"},
      {R"({"failAdFrequency": null})", "failAdFrequency (expected a whole number, got null"},
      {R"({"failAdFrequency": true})", "failAdFrequency (expected a whole number, got a boolean"},
      {R"({"failAdFrequency": {"value": 3}})", "failAdFrequency (expected a whole number, got an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc);
    GameTunner t;
    // 5 is neither the default 1 nor the 3 that some documents offer, so both a reset and a
    // wrongly converted value would show.
    t.failAdFrequency = 5;
    std::string doc = c.doc;
    // Position 1 is just after the opening brace, so the good member comes before the bad one:
    // {"exitAdFrequency": 4, "failAdFrequency": ...}.
    doc.insert(1, R"("exitAdFrequency": 4, )");
    const auto report = overwrite(t, doc);
    EXPECT_TRUE(report.parsed);
    EXPECT_EQ(t.failAdFrequency, 5);
    EXPECT_EQ(t.exitAdFrequency, 4);
    ASSERT_EQ(report.skipped.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(report.skipped[0].rfind(c.skipped, 0), 0u) << report.skipped[0];
  }
  // Integral numbers written with a fraction part are whole numbers.
  GameTunner t;
  EXPECT_TRUE(overwrite(t, R"({"failAdFrequency": 3.0})").skipped.empty());
  EXPECT_EQ(t.failAdFrequency, 3);
}

TEST(JsonRecord, AListWithOneBadElementOrGivenAsAnObjectKeepsTheOldList) {
  // In both two-element FailAds lists the first element is valid. A reader that filled the list as
  // it went would leave that 0 behind, so the new list must be complete before it replaces the old
  // one.
  const char* docs[] = {R"({"FailAds": [0, 7]})", R"({"FailAds": [0, "1"]})", R"({"FailAds": {"0": 1}})",
                        R"({"testDeviceIDs": ["a", 3]})"};
  for (const char* doc : docs) {
    SCOPED_TRACE(doc);
    AdsDataManager a;
    a.FailAds = {AdsPriority::ApplovinMax};
    a.testDeviceIDs = {"kept"};
    const auto report = overwrite(a, doc);
    // A bad list counts as one skipped member, however many elements it has.
    EXPECT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(a.FailAds, std::vector<AdsPriority>{AdsPriority::ApplovinMax});
    EXPECT_EQ(a.testDeviceIDs, std::vector<std::string>{"kept"});
  }
}

TEST(JsonRecord, TextsThatAreNotAnObjectLeaveTheRecordAsItWas) {
  // Nesting this deep has to end in a parse error and not in an exhausted stack. The second text
  // hides the same depth inside a known member.
  const std::string deep = std::string(10000, '[') + std::string(10000, ']');
  const std::string deep_member =
      R"({"failAdFrequency": )" + std::string(10000, '{') + std::string(10000, '}') + "}";
  // The last text is built with an explicit length: 22 characters of valid JSON and a zero byte as
  // the 23rd. Without the length the string would end before that byte and be a usable document.
  const std::string texts[] = {"not json", "[1, 2]",    "42",
                               "\"text\"", "null",      R"({"failAdFrequency": 3)",
                               deep,       deep_member, std::string("{\"failAdFrequency\": 3}\0", 23)};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    GameTunner t;
    const auto report = overwrite(t, text);
    EXPECT_FALSE(report.parsed);
    EXPECT_FALSE(report.error.empty());
    // Three of the texts name failAdFrequency, two of them with the value 3, so the default 1
    // shows that nothing is applied before the whole text has parsed.
    EXPECT_EQ(t.failAdFrequency, 1);
  }
  GameTunner t;
  EXPECT_TRUE(overwrite(t, "  ").parsed) << "an empty text is no change, not an error";
}

TEST(JsonRecord, DumpKeepsDeclaredOrderAndRedactsSecrets) {
  Max_Ads_Controller m;
  m.MaxSdkKey = "abcdefghij0123456789";
  const auto dump = to_json(m);
  EXPECT_EQ(dump.begin().key(), "isUsingMaxAds");
  EXPECT_EQ(dump["MaxSdkKey"], "<redacted> (20 chars)");
  // The whole dump is searched, so the secret may not turn up under another member either.
  EXPECT_EQ(dump.dump().find("abcdefghij"), std::string::npos);
  EXPECT_FALSE(dump.contains("isBannerShowing")) << "run-time state is not part of the document";
  // Passing false turns redaction off. Such a dump holds the real key and must not go to a log.
  EXPECT_EQ(to_json(m, false)["MaxSdkKey"], "abcdefghij0123456789");
  m.BannerAdUnitId = "0123456789abcdef";
  EXPECT_EQ(to_json(m)["BannerAdUnitId"], "<redacted> (16 chars)") << "unit identifiers act as keys";
  // This returns the real values, with the key first because it is declared before the unit
  // identifiers.
  const auto secrets = ks::json::secrets_of(m);
  EXPECT_EQ(secrets.front(), "abcdefghij0123456789");
  EXPECT_NE(std::find(secrets.begin(), secrets.end(), "0123456789abcdef"), secrets.end());
  m.MaxSdkKey.clear();
  EXPECT_EQ(to_json(m)["MaxSdkKey"], "") << "an empty secret hides nothing";

  // What is dumped reads back to the same record.
  AdsDataManager a;
  a.LoadingAds = {AdsPriority::CrossPromo};
  a.largeBannerSize = {320.0f, 50.0f};
  AdsDataManager b;
  // The unredacted members go through text and back. Comparing the two dumps covers every member
  // of the schema at once, and the size check below ensures that none is left out of the dump.
  EXPECT_TRUE(overwrite(b, to_json(a).dump()).skipped.empty());
  EXPECT_EQ(to_json(b), to_json(a));
  EXPECT_EQ(to_json(a).size(), AdsDataManager::json_schema().size());
}

}  // namespace
