// The saved game is the one thing a player cannot get back, so these tests go through the real file on disk:
// reopening, killing the writer, breaking the file, filling the disk and racing a second copy.
#include "engine/store/store.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace ks {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Drives Store against real files in a temporary directory: values and their types, listeners,
// batches, kills, damaged files, full disks and refused opens. The usual path is to write through
// one store, close it or kill the process that holds it, perhaps change the files by hand, then
// open again and compare. Only one store may hold the directory at a time, so a test must drop its
// store before it reopens. The helpers up front read, write and alter the files without going
// through Store, and the fixture supplies the directory and a log whose lines can be checked.
std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string out;
  char buf[4096];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) out.append(buf, static_cast<std::size_t>(in.gcount()));
  return out;
}

// Truncates first, so a shorter replacement leaves no tail of the longer file behind. Binary mode
// keeps the bytes exactly as given.
void write_bytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// SQLite creates a missing file here but not a missing directory, so callers make the directory
// first. The function returns void because ASSERT_EQ needs that, and a failed ASSERT leaves only
// this helper, not the calling test.
void exec_sql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// The save file the damage table is breaking; the cases are plain lambdas that find it here.
fs::path current_db;
// Ignores its argument and returns the path of the save file itself. The damage lambdas call it
// when they run, so they see the value the case loop has just put in current_db, not the one from
// when the table was built.
fs::path dir_path_of(const std::string& /*healthy*/) { return current_db; }

// Looks at the entry itself and not at what it points to, so a link to nothing still counts as
// existing. An error gives false instead of an exception.
bool exists_no_follow_test(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Gives the same form of stamp as the names of the set-aside directories: time 0 becomes
// 19700101T000000Z. It uses UTC, so the local time zone does not change the result.
std::string utc_stamp(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

// Raises the file-size limit back however the test leaves, so one failure does not break the rest.
class FileSizeLimit {
 public:
  // Writing past the limit raises SIGXFSZ, which would end the test process by default. With the
  // signal ignored, the write fails with an error that the store has to handle. The signal is
  // therefore ignored before the limit is lowered.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lower = saved_;
    // Only the soft limit changes. The hard limit stays where it was, so the destructor can raise
    // the soft one again without special rights.
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  // Undoes the constructor in reverse order: the limit goes back up while the signal is still
  // ignored, so there is no moment with a low limit and a deadly signal.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  sighandler_t old_handler_{};
};

// Gives each test its own root, store directory and captured log, so that tests can lock, damage
// or delete files without meeting each other.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ks_store_test_XXXXXX";
    // mkdtemp writes the final name over the X characters, so the template must be a writable
    // array and not a pointer to a literal.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    // Nested, so open() has to create the parents too.
    dir_ = root_ / "home" / ".local" / "kickstand";
    log_.set_stderr(false);
    log_.set_capture(true);
  }

  // Some tests take permissions away, and a directory without them cannot be emptied. The owner's
  // rights are added back before the tree is removed. Errors go into ec, so clean-up does not
  // throw.
  void TearDown() override {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root_, ec))
      if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  // For opens that should work: a failure is reported with the store's own message, yet null is
  // still returned, so callers ASSERT on the result. Tests that expect a refusal call Store::open
  // themselves.
  std::unique_ptr<Store> open() {
    StoreError error{StoreError::Kind::Failed, ""};
    auto store = Store::open(dir_, log_, &error);
    EXPECT_NE(store, nullptr) << error.message;
    return store;
  }

  [[nodiscard]] fs::path db_file() const { return dir_ / Store::kFileName; }

  // The directories damaged saves were moved into, in name order.
  [[nodiscard]] std::vector<fs::path> damaged_files() const {
    std::vector<fs::path> out;
    // The whole name has to match, so a directory still ending in .moving is not counted, while a
    // numbered one such as save.db.damaged-20260101T000000Z-2 is. Plain files with a matching name
    // are left out by the directory check below.
    static const std::regex name(R"(save\.db\.damaged-\d{8}T\d{6}Z(-\d+)?)");
    for (const auto& e : fs::directory_iterator(dir_))
      if (std::regex_match(e.path().filename().string(), name) && e.is_directory()) out.push_back(e.path());
    // directory_iterator gives no fixed order, so sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path root_;
  fs::path dir_;
  Log log_;
};

// ---------------------------------------------------------------------------------------------------------
// Values

TEST_F(StoreTest, TypedValuesAndAbsentValuesLiveAndAfterReopen) {
  {
    auto store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(fs::is_directory(dir_));
    EXPECT_EQ(store->file(), db_file());
    store->set_int("lives", 3);
    store->set_int("zero", 0);
    // The smallest 32-bit value, -2147483648, checks the edge of the range through the trip to
    // disk and back.
    store->set_int("low", std::numeric_limits<std::int32_t>::min());
    store->set_float("speed", 12.5f);
    store->set_string("name", "Ada");
    store->set_string("empty", "");
    // The length is passed explicitly because a view built from the bare literal would end at the
    // NUL and hold just "a".
    store->set_string("binary", std::string_view("a\0b", 3));
    store->set_int("retyped", 9);
    store->set_string("retyped", "nine");  // A key holds one value; the new type replaces the old.
  }

  // One row per key with the answer expected from each getter. A getter of the wrong type must act
  // as if the key were absent: "speed" holds 12.5, so get_int("speed", -1) gives -1.
  struct Case {
    const char* key;
    std::optional<StoreType> type;
    std::int32_t as_int;    // With -1 as the absent value.
    float as_float;         // With -1.5f as the absent value.
    std::string as_string;  // With "none" as the absent value.
  };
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

  // The absent values differ from the stored ones, which separates a stored zero or empty string
  // from a missing key: "zero" must give 0 here, not -1, and "empty" must give "", not "none".
  auto check = [&](const Store& store, const char* when) {
    for (const Case& c : cases) {
      SCOPED_TRACE(fmt::format("key \"{}\" {}", c.key, when));
      EXPECT_EQ(store.type_of(c.key), c.type);
      EXPECT_EQ(store.get_int(c.key, -1), c.as_int);
      EXPECT_EQ(store.get_float(c.key, -1.5f), c.as_float);
      EXPECT_EQ(store.get_string(c.key, "none"), c.as_string);
      // The default absent values.
      EXPECT_EQ(store.get_int(c.key), c.type == StoreType::Int ? c.as_int : 0);
      EXPECT_EQ(store.get_float(c.key), c.type == StoreType::Float ? c.as_float : 0.0f);
      EXPECT_EQ(store.get_string(c.key), c.type == StoreType::String ? c.as_string : "");
    }
  };
  // The store that wrote the values was closed at the end of its block, so these reads come from
  // disk.
  auto store = open();
  ASSERT_NE(store, nullptr);
  check(*store, "after reopen");
  // Changes the type again on a reopened store: the string has to replace the integer just written
  // under the same key.
  store->set_int("missing", 1);
  store->set_string("missing", "now here");
  EXPECT_EQ(store->get_string("missing", "none"), "now here");
}

TEST_F(StoreTest, RowsOfAnUnknownFormAreSkippedAndTheRestLoads) {
  // SQLite will not create the directories, and no store has run yet to do it.
  fs::create_directories(dir_);
  // Builds the table by hand, with one good row and three that cannot be loaded: type 9 is not
  // known, 4294967296 is 2^32 and does not fit in 32 bits, and 'fast' is text under a numeric
  // type. The value column has no declared type, so SQLite keeps each value in the form it was
  // inserted.
  exec_sql(db_file(),
           "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
           "INSERT INTO kv VALUES('lives', 1, 3), ('future', 9, 'x'), ('huge', 1, 4294967296),"
           "  ('speed', 2, 'fast');");
  auto store = open();
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(damaged_files().empty()) << "one odd row is no reason to set the whole save aside";
  EXPECT_EQ(store->get_int("lives"), 3);
  for (const char* key : {"future", "huge", "speed"}) {
    EXPECT_EQ(store->type_of(key), std::nullopt) << key;
    // Skipping is not enough: an error line must name the key in quotes, so that a lost value can
    // be traced in the log.
    EXPECT_TRUE(std::any_of(log_.captured().begin(), log_.captured().end(), [&](const LogLine& l) {
      return l.level == LogLevel::Error && l.text.find(fmt::format("\"{}\"", key)) != std::string::npos;
    })) << key;
  }
}

TEST_F(StoreTest, KeysAreCaseSensitiveExactTexts) {
  {
    auto store = open();
    ASSERT_NE(store, nullptr);
    // "Fail" is a prefix of "Fails", and the keys below differ just in case or a trailing space.
    // Any folding, trimming or prefix match would merge two of them or find the wrong one.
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
  // Neither spelling was written, so the given default has to come back even though "Fail" exists.
  EXPECT_EQ(store->get_int("fail", -1), -1);
  EXPECT_EQ(store->get_int("FAIL", -1), -1);
  EXPECT_EQ(store->get_string("bike"), "red");
  EXPECT_EQ(store->get_string("Bike"), "blue");
  EXPECT_EQ(store->get_string("bike "), "trailing space");
  EXPECT_EQ(store->get_string("BIKE", "none"), "none");
}

TEST_F(StoreTest, FloatsReadBackBitIdenticalLiveAndAfterReopen) {
  // Covers values that a trip through text or double could change: neighbours of 0.1, both zeros,
  // the smallest and largest magnitudes, infinities, and NaNs with particular bits.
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
  auto key = [](std::size_t i) { return fmt::format("f{}", i); };
  {
    auto store = open();
    ASSERT_NE(store, nullptr);
    for (std::size_t i = 0; i < std::size(values); ++i) {
      store->set_float(key(i), values[i]);
      // Compares bits because float comparison would mislead both ways: a NaN never equals itself,
      // and -0.0f equals 0.0f although the sign was lost.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(store->get_float(key(i))),
                std::bit_cast<std::uint32_t>(values[i]))
          << "live, value " << i;
    }
  }
  auto store = open();
  ASSERT_NE(store, nullptr);
  for (std::size_t i = 0; i < std::size(values); ++i) {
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
  ASSERT_EQ(sqlite3_open_v2(db_file().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // Asks SQLite for the value as an SQL literal, so that a number and a string look different: -42
  // comes back as -42, but text comes back in single quotes.
  auto on_disk = [&](std::string_view key) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(reader, "SELECT quote(value) FROM kv WHERE key = ?", -1, &st, nullptr);
    // The key is a view with no promised terminator, so its length is passed. SQLITE_STATIC makes
    // no copy, which is fine because the key outlives the statement.
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    std::string out = "<absent>";
    // The text belongs to the statement and is gone after finalize, so it is copied into the
    // string first.
    if (sqlite3_step(st) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return out;
  };

  // What one listener call was given, along with what the second connection could read at that
  // moment. The strings are copies, since the views are only borrowed for the call.
  struct Call {
    std::string key;
    StoreType type;
    std::string text;
    std::string on_disk;
  };
  std::vector<Call> calls;
  store->set_write_listener([&](std::string_view key, StoreType type, std::string_view text) {
    calls.push_back({std::string(key), type, std::string(text), on_disk(key)});
  });

  const float awkward = std::nextafter(0.1f, 1.0f);  // Needs 9 significant digits to come back.
  store->set_int("score", -42);
  store->set_float("best", 0.1f);
  store->set_float("close", awkward);
  store->set_float("tiny", std::numeric_limits<float>::denorm_min());
  store->set_string("rider", "Zoë \xF0\x9F\x8F\x8D");
  // Writes "score" a second time. The listener must report it again, so six writes give six calls,
  // not one for each of the five keys.
  store->set_int("score", 7);
  // Closed ahead of the ASSERT below, which could leave the test early. Nothing is written after
  // this, so the listener will not use the closed connection.
  sqlite3_close(reader);

  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].key, "score");
  EXPECT_EQ(calls[0].type, StoreType::Int);
  EXPECT_EQ(calls[0].text, "-42");
  EXPECT_EQ(calls[0].on_disk, "-42");
  EXPECT_EQ(calls[1].type, StoreType::Float);
  EXPECT_EQ(calls[1].text, "0.1");
  EXPECT_NE(calls[1].on_disk, "<absent>");
  // Checks the value and not the spelling: whatever text was sent must parse back to the same
  // float.
  EXPECT_EQ(std::strtof(calls[2].text.c_str(), nullptr), awkward) << calls[2].text;
  // The smallest float is about 1.4e-45, and 1e-45 is the shortest text that still reads back as
  // it.
  EXPECT_EQ(calls[3].text, "1e-45");
  EXPECT_EQ(calls[4].type, StoreType::String);
  EXPECT_EQ(calls[4].text, "Zoë \xF0\x9F\x8F\x8D");
  EXPECT_EQ(calls[4].on_disk, "'Zoë \xF0\x9F\x8F\x8D'");
  EXPECT_EQ(calls[5].text, "7");
  EXPECT_EQ(calls[5].on_disk, "7");
}

// ---------------------------------------------------------------------------------------------------------
// Durability and failed writes

TEST_F(StoreTest, WriteThatReturnedSurvivesSigkill) {
  // The pipe is a one-byte handshake: the child reports once its writes have returned, so the
  // parent cannot kill it too early.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    Log log;
    log.set_stderr(false);
    auto store = Store::open(dir_, log, nullptr);
    // Stays 'E' when the open fails, so the parent can tell that from a lost write.
    char status = 'E';
    if (store) {
      store->set_int("laps", 7);
      store->set_float("best_lap", 61.25f);
      store->set_string("bike", "red");
      // A second write to the same key: the value to survive is the last one, 8, not the 7 from
      // before.
      store->set_int("laps", 8);
      status = 'W';
    }
    (void)!write(ready[1], &status, 1);
    for (;;) pause();  // Killed here, with the store still open.
  }
  // With the parent's write end closed, a child that dies before reporting makes the read return 0
  // instead of waiting forever.
  close(ready[1]);
  char status = 0;
  ASSERT_EQ(read(ready[0], &status, 1), 1);
  close(ready[0]);
  kill(child, SIGKILL);
  int wstatus = 0;
  // Waits until the child is really gone, since opening while it still held the store would be
  // refused.
  ASSERT_EQ(waitpid(child, &wstatus, 0), child);
  // Checked after the child has been killed and reaped, so a failed open does not leave it paused
  // in the background.
  ASSERT_EQ(status, 'W') << "the child could not open the store";
  // Confirms that the child ended by the signal. A normal exit could have closed the store cleanly
  // and would prove nothing about a kill.
  ASSERT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGKILL);

  auto store = open();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->get_int("laps"), 8);
  EXPECT_EQ(store->get_float("best_lap"), 61.25f);
  EXPECT_EQ(store->get_string("bike"), "red");
}

TEST_F(StoreTest, RefusedWriteIsKeptInMemoryAndSavedOnceThereIsRoom) {
  auto store = open();
  ASSERT_NE(store, nullptr);
  store->set_string("name", "Ada");
  std::vector<std::string> heard;
  store->set_write_listener([&](std::string_view key, StoreType, std::string_view) { heard.emplace_back(key); });
  // Drops earlier lines so that the count below covers just this spell of failed writes.
  log_.clear_captured();

  // 4 MiB, or 4194304 bytes, is far more than the small save holds, so writing it must run into
  // the limit set below.
  const std::string big(4 << 20, 'x');
  {
    // The disk is "full": no file may grow past what is there now.
    std::error_code ec;
    // There may be no -wal file. On failure file_size returns the largest value of its type, and
    // the + 1 below would wrap that to 0, so ec decides whether to use 0 in its place.
    const auto wal = fs::file_size(dir_ / "save.db-wal", ec);
    // The limit applies to each file on its own, so it is set from the larger of the two: with
    // sizes of 4096 and 8000 no file could grow past 8001 bytes.
    FileSizeLimit limit(std::max<std::uintmax_t>(fs::file_size(db_file()), ec ? 0 : wal) + 1);
    store->set_string("name", big);
    store->batch([&] {
      store->set_string("fresh", big);
      store->set_int("coins", 5);
    });
    // An explicit retry while the limit still holds must report failure and must not drop what is
    // waiting.
    EXPECT_FALSE(store->flush());
  }
  // Reads see the change; the player is told through unsaved(); nothing was said to have been saved.
  EXPECT_EQ(store->get_string("name"), big);
  EXPECT_EQ(store->get_int("coins"), 5);
  // Counts keys that wait, not attempts: "name", "fresh" and "coins".
  EXPECT_EQ(store->unsaved(), 3u);
  EXPECT_FALSE(store->save_problem().empty());
  // The listener is for committed writes, and none of these has reached the disk.
  EXPECT_TRUE(heard.empty());
  // Said once for the spell, not at every retry.
  ASSERT_EQ(log_.captured().size(), 1u);
  EXPECT_EQ(log_.captured()[0].level, LogLevel::Error);
  EXPECT_THAT(log_.captured()[0].text, HasSubstr("\"name\""));

  store->set_int("after", 1);  // Room again: the next write takes everything that waited with it.
  EXPECT_EQ(store->unsaved(), 0u);
  EXPECT_TRUE(store->save_problem().empty());
  // "after" is the write that went through, and the other three came along with it. Their order is
  // not part of the check.
  EXPECT_THAT(heard, ::testing::UnorderedElementsAre("name", "fresh", "coins", "after"));
  EXPECT_THAT(log_.captured().back().text, HasSubstr("saved again"));
  // Needed before the next line: open() runs before its result is assigned, so the old store would
  // still hold the lock and the new one would be refused.
  store.reset();
  store = open();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->get_string("name"), big);
  EXPECT_EQ(store->get_string("fresh"), big);
  EXPECT_EQ(store->get_int("coins"), 5);
  EXPECT_EQ(store->get_int("after"), 1);
}

// ---------------------------------------------------------------------------------------------------------
// Batches: several keys, one commit

TEST_F(StoreTest, BatchIsOneCommitThatNestsAndIsHeardAfterItLands) {
  auto store = open();
  ASSERT_NE(store, nullptr);
  // Committed before the listener and hook are set, so it is neither heard nor counted. It gives
  // the reader a known value, 100, to see until the batch lands.
  store->set_int("coins", 100);

  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db_file().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // Reads through a second connection, which sees committed data only. A missing row gives -1, so
  // it cannot be mistaken for a stored 0.
  auto on_disk = [&](const char* key) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(reader, "SELECT value FROM kv WHERE key = ?", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
    int v = -1;
    if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return v;
  };
  std::vector<std::string> heard;
  store->set_write_listener([&](std::string_view key, StoreType, std::string_view value) {
    // The key is copied to a string because on_disk needs a terminated one. The disk value is read
    // inside the call, which shows whether the commit came first.
    heard.push_back(fmt::format("{}={} (disk {})", key, value, on_disk(std::string(key).c_str())));
  });
  std::vector<int> points;
  store->set_commit_hook([&](int p) { points.push_back(p); });

  // batch() hands back what the lambda returns, here 7, after the outer batch has ended.
  const int result = store->batch([&] {
    store->set_int("coins", 70);
    EXPECT_EQ(store->get_int("coins"), 70) << "reads see the batch's own writes";
    {
      // A batch inside the batch. It ends at the closing brace, but the writes stay pending until
      // the outermost one ends.
      Store::Batch inner(*store);  // e.g. a purchase helper called from inside a claim
      store->set_int("bike1", 1);
      store->set_int("coins", 40);
    }
    EXPECT_TRUE(store->in_batch());
    EXPECT_EQ(on_disk("coins"), 100) << "the inner end must not commit";
    // Nothing is announced while the outer batch is open, since its writes might not land yet.
    EXPECT_TRUE(heard.empty());
    return 7;
  });
  EXPECT_EQ(result, 7);
  EXPECT_FALSE(store->in_batch());
  sqlite3_close(reader);
  // Each key once, with the committed value, after the commit.
  EXPECT_THAT(heard, ::testing::ElementsAre("coins=40 (disk 40)", "bike1=1 (disk 1)"));
  EXPECT_EQ(points.size(), 3u) << "one point after each of the two rows and one after the commit";

  heard.clear();
  store->batch([] {});  // an empty batch writes nothing
  EXPECT_TRUE(heard.empty());
}

TEST_F(StoreTest, KillAtAnyPointOfABatchLeavesAllOrNothing) {
  // A child writes a three-key change and is killed at commit point n; the parent checks the file.
  for (int n = 1;; ++n) {
    SCOPED_TRACE(fmt::format("killed at point {}", n));
    // Starts each round without the save of the round before, so the result depends on this kill
    // point alone.
    fs::remove_all(dir_);
    {
      // Writes the old state, 1000 coins and no bike, and closes the store before the fork so that
      // the child can take the lock.
      auto store = open();
      ASSERT_NE(store, nullptr);
      store->batch([&] {
        store->set_int("coins", 1000);
        store->set_int("bike1", 0);
      });
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Log log;
      log.set_stderr(false);
      auto store = Store::open(dir_, log, nullptr);
      // A failed open ends with status 2, which the parent's check for status 0 turns into a test
      // failure.
      if (!store) _exit(2);
      // Counting starts at open, so point n is the n-th point of this change.
      store->set_commit_hook([n](int p) {
        if (p == n) raise(SIGKILL);
      });
      // Three rows give points 1, 2 and 3, and the commit gives point 4. Kills at 1 to 3 must
      // leave the old state, a kill at 4 the new one, and for n = 5 the hook never fires and the
      // child runs to its end.
      store->batch([&] {
        store->set_int("coins", 700);
        store->set_int("bike1", 1);
        store->set_string("note", "bought");
      });
      // Leaves without unwinding: returning would let the child carry on as a second copy of the
      // test program and delete the parent's directory in TearDown.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    auto store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(damaged_files().empty());
    // The coins decide which state to expect, and the checks after it require the other keys to
    // agree. A mix such as 700 coins with no bike fails.
    const bool after = store->get_int("coins") == 700;
    // Also rejects a third value: had the coins been lost, they would read 0 and match neither
    // state.
    EXPECT_EQ(store->get_int("coins"), after ? 700 : 1000);
    EXPECT_EQ(store->get_int("bike1"), after ? 1 : 0);
    EXPECT_EQ(store->get_string("note"), after ? "bought" : "");
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0);
      EXPECT_TRUE(after);
      EXPECT_EQ(n, 5) << "three rows and a commit: four kill points";
      break;
    }
    EXPECT_EQ(after, n == 4) << "only the kill after the commit keeps the change";
    // Stops the loop if the child is still being killed at points that should not exist, which
    // would otherwise go on without end.
    ASSERT_LT(n, 10);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Damaged files

// A store file with enough rows for a multi-page tree, closed cleanly so it is all in the main file.
std::string healthy_store_bytes(const fs::path& dir, Log& log) {
  // Returns an empty string when the open fails. ASSERT cannot be used in a function that returns
  // a value, so the size check in overwrite_root_page catches it for the callers that use that
  // helper.
  auto store = Store::open(dir, log, nullptr);
  if (!store) return {};
  // 400 values of 100 bytes come to at least 40000 bytes, enough to spread the table over many
  // pages.
  for (int i = 0; i < 400; ++i) store->set_string(fmt::format("key{}", i), std::string(100, 'a'));
  // The path is taken while the store exists, and the file is read after it closes, when the WAL
  // has been merged into it.
  const fs::path file = store->file();
  store.reset();
  return read_bytes(file);
}

// Page 2 is the root of the kv table: garbage there fails quick_check but leaves the header readable.
void overwrite_root_page(std::string& bytes) {
  // The SQLite header keeps the page size at offset 16, high byte first: 0x10 0x00 gives 4096. The
  // casts stop a byte above 127 from turning negative.
  const std::size_t page =
      (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
  // Makes sure the page to overwrite is there, with more of the file after it. Without this, an
  // empty string from a failed open would be written out of bounds.
  ASSERT_GT(bytes.size(), 3 * page);
  // Page numbers start at 1, so page 2 runs from one page size to just before two: bytes 4096 to
  // 8191 for 4096-byte pages.
  std::fill(bytes.begin() + static_cast<long>(page), bytes.begin() + static_cast<long>(2 * page), '\xAB');
}

TEST_F(StoreTest, DamagedFileIsMovedAsideWholeAndAFreshStoreOpens) {
  struct Case {
    const char* name;
    // Runs in a freshly emptied directory and has to leave a save.db there, plus a -wal where
    // with_wal is set.
    std::function<void()> damage;
    bool with_wal;
  };
  // 200 lines of 25 characters make 5000 bytes, longer than a database header but with no valid
  // one at the start.
  const std::string junk = [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "this is not a saved game\n";
    return s;
  }();
  const Case cases[] = {
      {"not a database", [&] { write_bytes(db_file(), junk); }, false},
      {"not a database, with a -wal",
       [&] {
         write_bytes(db_file(), junk);
         write_bytes(dir_ / "save.db-wal", "stale wal bytes");
       },
       true},
      {"page size in the header corrupt",
       [&] {
         std::string bytes = healthy_store_bytes(dir_, log_);
         // The two bytes now give a page size of 3. SQLite accepts powers of two from 512 up, so
         // the header itself is bad while the rest is untouched.
         bytes[16] = 0x00;
         bytes[17] = 0x03;
         write_bytes(db_file(), bytes);
       },
       false},
      {"tree page overwritten (fails quick_check)",
       [&] {
         std::string bytes = healthy_store_bytes(dir_, log_);
         overwrite_root_page(bytes);
         write_bytes(db_file(), bytes);
       },
       false},
      // As a killed game leaves it. Closing must not checkpoint the WAL into the damaged file.
      {"tree page overwritten, with a write still in the WAL",
       [&] {
         std::string bytes = healthy_store_bytes(dir_, log_);
         std::string wal;
         {
           auto store = Store::open(dir_, log_, nullptr);
           ASSERT_NE(store, nullptr);
           store->set_string("key399", "changed");
           // Copied while the store is open, because a clean close merges the WAL into the main
           // file and removes it. The copy is put back below beside the damaged file.
           wal = read_bytes(dir_ / "save.db-wal");
         }
         ASSERT_FALSE(wal.empty());
         overwrite_root_page(bytes);
         write_bytes(db_file(), bytes);
         write_bytes(dir_ / "save.db-wal", wal);
       },
       true},
      {"table without our columns",
       [&] { exec_sql(db_file(), "CREATE TABLE kv(a, b); INSERT INTO kv VALUES(1, 2);"); }, false},
      {"table whose key is not unique",
       [&] {
         // The columns have the right names, but without a primary key the same key could occur
         // twice, so the table cannot be used as a save.
         exec_sql(db_file(),
                  "CREATE TABLE kv(key TEXT, type INTEGER, value); INSERT INTO kv VALUES('a', 1, 5);");
       },
       false},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.damage();
    // Taken after the damage and before the open, so this is what the kept file has to match.
    const std::string original = read_bytes(db_file());
    const std::string original_wal = c.with_wal ? read_bytes(dir_ / "save.db-wal") : "";
    // An ASSERT inside a damage lambda leaves just the lambda. If it gave up before writing the
    // file, this stops the test from going on with nothing to check.
    ASSERT_FALSE(original.empty());
    log_.clear_captured();

    auto store = open();
    ASSERT_NE(store, nullptr);
    const auto moved = damaged_files();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_TRUE(
        log_.has_line(fmt::format("Saved game file {} was damaged and has been moved to {}; starting with "
                                  "a fresh saved game.",
                                  db_file().string(), moved[0].string())));
    EXPECT_EQ(store->kept_aside(), moved[0]);
    // Compares inside EXPECT_TRUE so that a mismatch prints the short message and not thousands of
    // binary bytes.
    EXPECT_TRUE(read_bytes(moved[0] / "save.db") == original) << "the damaged file must be kept byte for byte";
    if (c.with_wal) {
      EXPECT_TRUE(read_bytes(moved[0] / "save.db-wal") == original_wal);
    }

    // Keys from the old files, "key0" from the large save and "a" from the hand-made table, must
    // not leak into the fresh one.
    EXPECT_EQ(store->type_of("key0"), std::nullopt);
    EXPECT_EQ(store->type_of("a"), std::nullopt);
    store->set_int("restarted", 1);
    // Closed before the reopen, as the lock allows one store at a time. The second open must find
    // the fresh save good and not move it aside too.
    store.reset();
    store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->get_int("restarted"), 1);
    EXPECT_EQ(damaged_files().size(), 1u) << "the fresh store must open cleanly";
  }
}

TEST_F(StoreTest, EarlierDamagedFilesAreNeverWrittenOver) {
  fs::create_directories(dir_);
  // Whatever second the open lands in, its name is taken already.
  const std::time_t now = std::time(nullptr);
  std::vector<fs::path> taken;
  // Takes the names for this second and the two after it, so an open that starts within that time
  // meets a used name whichever second it lands in.
  for (int s = 0; s < 3; ++s) {
    taken.push_back(dir_ / fmt::format("save.db.damaged-{}", utc_stamp(now + s)));
    // Plain files, not directories, so damaged_files() leaves them out and should find just the
    // new one.
    write_bytes(taken.back(), "an earlier damaged save");
  }
  write_bytes(db_file(), "garbage that is not a database, first time");

  auto store = open();
  ASSERT_NE(store, nullptr);
  const auto moved = damaged_files();
  ASSERT_EQ(moved.size(), 1u);
  // The bare stamp is taken, and the first number added to make it free is 2.
  EXPECT_THAT(moved[0].string(), ::testing::EndsWith("Z-2"));
  EXPECT_EQ(read_bytes(moved[0] / "save.db"), "garbage that is not a database, first time");
  for (const auto& p : taken) EXPECT_EQ(read_bytes(p), "an earlier damaged save");
}

// A saved game as a player's would be (ints and a string, "Currency" among them), closed cleanly.
std::map<std::string, std::int32_t> write_known_save(const fs::path& dir, Log& log) {
  std::map<std::string, std::int32_t> keys;
  auto store = Store::open(dir, log, nullptr);
  // An empty map tells the caller that the open failed; its check for 121 keys then stops the
  // test.
  if (!store) return keys;
  store->batch([&] {
    // Each key gets its own value and none is 0: Perform0 holds 1 and Perform119 holds 834. A
    // missing key, which reads as 0 by default, cannot pass for a stored one.
    for (int i = 0; i < 120; ++i) keys[fmt::format("Perform{}", i)] = i * 7 + 1;
    keys["Currency"] = 123456;
    for (const auto& [k, v] : keys) store->set_int(k, v);
    // Saved but not put in the returned map, which holds the integer keys alone.
    store->set_string("SOUND", "on");
  });
  return keys;
}

// Every kind of damage a save can meet. None may crash the game, and none may start a new game without
// a word: the store either reads every key back, or keeps the file aside (byte for byte) and says so, or
// refuses to start with a clear message and leaves the file alone.
TEST_F(StoreTest, DamagedSavesAreNeverSilentlyReset) {
  // What may follow the damage. IntactOrKeptAside is for damage that can land in unused space or
  // inside a value, where either result is accepted as long as no key disappears unreported.
  enum Expect { Intact, KeptAside, IntactOrKeptAside, Refused };
  struct Case {
    std::string name;
    std::function<void(const std::string& healthy)> damage;
    Expect expect;
  };
  fs::create_directories(dir_);
  const auto keys = write_known_save(dir_, log_);
  // 120 "Perform" keys and "Currency". A smaller count would mean the save was not written in
  // full.
  ASSERT_EQ(keys.size(), 121u);
  const std::string healthy = read_bytes(db_file());
  // Guarantees that bytes 4096 to 8191 exist and are not the whole file, which the zeroed-page
  // case relies on.
  ASSERT_GT(healthy.size(), 8192u);

  std::vector<Case> cases;
  // Goes from an empty file to half of the save. SQLite takes a zero-byte file for a new database,
  // so size 0 would open as a fresh game with no error unless the store noticed it.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{511}, std::size_t{4096},
                           healthy.size() / 2}) {
    cases.push_back({fmt::format("truncated to {} bytes", size),
                     [size](const std::string& h) { write_bytes(dir_path_of(h), h.substr(0, size)); }, KeptAside});
  }
  cases.push_back({"one byte cut off the end",
                   [](const std::string& h) { write_bytes(dir_path_of(h), h.substr(0, h.size() - 1)); },
                   IntactOrKeptAside});
  // A bit flipped every 509 bytes across the file, one case each.
  for (std::size_t at = 3; at < healthy.size(); at += 509) {
    cases.push_back({fmt::format("bit {} of byte {} flipped", at % 8, at),
                     [at](const std::string& h) {
                       std::string b = h;
                       // XOR with a single set bit changes that bit and no other. For byte 3 the
                       // mask is 1 << 3, or 8.
                       b[at] = static_cast<char>(b[at] ^ (1 << (at % 8)));
                       write_bytes(dir_path_of(h), b);
                     },
                     IntactOrKeptAside});
  }
  cases.push_back({"a bit of the \"Currency\" key text flipped (the index no longer matches its row)",
                   [](const std::string& h) {
                     std::string b = h;
                     // The key text is stored once in the row and again in the index of the
                     // primary key. Changing the first copy found leaves the two in disagreement.
                     const auto at = b.find("Currency");
                     ASSERT_NE(at, std::string::npos);
                     // Flipping the lowest bit turns the "u" into "t", so one copy reads
                     // "Ctrrency" and is still valid text. Nothing but a comparison of the table
                     // with its index shows the damage.
                     b[at + 1] = static_cast<char>(b[at + 1] ^ 0x01);
                     write_bytes(dir_path_of(h), b);
                   },
                   KeptAside});
  cases.push_back({"all zeros", [](const std::string& h) { write_bytes(dir_path_of(h), std::string(h.size(), '\0')); },
                   KeptAside});
  cases.push_back({"second page zeroed",
                   [](const std::string& h) {
                     std::string b = h;
                     std::fill(b.begin() + 4096, b.begin() + 8192, '\0');
                     write_bytes(dir_path_of(h), b);
                   },
                   KeptAside});
  cases.push_back({"garbage of the same length",
                   [](const std::string& h) {
                     std::string b(h.size(), '\0');
                     std::uint32_t x = 12345;
                     // A simple generator with a fixed start, so the garbage is the same on each
                     // run. The unsigned product wraps without error, and the top byte of each
                     // step is used.
                     for (char& c : b) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
                     write_bytes(dir_path_of(h), b);
                   },
                   KeptAside});
  // A sound database, but with no kv table. It must be kept as it is, not have a table added to
  // it.
  cases.push_back({"another program's database",
                   [](const std::string& h) {
                     fs::remove(dir_path_of(h));
                     exec_sql(dir_path_of(h), "CREATE TABLE users(name TEXT, email TEXT); INSERT INTO users VALUES('a', 'b');");
                   },
                   KeptAside});
  // The name kv exists, so looking for the name alone would accept it, yet it is a view and not a
  // table that can hold the save.
  cases.push_back({"\"kv\" is a view", [](const std::string& h) {
                     fs::remove(dir_path_of(h));
                     exec_sql(dir_path_of(h), "CREATE TABLE t(x); CREATE VIEW kv AS SELECT x FROM t;");
                   },
                   KeptAside});
  // The -shm file is an index over the WAL that SQLite can rebuild, so garbage in it costs the
  // player nothing and the save must stay in use.
  cases.push_back({"the -shm is garbage",
                   [](const std::string& h) {
                     write_bytes(dir_path_of(h), h);
                     write_bytes(dir_path_of(h).string() + "-shm", std::string(32768, '\x5A'));
                   },
                   Intact});
  // The healthy bytes come from a clean close, so the main file is complete without a -wal.
  cases.push_back({"the -wal is missing (killed, then the -wal lost)",
                   [](const std::string& h) {
                     write_bytes(dir_path_of(h), h);
                     fs::remove(dir_path_of(h).string() + "-wal");
                   },
                   Intact});
  cases.push_back({"a -wal of the wrong page size next to it",
                   [](const std::string& h) {
                     write_bytes(dir_path_of(h), h);
                     // The log is 1080 bytes long. The head below fills the first 12, and the rest
                     // stay zero.
                     std::string wal(32 + 24 + 1024, '\0');
                     const unsigned char head[] = {0x37, 0x7f, 0x06, 0x82, 0, 0x2d, 0xe2, 0x18, 0, 0, 4, 0};
                     std::copy(std::begin(head), std::end(head), wal.begin());
                     write_bytes(dir_path_of(h).string() + "-wal", wal);
                   },
                   IntactOrKeptAside});
  cases.push_back({"a directory named save.db",
                   [](const std::string& h) { fs::create_directory(dir_path_of(h)); }, KeptAside});
  // Opening a FIFO to read can wait forever for a writer, so the store has to see that this is no
  // regular file before it reads from it.
  cases.push_back({"a FIFO named save.db", [](const std::string& h) { ASSERT_EQ(mkfifo(dir_path_of(h).c_str(), 0644), 0); },
                   KeptAside});
  cases.push_back({"a link to nothing",
                   [](const std::string& h) { fs::create_symlink("/nonexistent/save.db", dir_path_of(h)); }, KeptAside});
  // Root may read a file whatever its permissions, so as root this case would open normally and is
  // left out.
  if (geteuid() != 0) {
    cases.push_back({"a save we may not read",
                     [](const std::string& h) {
                       write_bytes(dir_path_of(h), h);
                       fs::permissions(dir_path_of(h), fs::perms::none);
                     },
                     Refused});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Has to be set before the damage runs, since the lambdas find the file through it.
    current_db = db_file();
    c.damage(healthy);
    // An ASSERT that fails in a lambda or helper returns from there only, so the test has to look
    // for it here and stop.
    if (::testing::Test::HasFatalFailure()) return;
    std::error_code ec;
    // Does not follow links. A directory, FIFO or link is not read below, which would fail or, for
    // the FIFO, hang the test itself.
    const bool regular = fs::is_regular_file(fs::symlink_status(db_file(), ec));
    const std::string before = regular ? read_bytes(db_file()) : "";
    log_.clear_captured();

    StoreError error{StoreError::Kind::Failed, ""};
    auto store = Store::open(dir_, log_, &error);
    if (c.expect == Refused) {
      EXPECT_EQ(store, nullptr);
      EXPECT_THAT(error.message, HasSubstr(db_file().string()));
      // The test needs the right to read back before it can compare the file with the healthy
      // bytes.
      fs::permissions(db_file(), fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_TRUE(read_bytes(db_file()) == healthy) << "left alone";
      continue;
    }
    ASSERT_NE(store, nullptr) << error.message;
    // An empty path means the store claims that the save was good, so it now has to have the keys
    // to show for it.
    if (store->kept_aside().empty()) {
      EXPECT_NE(c.expect, KeptAside) << "this damage went unnoticed";
      for (const auto& [k, v] : keys) {
        ASSERT_EQ(store->type_of(k), StoreType::Int) << "key " << k << " vanished without a word";
        // SQLite keeps no checksum of its pages by default, so a bit flipped inside a number can
        // go unseen. Exact values are therefore asked for just where the save itself was not
        // touched; elsewhere each key must still be there with its type.
        if (c.expect == Intact) {
          EXPECT_EQ(store->get_int(k), v) << k;
        }
      }
      // A directory set aside without kept_aside() telling of it would be the silent loss this
      // test looks for.
      EXPECT_TRUE(damaged_files().empty());
    } else {
      EXPECT_NE(c.expect, Intact) << "a healthy save was set aside";
      const auto moved = damaged_files();
      ASSERT_EQ(moved.size(), 1u);
      EXPECT_EQ(store->kept_aside(), moved[0]);
      if (regular) {
        EXPECT_TRUE(read_bytes(moved[0] / "save.db") == before) << "kept byte for byte";
      } else {
        // There are no bytes to compare for a directory, FIFO or link, so it is enough that the
        // entry was moved. The check does not follow the link, whose target does not exist.
        EXPECT_TRUE(exists_no_follow_test(moved[0] / "save.db"));
      }
      EXPECT_TRUE(log_.has_line(fmt::format("Saved game file {} was damaged and has been moved to {}; starting with "
                                            "a fresh saved game.",
                                            db_file().string(), moved[0].string())));
      // The old keys belong to the set-aside save. Finding one here would mean that the fresh save
      // was mixed with it.
      EXPECT_EQ(store->type_of("Currency"), std::nullopt);
      store->set_int("Currency", 5);  // the fresh save works
      store.reset();
      store = open();
      ASSERT_NE(store, nullptr);
      EXPECT_EQ(store->get_int("Currency"), 5);
      // kept_aside() tells of a move made by this open. The earlier directory is still there, but
      // it is not reported a second time.
      EXPECT_TRUE(store->kept_aside().empty());
    }
  }
}

// Moving a damaged save aside is several renames. Whatever a kill left half done, the next open finishes
// the move (nothing of the old save stays behind to be mixed with the fresh one) and tells the player.
TEST_F(StoreTest, InterruptedMoveAsideIsFinishedAtTheNextOpen) {
  struct Case {
    const char* name;
    std::vector<const char*> moved;  // already inside the .moving directory
  };
  // The cases follow the order of the move: main file, -wal, -shm, then the rename of the
  // directory. Each row is the state after one more step.
  const Case cases[] = {
      {"killed after the directory was made", {}},
      {"killed after the main file moved", {"save.db"}},
      {"killed after the -wal moved", {"save.db", "save.db-wal"}},
      {"killed before the final rename", {"save.db", "save.db-wal", "save.db-shm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path moving = dir_ / "save.db.damaged-20260101T000000Z.moving";
    fs::create_directory(moving);
    // The contents need not be a valid database, because a .moving directory alone must make the
    // next open finish the move. Each text differs, so swapped files would show.
    const std::map<std::string, std::string> files = {
        {"save.db", "damaged main file"}, {"save.db-wal", "its newest commits"}, {"save.db-shm", "its index"}};
    for (const auto& [name, bytes] : files) {
      const bool inside = std::find_if(c.moved.begin(), c.moved.end(), [&](const char* m) { return name == m; }) !=
                          c.moved.end();
      // Files already moved go into the .moving directory and the others stay beside it, as they
      // would after a kill at that step.
      write_bytes((inside ? moving : dir_) / name, bytes);
    }
    auto store = open();
    ASSERT_NE(store, nullptr);
    // The finished directory keeps the stamp of the move that was cut short; no new stamp is made.
    const fs::path kept = dir_ / "save.db.damaged-20260101T000000Z";
    EXPECT_EQ(store->kept_aside(), kept);
    EXPECT_FALSE(fs::exists(moving));
    // Files from both places must end up together. A -wal left behind would lie next to the fresh
    // save.
    for (const auto& [name, bytes] : files) EXPECT_EQ(read_bytes(kept / name), bytes) << name;
    EXPECT_EQ(store->type_of("anything"), std::nullopt);
    store->set_int("fresh", 1);
    store.reset();
    store = open();
    EXPECT_EQ(store->get_int("fresh"), 1);
    // The move was reported by the open that finished it, so the following open has nothing to
    // tell.
    EXPECT_TRUE(store->kept_aside().empty());
  }
}

// A real full disk: a small tmpfs in a mount namespace of a child process (skipped where the machine does
// not allow one). At start-up the player reads "the disk is full"; while playing, the change is kept,
// reads see it, and it lands once there is room.
TEST_F(StoreTest, FullDiskOnASmallTmpfs) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    // Sends lines to the parent, which does all the checking. A failed EXPECT in the child would
    // be lost, as it leaves through _exit.
    auto say = [&](const std::string& line) { (void)!write(report[1], line.data(), line.size()); };
    // A mount namespace alone needs special rights. The second try asks for a user namespace as
    // well, which some systems allow to ordinary users.
    if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      say("skip: no mount namespace\n");
      _exit(0);
    }
    // Makes the mounts private, so the tmpfs below stays in this child and does not show up in the
    // rest of the system.
    mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    const fs::path mnt = root_ / "tmpfs";
    fs::create_directories(mnt);
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=256k") != 0) {
      say("skip: cannot mount a tmpfs\n");
      _exit(0);
    }
    Log log;
    log.set_stderr(false);
    const fs::path dir = mnt / "kickstand";
    // Writes 4096-byte chunks until the stream fails, which on this small tmpfs happens when no
    // space is left. The file stays in place and keeps the space taken until it is removed.
    auto fill = [&](const fs::path& p) {
      std::ofstream out(p, std::ios::binary);
      const std::string chunk(4096, 'f');
      while (out.write(chunk.data(), chunk.size())) {
      }
    };
    {
      // Start-up on a disk with no room for a new save.
      fs::create_directories(dir);
      fill(mnt / "filler");
      StoreError error{StoreError::Kind::Failed, ""};
      auto store = Store::open(dir, log, &error);
      say(fmt::format("startup {} {}\n", store ? "opened" : "refused", error.message));
      say(fmt::format("startup-kind {}\n", error.kind == StoreError::Kind::DiskFull ? "full" : "other"));
      // Frees the space for the second part, which needs room to create its save.
      fs::remove(mnt / "filler");
    }
    {
      auto store = Store::open(dir, log, nullptr);
      if (!store) {
        say("error: no store with room\n");
        _exit(1);
      }
      store->set_int("Currency", 100);
      // Filled once the store is open and has saved 100, so the failure comes in the middle of
      // play and not at start-up.
      fill(mnt / "filler");
      store->batch([&] {
        store->set_int("Currency", 2100);
        // 64 KiB, or 65536 bytes, cannot go onto the full disk but fits in the 256 KiB once the
        // filler is gone.
        store->set_string("Big", std::string(64 << 10, 'b'));
      });
      say(fmt::format("full unsaved={} problem={} reads={}\n", store->unsaved(), store->save_problem(),
                      store->get_int("Currency")));
      fs::remove(mnt / "filler");
      store->set_int("Later", 1);  // the next write takes what waited with it
      say(fmt::format("room unsaved={} problem={}\n", store->unsaved(), store->save_problem()));
    }
    auto again = Store::open(dir, log, nullptr);
    // A failed open is written as -1 or size 0, so the parent's comparison fails with a readable
    // line instead of the child crashing.
    say(fmt::format("reopened Currency={} Big={} Later={}\n", again ? again->get_int("Currency") : -1,
                    again ? again->get_string("Big").size() : 0, again ? again->get_int("Later") : -1));
    _exit(0);
  }
  // The loop below ends when the last write end closes. If the parent kept its own open, read
  // would wait forever even after the child had gone.
  close(report[1]);
  std::string out;
  char buf[512];
  // The pipe is emptied before waitpid: a child blocked on a full pipe would never exit, and both
  // sides would wait.
  for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // The child exits with 0 when it skips, so the text is what tells a skip from a pass, and it is
  // looked at first.
  if (out.starts_with("skip:")) GTEST_SKIP() << out;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_THAT(out, HasSubstr("startup refused"));
  EXPECT_THAT(out, HasSubstr("the disk is full"));
  // The player should read the plain reason and not SQLite's general wording for a failed write.
  EXPECT_THAT(out, Not(HasSubstr("disk I/O error")));
  EXPECT_THAT(out, HasSubstr("startup-kind full"));
  // Both keys of the batch wait, hence 2, while the read already gives the new 2100 and not the
  // 100 on disk.
  EXPECT_THAT(out, HasSubstr("full unsaved=2 problem=the disk is full reads=2100"));
  // The line break right after "problem=" proves that the text is empty; without it, any problem
  // text would match too.
  EXPECT_THAT(out, HasSubstr("room unsaved=0 problem=\n"));
  EXPECT_THAT(out, HasSubstr(fmt::format("reopened Currency=2100 Big={} Later=1", 64 << 10)));
}

// ---------------------------------------------------------------------------------------------------------
// Refusals: a second copy, a directory we cannot write. None of them may touch an existing save.

TEST_F(StoreTest, SecondStoreInThisProcessIsRefusedUntilTheFirstCloses) {
  auto first = open();
  ASSERT_NE(first, nullptr);
  first->set_int("keep", 5);

  StoreError error{StoreError::Kind::Failed, ""};
  // Called directly, not through the fixture's open(), which would count the expected null as a
  // failure.
  EXPECT_EQ(Store::open(dir_, log_, &error), nullptr);
  EXPECT_EQ(error.kind, StoreError::Kind::Locked);
  EXPECT_EQ(
      error.message,
      fmt::format("Another copy of Kickstand is already running with the saved game in {}.", dir_.string()));
  first->set_int("keep", 6);  // The first one is unharmed.
  EXPECT_EQ(first->get_int("keep"), 6);

  // Lets go of the lock within the same process. The open after it shows that the refusal left
  // nothing behind to block a later one.
  first.reset();
  auto again = open();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->get_int("keep"), 6);
}

TEST_F(StoreTest, SecondProcessIsRefusedAndTheLockDiesWithItsHolder) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    Log log;
    log.set_stderr(false);
    auto store = Store::open(dir_, log, nullptr);
    // The write returns before the byte is sent, so the parent can rely on the value being saved
    // once it has read the status.
    if (store) store->set_int("from_child", 1);
    const char status = store ? 'L' : 'E';
    (void)!write(ready[1], &status, 1);
    for (;;) pause();
  }
  close(ready[1]);
  char status = 0;
  ASSERT_EQ(read(ready[0], &status, 1), 1);
  close(ready[0]);

  StoreError error{StoreError::Kind::Failed, ""};
  // Tried while the child is alive and holding the store. The kill comes next and the checks last,
  // so a failed check cannot leave the child running.
  auto refused = Store::open(dir_, log_, &error);
  kill(child, SIGKILL);
  // After this the child is gone and the system has closed its files, so its lock should no longer
  // be in the way.
  waitpid(child, nullptr, 0);
  ASSERT_EQ(status, 'L') << "the child could not open the store";
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(error.kind, StoreError::Kind::Locked);
  EXPECT_THAT(error.message, HasSubstr(dir_.string()));

  // No destructor ran in the killed child, so this works only if the lock does not depend on a
  // clean close.
  auto store = open();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->get_int("from_child"), 1);
}

TEST_F(StoreTest, FileInTheWayOfTheDataDirectoryIsUnwritable) {
  const fs::path blocker = root_ / "blocker";
  write_bytes(blocker, "not a directory");
  // The first path is a file where the directory should be; the second has that file as its
  // parent. Both must be refused with the path that was asked for in the message.
  for (const fs::path& dir : {blocker, blocker / "kickstand"}) {
    SCOPED_TRACE(dir.string());
    StoreError error{StoreError::Kind::Failed, ""};
    EXPECT_EQ(Store::open(dir, log_, &error), nullptr);
    EXPECT_EQ(error.kind, StoreError::Kind::Unwritable);
    EXPECT_THAT(error.message, HasSubstr(dir.string()));
    EXPECT_TRUE(log_.has_line(error.message));
  }
  // The file in the way is not the store's to remove, so it must be unchanged after both tries.
  EXPECT_EQ(read_bytes(blocker), "not a directory");
}

TEST_F(StoreTest, DirectoryWithoutWritePermissionIsUnwritableAndTheSaveIsKept) {
  // Root can write despite the permission bits, so the opens below would succeed and the cases
  // would mean nothing.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  {
    auto store = open();
    ASSERT_NE(store, nullptr);
    store->set_int("gold", 3);
  }
  // Read once the block has closed the store, so these bytes are the finished save that the
  // refusals must leave alone.
  const std::string saved = read_bytes(db_file());

  struct Case {
    const char* name;
    fs::path dir;
    fs::path locked;  // Made read-only for the case.
    fs::perms mode;
    const char* reason;  // The OS or SQLite reason the message must carry.
  };
  const Case cases[] = {
      {"new directory under a read-only one", root_ / "ro" / "kickstand", root_ / "ro",
       fs::perms::owner_read | fs::perms::owner_exec, "Permission denied"},
      {"read-only data directory holding a save", dir_, dir_, fs::perms::owner_read | fs::perms::owner_exec,
       "Permission denied"},
      {"read-only save file", dir_, db_file(), fs::perms::owner_read, "read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(c.locked.parent_path());
    // The "ro" directory is not there yet and is made here, while the data directory and the save
    // already exist and are just locked.
    if (!fs::exists(c.locked)) fs::create_directory(c.locked);
    const auto before = fs::status(c.locked).permissions();
    fs::permissions(c.locked, c.mode);
    StoreError error{StoreError::Kind::Failed, ""};
    EXPECT_EQ(Store::open(c.dir, log_, &error), nullptr);
    EXPECT_EQ(error.kind, StoreError::Kind::Unwritable);
    EXPECT_THAT(error.message, HasSubstr(c.dir.string()));
    EXPECT_THAT(error.message, HasSubstr(c.reason));
    // Restored before the next case: the read-only save file is to be tested in a directory that
    // is writable again. EXPECT does not leave the loop, so failed checks do not skip this.
    fs::permissions(c.locked, before);
  }
  EXPECT_EQ(read_bytes(db_file()), saved);
  // A save that cannot be written is not a damaged one, so nothing may be moved aside.
  EXPECT_TRUE(damaged_files().empty());
  auto store = open();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->get_int("gold"), 3);
}

}  // namespace
}  // namespace ks
