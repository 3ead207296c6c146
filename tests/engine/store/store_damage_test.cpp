// A damaged save: moved aside whole with a word to the player and never written over, every kind of damage
// read back, set aside or refused (never silently reset), and a half-done move finished at the next open.
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <system_error>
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
using ::testing::HasSubstr;

// The save file the damage table is breaking; the cases are plain lambdas that find it here.
fs::path current_db;
// The argument is ignored. The result is whatever path the running test last put in current_db, so
// that must be set before a damage lambda is called.
fs::path dir_path_of(const std::string& /*healthy*/) { return current_db; }

// symlink_status looks at the link itself, so a link to nothing counts as present. A plain
// fs::exists(p) would follow it and answer false.
bool exists_no_follow_test(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Time 0 gives "19700101T000000Z", 16 characters, well inside the buffer. The layout has to match
// the stamp in the store's own names, or the name-collision test would plant names that collide
// with nothing.
std::string utc_stamp(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

// A store file with enough rows for a multi-page tree, closed cleanly so it is all in the main file.
std::string healthy_store_bytes(const fs::path& dir, Log& log) {
  auto store = Store::open(dir, log, nullptr);
  if (!store) return {};
  // 400 values of 100 bytes are 40,000 bytes before keys and overhead, far more than a single
  // 4096-byte page holds.
  for (int i = 0; i < 400; ++i) store->set_string(fmt::format("key{}", i), std::string(100, 'a'));
  const fs::path file = store->file();
  // Closing comes before reading: until the last connection closes, rows may still sit in
  // save.db-wal and the main file's bytes would lack them.
  store.reset();
  return read_bytes(file);
}

// Page 2 is the root of the kv table: garbage there fails quick_check but leaves the header readable.
void overwrite_root_page(std::string& bytes) {
  // The SQLite header keeps the page size big-endian at offset 16: bytes 0x10 0x00 give 4096. The
  // casts stop a byte of 0x80 or more from being sign-extended.
  const std::size_t page =
      (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
  ASSERT_GT(bytes.size(), 3 * page);
  // Pages count from 1, so page 2 starts one page in: with 4096-byte pages this fills offsets 4096
  // to 8191 and leaves page 1, with the header, as it was.
  std::fill(bytes.begin() + static_cast<long>(page), bytes.begin() + static_cast<long>(2 * page), '\xAB');
}

TEST_F(StoreTest, DamagedFileIsMovedAsideWholeAndAFreshStoreOpens) {
  struct Case {
    const char* name;
    std::function<void()> damage;
    // Set when the damage leaves a -wal beside the main file; the loop then checks that it was
    // moved along with it, unchanged.
    bool with_wal;
  };
  const std::string junk = [] {
    std::string s;
    // 200 lines of 25 bytes make 5000, more than a whole header or a 4096-byte page, so the file
    // fails on its content and not for being short.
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
         // The two bytes now read as 3, which is not a power of two and so no valid page size. The
         // rest of the file is still healthy.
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
         // Copied before "key399" is changed, so the main file written back below has the old
         // value and the new one exists only in the WAL.
         std::string bytes = healthy_store_bytes(dir_, log_);
         std::string wal;
         {
           auto store = Store::open(dir_, log_, nullptr);
           ASSERT_NE(store, nullptr);
           store->set_string("key399", "changed");
           // The WAL has to be copied while the store is open: a clean close checkpoints it into
           // the main file and removes it.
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
         // The column names are right here, so checking names is not enough: without a unique key,
         // two rows could hold the same setting.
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
    // Read before the store opens, because the open moves the file away and puts a fresh one at
    // the same path.
    const std::string original = read_bytes(db_file());
    const std::string original_wal = c.with_wal ? read_bytes(dir_ / "save.db-wal") : "";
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
    // Compared with == inside EXPECT_TRUE so that a failure prints the short message and not the
    // whole binary file.
    EXPECT_TRUE(read_bytes(moved[0] / "save.db") == original)
        << "the damaged file must be kept byte for byte";
    if (c.with_wal) {
      EXPECT_TRUE(read_bytes(moved[0] / "save.db-wal") == original_wal);
    }

    // "key0" comes from the healthy stores and "a" from the table without a unique key; neither
    // may turn up in the fresh store.
    EXPECT_EQ(store->type_of("key0"), std::nullopt);
    EXPECT_EQ(store->type_of("a"), std::nullopt);
    store->set_int("restarted", 1);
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
  // Takes the names for now, now + 1 and now + 2 seconds, so the open has to happen within that
  // span.
  for (int s = 0; s < 3; ++s) {
    taken.push_back(dir_ / fmt::format("save.db.damaged-{}", utc_stamp(now + s)));
    write_bytes(taken.back(), "an earlier damaged save");
  }
  write_bytes(db_file(), "garbage that is not a database, first time");

  auto store = open();
  ASSERT_NE(store, nullptr);
  const auto moved = damaged_files();
  ASSERT_EQ(moved.size(), 1u);
  // With the plain stamped name taken, the store adds a number starting at 2: "...Z" becomes
  // "...Z-2".
  EXPECT_THAT(moved[0].string(), ::testing::EndsWith("Z-2"));
  EXPECT_EQ(read_bytes(moved[0] / "save.db"), "garbage that is not a database, first time");
  for (const auto& p : taken) EXPECT_EQ(read_bytes(p), "an earlier damaged save");
}

// A saved game as a player's would be (ints and a string, "Currency" among them), closed cleanly.
std::map<std::string, std::int32_t> write_known_save(const fs::path& dir, Log& log) {
  std::map<std::string, std::int32_t> keys;
  auto store = Store::open(dir, log, nullptr);
  if (!store) return keys;
  store->batch([&] {
    // Values run from 1 to 834 in steps of 7, all different and none zero, so a swapped or zeroed
    // value shows up.
    for (int i = 0; i < 120; ++i) keys[fmt::format("Perform{}", i)] = i * 7 + 1;
    keys["Currency"] = 123456;
    for (const auto& [k, v] : keys) store->set_int(k, v);
    // Not put in the returned map, which is why the caller expects 121 keys: 120 "Perform" ones
    // and "Currency".
    store->set_string("SOUND", "on");
  });
  // The store is destroyed on return, so the file is closed by the time the caller reads its
  // bytes.
  return keys;
}

// Every kind of damage a save can meet. None may crash the game, and none may start a new game without
// a word: the store either reads every key back, or keeps the file aside (byte for byte) and says so, or
// refuses to start with a clear message and leaves the file alone.
TEST_F(StoreTest, DamagedSavesAreNeverSilentlyReset) {
  // What the open may do: read everything back, set the file aside, either of these, or return no
  // store. The either-way value is for damage that may hit bytes nothing depends on.
  enum Expect { Intact, KeptAside, IntactOrKeptAside, Refused };
  struct Case {
    std::string name;
    std::function<void(const std::string& healthy)> damage;
    Expect expect;
  };
  fs::create_directories(dir_);
  const auto keys = write_known_save(dir_, log_);
  ASSERT_EQ(keys.size(), 121u);
  const std::string healthy = read_bytes(db_file());
  ASSERT_GT(healthy.size(), 8192u);

  std::vector<Case> cases;
  // Size 0 matters most: SQLite takes an empty file for a valid new database, so the store itself
  // must notice that a save was lost. 511 is one byte short of the smallest SQLite page.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{511},
                           std::size_t{4096}, healthy.size() / 2}) {
    cases.push_back({fmt::format("truncated to {} bytes", size),
                     [size](const std::string& h) { write_bytes(dir_path_of(h), h.substr(0, size)); },
                     KeptAside});
  }
  cases.push_back({"one byte cut off the end",
                   [](const std::string& h) { write_bytes(dir_path_of(h), h.substr(0, h.size() - 1)); },
                   IntactOrKeptAside});
  // A bit flipped every 509 bytes across the file, one case each.
  for (std::size_t at = 3; at < healthy.size(); at += 509) {
    // Offsets run 3, 512, 1021 and so on. As 509 is odd and no divisor of the page size, both the
    // bit and the place within the page keep changing: byte 1021 has bit 5 flipped.
    cases.push_back({fmt::format("bit {} of byte {} flipped", at % 8, at),
                     [at](const std::string& h) {
                       std::string b = h;
                       b[at] = static_cast<char>(b[at] ^ (1 << (at % 8)));
                       write_bytes(dir_path_of(h), b);
                     },
                     IntactOrKeptAside});
  }
  cases.push_back({"a bit of the \"Currency\" key text flipped (the index no longer matches its row)",
                   [](const std::string& h) {
                     std::string b = h;
                     const auto at = b.find("Currency");
                     ASSERT_NE(at, std::string::npos);
                     // 'u' (0x75) becomes 't' (0x74). The pages stay well formed, so only
                     // comparing the index with the table rows reveals it; quick_check leaves that
                     // comparison out.
                     b[at + 1] = static_cast<char>(b[at + 1] ^ 0x01);
                     write_bytes(dir_path_of(h), b);
                   },
                   KeptAside});
  cases.push_back({"all zeros",
                   [](const std::string& h) { write_bytes(dir_path_of(h), std::string(h.size(), '\0')); },
                   KeptAside});
  cases.push_back({"second page zeroed",
                   [](const std::string& h) {
                     std::string b = h;
                     // Assumes 4096-byte pages. The size check above guarantees that the file
                     // reaches past offset 8192.
                     std::fill(b.begin() + 4096, b.begin() + 8192, '\0');
                     write_bytes(dir_path_of(h), b);
                   },
                   KeptAside});
  cases.push_back({"garbage of the same length",
                   [](const std::string& h) {
                     std::string b(h.size(), '\0');
                     std::uint32_t x = 12345;
                     // The fixed seed makes the same garbage on every run. The top byte is taken
                     // because the low bits of such a generator repeat after very few steps.
                     for (char& c : b) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
                     write_bytes(dir_path_of(h), b);
                   },
                   KeptAside});
  cases.push_back({"another program's database",
                   [](const std::string& h) {
                     fs::remove(dir_path_of(h));
                     exec_sql(
                         dir_path_of(h),
                         "CREATE TABLE users(name TEXT, email TEXT); INSERT INTO users VALUES('a', 'b');");
                   },
                   KeptAside});
  cases.push_back({"\"kv\" is a view",
                   [](const std::string& h) {
                     fs::remove(dir_path_of(h));
                     // An object named kv does exist, so a check by name alone would accept this
                     // file.
                     exec_sql(dir_path_of(h), "CREATE TABLE t(x); CREATE VIEW kv AS SELECT x FROM t;");
                   },
                   KeptAside});
  cases.push_back({"the -shm is garbage",
                   [](const std::string& h) {
                     write_bytes(dir_path_of(h), h);
                     // The -shm is only an index into the WAL that SQLite can rebuild, and the
                     // main file holds every row, so nothing may be set aside.
                     write_bytes(dir_path_of(h).string() + "-shm", std::string(32768, '\x5A'));
                   },
                   Intact});
  cases.push_back({"the -wal is missing (killed, then the -wal lost)",
                   [](const std::string& h) {
                     write_bytes(dir_path_of(h), h);
                     // The healthy bytes come from a clean close and need no WAL, so its absence
                     // loses nothing.
                     fs::remove(dir_path_of(h).string() + "-wal");
                   },
                   Intact});
  cases.push_back({"a -wal of the wrong page size next to it",
                   [](const std::string& h) {
                     write_bytes(dir_path_of(h), h);
                     // Room for a WAL header (32 bytes), one frame header (24) and one 1024-byte
                     // page, where the save itself uses 4096-byte pages.
                     std::string wal(32 + 24 + 1024, '\0');
                     const unsigned char head[] = {0x37, 0x7f, 0x06, 0x82, 0, 0x2d, 0xe2, 0x18, 0, 0, 4, 0};
                     std::copy(std::begin(head), std::end(head), wal.begin());
                     write_bytes(dir_path_of(h).string() + "-wal", wal);
                   },
                   IntactOrKeptAside});
  cases.push_back({"a directory named save.db",
                   [](const std::string& h) { fs::create_directory(dir_path_of(h)); }, KeptAside});
  // Opening a FIFO for reading normally blocks until a writer appears, so the store has to see
  // what kind of file this is before it reads it.
  cases.push_back({"a FIFO named save.db",
                   [](const std::string& h) { ASSERT_EQ(mkfifo(dir_path_of(h).c_str(), 0644), 0); },
                   KeptAside});
  // To a check that follows links there is no save here, and this would pass for a first run.
  cases.push_back({"a link to nothing",
                   [](const std::string& h) { fs::create_symlink("/nonexistent/save.db", dir_path_of(h)); },
                   KeptAside});
  // Root reads files whatever their permission bits say, so the case would prove nothing there.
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
    current_db = db_file();
    c.damage(healthy);
    // An ASSERT inside a damage lambda leaves only that lambda; without this check the loop would
    // go on with a save that was never damaged.
    if (::testing::Test::HasFatalFailure()) return;
    std::error_code ec;
    // Keeps read_bytes away from the directory, the FIFO and the dangling link; for those only the
    // presence of the moved entry is checked later.
    const bool regular = fs::is_regular_file(fs::symlink_status(db_file(), ec));
    const std::string before = regular ? read_bytes(db_file()) : "";
    log_.clear_captured();

    StoreError error{StoreError::Kind::Failed, ""};
    auto store = Store::open(dir_, log_, &error);
    if (c.expect == Refused) {
      EXPECT_EQ(store, nullptr);
      EXPECT_THAT(error.message, HasSubstr(db_file().string()));
      // The permissions must come back first, or the test could not read the file to compare it.
      fs::permissions(db_file(), fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_TRUE(read_bytes(db_file()) == healthy) << "left alone";
      continue;
    }
    ASSERT_NE(store, nullptr) << error.message;
    if (store->kept_aside().empty()) {
      EXPECT_NE(c.expect, KeptAside) << "this damage went unnoticed";
      for (const auto& [k, v] : keys) {
        ASSERT_EQ(store->type_of(k), StoreType::Int) << "key " << k << " vanished without a word";
        // Values are compared only for Intact. A flipped bit inside a stored integer leaves a
        // valid database, so for the either-way cases a key need only still exist as an Int.
        if (c.expect == Intact) {
          EXPECT_EQ(store->get_int(k), v) << k;
        }
      }
      EXPECT_TRUE(damaged_files().empty());
    } else {
      EXPECT_NE(c.expect, Intact) << "a healthy save was set aside";
      const auto moved = damaged_files();
      ASSERT_EQ(moved.size(), 1u);
      EXPECT_EQ(store->kept_aside(), moved[0]);
      if (regular) {
        EXPECT_TRUE(read_bytes(moved[0] / "save.db") == before) << "kept byte for byte";
      } else {
        EXPECT_TRUE(exists_no_follow_test(moved[0] / "save.db"));
      }
      EXPECT_TRUE(
          log_.has_line(fmt::format("Saved game file {} was damaged and has been moved to {}; starting with "
                                    "a fresh saved game.",
                                    db_file().string(), moved[0].string())));
      EXPECT_EQ(store->type_of("Currency"), std::nullopt);
      store->set_int("Currency", 5);  // the fresh save works
      store.reset();
      store = open();
      ASSERT_NE(store, nullptr);
      EXPECT_EQ(store->get_int("Currency"), 5);
      // kept_aside() speaks of the current open only, so it is empty once the fresh save opens
      // normally.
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
    // The stamp is fixed and not the current time, so the test can tell that the finished move
    // keeps the name it began with.
    const fs::path moving = dir_ / "save.db.damaged-20260101T000000Z.moving";
    fs::create_directory(moving);
    const std::map<std::string, std::string> files = {{"save.db", "damaged main file"},
                                                      {"save.db-wal", "its newest commits"},
                                                      {"save.db-shm", "its index"}};
    for (const auto& [file, bytes] : files) {
      const std::string& name = file;  // clang 14 cannot capture a structured binding
      const bool inside = std::find_if(c.moved.begin(), c.moved.end(),
                                       [&](const char* m) { return name == m; }) != c.moved.end();
      // Each file is in exactly one place. For "killed after the main file moved", save.db is in
      // the .moving directory while the -wal and -shm are still beside it.
      write_bytes((inside ? moving : dir_) / name, bytes);
    }
    auto store = open();
    ASSERT_NE(store, nullptr);
    const fs::path kept = dir_ / "save.db.damaged-20260101T000000Z";
    EXPECT_EQ(store->kept_aside(), kept);
    EXPECT_FALSE(fs::exists(moving));
    // Each file has its own text, so one that was lost, swapped or replaced by a fresh file is
    // noticed.
    for (const auto& [name, bytes] : files) EXPECT_EQ(read_bytes(kept / name), bytes) << name;
    EXPECT_EQ(store->type_of("anything"), std::nullopt);
    store->set_int("fresh", 1);
    store.reset();
    store = open();
    EXPECT_EQ(store->get_int("fresh"), 1);
    // The second open finds no move left to finish and so has nothing to report.
    EXPECT_TRUE(store->kept_aside().empty());
  }
}

}  // namespace
}  // namespace ks
