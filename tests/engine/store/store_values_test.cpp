// The saved game's values: typed keys, absent values, exact key texts and floats that read back bit for bit,
// live and after a reopen, and the listener that hears each committed write.
#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "engine/core/log.h"
#include "engine/store/store.h"
#include "tests/engine/store/store_fixture.h"

namespace ks {
namespace {

using namespace store_test;

// Runs a saved-game store through writes, reopens and odd input, and checks the values, types and
// log lines that come out. The fixture's open() gives a store over the database file under dir_,
// and a store in an inner block goes out of scope before the next open(), so later reads depend on
// what reached the file. One test writes the kv table with raw SQL before the store first opens
// it, and another reads that table over a second SQLite connection while the store is still live.
// A key has one type at a time, and a getter of another type answers with the caller's absent
// value.
TEST_F(StoreTest, TypedValuesAndAbsentValuesLiveAndAfterReopen) {
  {
    auto store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(fs::is_directory(dir_));
    EXPECT_EQ(store->file(), db_file());
    store->set_int("lives", 3);
    store->set_int("zero", 0);
    // The lowest int32 has no positive counterpart in 32 bits, so it catches a path that negates
    // or drops the sign.
    store->set_int("low", std::numeric_limits<std::int32_t>::min());
    store->set_float("speed", 12.5f);
    store->set_string("name", "Ada");
    store->set_string("empty", "");
    // The explicit length keeps the NUL and the b after it; built from the bare literal, the view
    // would stop at "a".
    store->set_string("binary", std::string_view("a\0b", 3));
    store->set_int("retyped", 9);
    store->set_string("retyped", "nine");  // A key holds one value; the new type replaces the old.
  }

  // One key with the answer expected from each getter. Nothing converts between types: "lives"
  // gives 3 as an int but the absent values -1.5f and "none" from the other two.
  struct Case {
    const char* key;
    // Empty when the key has no value at all, which is also what type_of answers.
    std::optional<StoreType> type;
    std::int32_t as_int;    // With -1 as the absent value.
    float as_float;         // With -1.5f as the absent value.
    std::string as_string;  // With "none" as the absent value.
  };
  // "zero" and "empty" hold the same values the getters return by default for a missing key, so
  // only type_of and the odd absent values -1 and "none" tell them apart. The empty key was never
  // written and must read as missing.
  const Case cases[] = {
      {"lives", StoreType::Int, 3, -1.5f, "none"},
      {"zero", StoreType::Int, 0, -1.5f, "none"},
      {"low", StoreType::Int, std::numeric_limits<std::int32_t>::min(), -1.5f, "none"},
      {"speed", StoreType::Float, -1, 12.5f, "none"},
      {"name", StoreType::String, -1, -1.5f, "Ada"},
      {"empty", StoreType::String, -1, -1.5f, ""},
      {"binary", StoreType::String, -1, -1.5f, std::string("a\0b", 3)},
      {"retyped", StoreType::String, -1, -1.5f, "nine"},
      {"missing", std::nullopt, -1, -1.5f, "none"},
      {"", std::nullopt, -1, -1.5f, "none"},
  };

  auto check = [&](const Store& store, const char* when) {
    for (const Case& c : cases) {
      // Names the key in the message of whichever check below fails, since all rows share the same
      // lines.
      SCOPED_TRACE(fmt::format("key \"{}\" {}", c.key, when));
      EXPECT_EQ(store.type_of(c.key), c.type);
      EXPECT_EQ(store.get_int(c.key, -1), c.as_int);
      // Exact comparison is fine here because 12.5 and -1.5 have exact binary forms.
      EXPECT_EQ(store.get_float(c.key, -1.5f), c.as_float);
      EXPECT_EQ(store.get_string(c.key, "none"), c.as_string);
      // The default absent values.
      EXPECT_EQ(store.get_int(c.key), c.type == StoreType::Int ? c.as_int : 0);
      // For a key of another type the default is expected: "lives" reads as 0.0f here, not 3.0f.
      EXPECT_EQ(store.get_float(c.key), c.type == StoreType::Float ? c.as_float : 0.0f);
      EXPECT_EQ(store.get_string(c.key), c.type == StoreType::String ? c.as_string : "");
    }
  };
  auto store = open();
  ASSERT_NE(store, nullptr);
  check(*store, "after reopen");
  // Takes a key from absent to int to string on the reopened store, so the last type written has
  // to win there too.
  store->set_int("missing", 1);
  store->set_string("missing", "now here");
  EXPECT_EQ(store->get_string("missing", "none"), "now here");
}

// Each bad row fails in its own way: type 9 is unknown, 4294967296 is 2^32 and would wrap to 0 in
// 32 bits, and 'fast' is text under type 2. "lives" sits among them to show that loading goes on.
TEST_F(StoreTest, RowsOfAnUnknownFormAreSkippedAndTheRestLoads) {
  // SQLite creates a missing database file but not its directory, so this has to come before the
  // SQL.
  fs::create_directories(dir_);
  // The value column has no declared type, so SQLite keeps the odd values just as inserted instead
  // of converting them.
  exec_sql(db_file(),
           "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
           "INSERT INTO kv VALUES('lives', 1, 3), ('future', 9, 'x'), ('huge', 1, 4294967296),"
           "  ('speed', 2, 'fast');");
  auto store = open();
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(damaged_files().empty()) << "one odd row is no reason to set the whole save aside";
  EXPECT_EQ(store->get_int("lives"), 3);
  for (const char* key : {"future", "huge", "speed"}) {
    // A getter would return the same default for a row wrongly loaded as 0, so the type is asked
    // instead.
    EXPECT_EQ(store->type_of(key), std::nullopt) << key;
    // The key is searched for with its quotes, so a log line that merely contains the word does
    // not count.
    EXPECT_TRUE(std::any_of(log_.captured().begin(), log_.captured().end(), [&](const LogLine& l) {
      return l.level == LogLevel::Error && l.text.find(fmt::format("\"{}\"", key)) != std::string::npos;
    })) << key;
  }
}

// A NOCASE collation on the key column would merge "bike" with "Bike", and an RTRIM one would
// merge "bike" with "bike ". The pair "Fail" and "Fails" catches matching by prefix.
TEST_F(StoreTest, KeysAreCaseSensitiveExactTexts) {
  {
    auto store = open();
    ASSERT_NE(store, nullptr);
    store->set_int("Fail", 1);
    store->set_int("Fails", 2);
    store->set_string("bike", "red");
    store->set_string("Bike", "blue");
    store->set_string("bike ", "trailing space");
  }
  auto store = open();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->get_int("Fail"), 1);
  EXPECT_EQ(store->get_int("Fails"), 2);
  EXPECT_EQ(store->get_int("fail", -1), -1);
  EXPECT_EQ(store->get_int("FAIL", -1), -1);
  EXPECT_EQ(store->get_string("bike"), "red");
  EXPECT_EQ(store->get_string("Bike"), "blue");
  EXPECT_EQ(store->get_string("bike "), "trailing space");
  EXPECT_EQ(store->get_string("BIKE", "none"), "none");
}

// Compares bit patterns because == would accept -0.0f for 0.0f and reject a NaN that came back
// intact.
TEST_F(StoreTest, FloatsReadBackBitIdenticalLiveAndAfterReopen) {
  // SQLite turns a NaN bound as a double into NULL, so the NaNs need more than a plain REAL column
  // value. The neighbour of 0.1f catches text with too few digits, which would read back as 0.1f.
  const float values[] = {
      0.1f,
      std::nextafter(0.1f, 1.0f),
      1.0f / 3.0f,
      -0.0f,
      0.0f,
      123456.789f,
      std::numeric_limits<float>::denorm_min(),
      std::numeric_limits<float>::min(),
      std::numeric_limits<float>::max(),
      std::numeric_limits<float>::lowest(),
      std::numeric_limits<float>::infinity(),
      -std::numeric_limits<float>::infinity(),
      std::numeric_limits<float>::quiet_NaN(),
      std::bit_cast<float>(0x7fc12345u),  // A NaN with a payload.
      std::bit_cast<float>(0xffc00001u),  // A negative one.
  };
  // Both passes build their keys from the index, so value 3 is written and later found under "f3".
  auto key = [](std::size_t i) { return fmt::format("f{}", i); };
  {
    auto store = open();
    ASSERT_NE(store, nullptr);
    for (std::size_t i = 0; i < std::size(values); ++i) {
      store->set_float(key(i), values[i]);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(store->get_float(key(i))),
                std::bit_cast<std::uint32_t>(values[i]))
          << "live, value " << i;
    }
  }
  auto store = open();
  ASSERT_NE(store, nullptr);
  for (std::size_t i = 0; i < std::size(values); ++i) {
    // Without the type check a lost row could pass for value 4, since a missing key also reads as
    // 0.0f.
    EXPECT_EQ(store->type_of(key(i)), StoreType::Float) << i;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(store->get_float(key(i))), std::bit_cast<std::uint32_t>(values[i]))
        << "after reopen, value " << i << " (" << values[i] << ")";
  }
}

TEST_F(StoreTest, WriteListenerSeesEachCommittedWriteWithItsText) {
  auto store = open();
  ASSERT_NE(store, nullptr);

  // A second connection proves the row is committed by the time the listener runs.
  sqlite3* reader = nullptr;
  // Read-only mode does not create a file, so the store must have been opened first.
  ASSERT_EQ(sqlite3_open_v2(db_file().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // Returns the value as an SQL literal: text comes in single quotes, integers bare, and a key
  // without a row gives "<absent>".
  auto on_disk = [&](std::string_view key) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(reader, "SELECT quote(value) FROM kv WHERE key = ?", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    std::string out = "<absent>";
    // The text belongs to the statement, so it is copied before the finalize below frees it.
    if (sqlite3_step(st) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // Ends the read as well; in rollback journal mode a read left open would block the store's
    // next commit.
    sqlite3_finalize(st);
    return out;
  };

  struct Call {
    std::string key;
    StoreType type;
    std::string text;
    std::string on_disk;
  };
  std::vector<Call> calls;
  // Copies the views, which own nothing, and reads the disk inside the call. Read after all the
  // writes, both "score" entries would show 7.
  store->set_write_listener([&](std::string_view key, StoreType type, std::string_view text) {
    calls.push_back({std::string(key), type, std::string(text), on_disk(key)});
  });

  const float awkward = std::nextafter(0.1f, 1.0f);  // Needs 9 significant digits to come back.
  // The order of these six writes fixes the indexes checked below. "score" comes twice to show
  // that an overwrite is heard as well.
  store->set_int("score", -42);
  store->set_float("best", 0.1f);
  store->set_float("close", awkward);
  store->set_float("tiny", std::numeric_limits<float>::denorm_min());
  store->set_string("rider", "Zoë \xF0\x9F\x8F\x8D");
  store->set_int("score", 7);
  // The listener still refers to this connection, so no write may follow the close.
  sqlite3_close(reader);

  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].key, "score");
  EXPECT_EQ(calls[0].type, StoreType::Int);
  EXPECT_EQ(calls[0].text, "-42");
  EXPECT_EQ(calls[0].on_disk, "-42");
  EXPECT_EQ(calls[1].type, StoreType::Float);
  // The text is the short form that still reads back, not the longer 0.100000001.
  EXPECT_EQ(calls[1].text, "0.1");
  // Only the row's presence is checked, which leaves the stored form of a float open.
  EXPECT_NE(calls[1].on_disk, "<absent>");
  EXPECT_EQ(std::strtof(calls[2].text.c_str(), nullptr), awkward) << calls[2].text;
  // The smallest denormal is about 1.4e-45, yet one digit is enough because 1e-45 rounds to the
  // same float.
  EXPECT_EQ(calls[3].text, "1e-45");
  EXPECT_EQ(calls[4].type, StoreType::String);
  EXPECT_EQ(calls[4].text, "Zoë \xF0\x9F\x8F\x8D");
  // The quotes come from SQL quote(); the listener's own text has none.
  EXPECT_EQ(calls[4].on_disk, "'Zoë \xF0\x9F\x8F\x8D'");
  EXPECT_EQ(calls[5].text, "7");
  EXPECT_EQ(calls[5].on_disk, "7");
}

}  // namespace
}  // namespace ks
