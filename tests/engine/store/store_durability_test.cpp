// The saved game keeps what was written: a write that returned survives a kill, a refused write waits in
// memory until there is room (a file-size limit, a real full disk), and a batch lands whole or not at all
// wherever the writer is killed.
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "engine/core/log.h"
#include "engine/store/store.h"
#include "tests/engine/store/store_fixture.h"
#include "tests/support/child_process.h"

namespace ks {
namespace {

using namespace store_test;
using ::testing::HasSubstr;
using ::testing::Not;

// Raises the file-size limit back however the test leaves, so one failure does not break the rest.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lower = saved_;
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  sighandler_t old_handler_{};
};

TEST_F(StoreTest, WriteThatReturnedSurvivesSigkill) {
  test::ChildProcess child([&](const test::ChildProcess::Say& say) {
    Log log;
    log.set_stderr(false);
    auto store = Store::open(dir_, log, nullptr);
    if (store) {
      store->set_int("laps", 7);
      store->set_float("best_lap", 61.25f);
      store->set_string("bike", "red");
      store->set_int("laps", 8);
    }
    say(store ? "W" : "E");
    test::wait_to_be_killed();  // Killed here, with the store still open.
  });
  ASSERT_TRUE(child.started());
  const std::string status = child.read(1);
  const int wstatus = child.kill();
  ASSERT_EQ(status, "W") << "the child could not open the store";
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
  store->set_write_listener(
      [&](std::string_view key, StoreType, std::string_view) { heard.emplace_back(key); });
  log_.clear_captured();

  const std::string big(4 << 20, 'x');
  {
    // The disk is "full": no file may grow past what is there now.
    std::error_code ec;
    const auto wal = fs::file_size(dir_ / "save.db-wal", ec);
    FileSizeLimit limit(std::max<std::uintmax_t>(fs::file_size(db_file()), ec ? 0 : wal) + 1);
    store->set_string("name", big);
    store->batch([&] {
      store->set_string("fresh", big);
      store->set_int("coins", 5);
    });
    EXPECT_FALSE(store->flush());
  }
  // Reads see the change; the player is told through unsaved(); nothing was said to have been saved.
  EXPECT_EQ(store->get_string("name"), big);
  EXPECT_EQ(store->get_int("coins"), 5);
  EXPECT_EQ(store->unsaved(), 3u);
  EXPECT_FALSE(store->save_problem().empty());
  EXPECT_TRUE(heard.empty());
  // Said once for the spell, not at every retry.
  ASSERT_EQ(log_.captured().size(), 1u);
  EXPECT_EQ(log_.captured()[0].level, LogLevel::Error);
  EXPECT_THAT(log_.captured()[0].text, HasSubstr("\"name\""));

  store->set_int("after", 1);  // Room again: the next write takes everything that waited with it.
  EXPECT_EQ(store->unsaved(), 0u);
  EXPECT_TRUE(store->save_problem().empty());
  EXPECT_THAT(heard, ::testing::UnorderedElementsAre("name", "fresh", "coins", "after"));
  EXPECT_THAT(log_.captured().back().text, HasSubstr("saved again"));
  store.reset();
  store = open();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->get_string("name"), big);
  EXPECT_EQ(store->get_string("fresh"), big);
  EXPECT_EQ(store->get_int("coins"), 5);
  EXPECT_EQ(store->get_int("after"), 1);
}

TEST_F(StoreTest, BatchIsOneCommitThatNestsAndIsHeardAfterItLands) {
  auto store = open();
  ASSERT_NE(store, nullptr);
  store->set_int("coins", 100);

  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db_file().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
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
    heard.push_back(fmt::format("{}={} (disk {})", key, value, on_disk(std::string(key).c_str())));
  });
  std::vector<int> points;
  store->set_commit_hook([&](int p) { points.push_back(p); });

  const int result = store->batch([&] {
    store->set_int("coins", 70);
    EXPECT_EQ(store->get_int("coins"), 70) << "reads see the batch's own writes";
    {
      Store::Batch inner(*store);  // e.g. a purchase helper called from inside a claim
      store->set_int("bike1", 1);
      store->set_int("coins", 40);
    }
    EXPECT_TRUE(store->in_batch());
    EXPECT_EQ(on_disk("coins"), 100) << "the inner end must not commit";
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
    fs::remove_all(dir_);
    {
      auto store = open();
      ASSERT_NE(store, nullptr);
      store->batch([&] {
        store->set_int("coins", 1000);
        store->set_int("bike1", 0);
      });
    }
    test::ChildProcess child([&](const test::ChildProcess::Say&) {
      Log log;
      log.set_stderr(false);
      auto store = Store::open(dir_, log, nullptr);
      if (!store) _exit(2);
      // Counting starts at open, so point n is the n-th point of this change.
      store->set_commit_hook([n](int p) {
        if (p == n) raise(SIGKILL);
      });
      store->batch([&] {
        store->set_int("coins", 700);
        store->set_int("bike1", 1);
        store->set_string("note", "bought");
      });
    });
    ASSERT_TRUE(child.started());
    const int status = child.wait();
    auto store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(damaged_files().empty());
    const bool after = store->get_int("coins") == 700;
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
    ASSERT_LT(n, 10);
  }
}

// A real full disk: a small tmpfs in a mount namespace of a child process (skipped where the machine does
// not allow one). At start-up the player reads "the disk is full"; while playing, the change is kept,
// reads see it, and it lands once there is room.
TEST_F(StoreTest, FullDiskOnASmallTmpfs) {
  test::ChildProcess child([&](const test::ChildProcess::Say& say) {
    if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      say("skip: no mount namespace\n");
      _exit(0);
    }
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
      fs::remove(mnt / "filler");
    }
    {
      auto store = Store::open(dir, log, nullptr);
      if (!store) {
        say("error: no store with room\n");
        _exit(1);
      }
      store->set_int("Currency", 100);
      fill(mnt / "filler");
      store->batch([&] {
        store->set_int("Currency", 2100);
        store->set_string("Big", std::string(64 << 10, 'b'));
      });
      say(fmt::format("full unsaved={} problem={} reads={}\n", store->unsaved(), store->save_problem(),
                      store->get_int("Currency")));
      fs::remove(mnt / "filler");
      store->set_int("Later", 1);  // the next write takes what waited with it
      say(fmt::format("room unsaved={} problem={}\n", store->unsaved(), store->save_problem()));
    }
    auto again = Store::open(dir, log, nullptr);
    say(fmt::format("reopened Currency={} Big={} Later={}\n", again ? again->get_int("Currency") : -1,
                    again ? again->get_string("Big").size() : 0, again ? again->get_int("Later") : -1));
  });
  ASSERT_TRUE(child.started());
  const std::string out = child.read_all();
  const int status = child.wait();
  if (out.starts_with("skip:")) GTEST_SKIP() << out;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_THAT(out, HasSubstr("startup refused"));
  EXPECT_THAT(out, HasSubstr("the disk is full"));
  EXPECT_THAT(out, Not(HasSubstr("disk I/O error")));
  EXPECT_THAT(out, HasSubstr("startup-kind full"));
  EXPECT_THAT(out, HasSubstr("full unsaved=2 problem=the disk is full reads=2100"));
  EXPECT_THAT(out, HasSubstr("room unsaved=0 problem=\n"));
  EXPECT_THAT(out, HasSubstr(fmt::format("reopened Currency=2100 Big={} Later=1", 64 << 10)));
}

}  // namespace
}  // namespace ks
