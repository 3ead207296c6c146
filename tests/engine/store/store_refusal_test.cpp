// Refusals: a second copy in this process or another, a directory the game cannot write. None of them may
// touch an existing save.
#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/store/store.h"
#include "tests/engine/store/store_fixture.h"
#include "tests/support/child_process.h"

namespace ks {
namespace {

using namespace store_test;
using ::testing::HasSubstr;

// Holds one store open, or blocks the path to it, then calls Store::open again and checks the null
// result, the error kind and the directory named in the message. Lock conflicts must report
// Locked, while blocked or read-only paths must report Unwritable. The fixture's open() expects
// success, so attempts that should fail go to Store::open directly with an error to fill in.
// Afterwards the tests go back to what is on disk, by reopening the save or comparing bytes, to
// show the refusal changed nothing.
TEST_F(StoreTest, SecondStoreInThisProcessIsRefusedUntilTheFirstCloses) {
  auto first = open();
  ASSERT_NE(first, nullptr);
  first->set_int("keep", 5);

  StoreError error{StoreError::Kind::Failed, ""};
  EXPECT_EQ(Store::open(dir_, log_, &error), nullptr);
  EXPECT_EQ(error.kind, StoreError::Kind::Locked);
  EXPECT_EQ(
      error.message,
      fmt::format("Another copy of Kickstand is already running with the saved game in {}.", dir_.string()));
  first->set_int("keep", 6);  // The first one is unharmed.
  EXPECT_EQ(first->get_int("keep"), 6);

  first.reset();
  auto again = open();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->get_int("keep"), 6);
}

TEST_F(StoreTest, SecondProcessIsRefusedAndTheLockDiesWithItsHolder) {
  test::ChildProcess holder([&](const test::ChildProcess::Say& say) {
    Log log;
    log.set_stderr(false);
    auto store = Store::open(dir_, log, nullptr);
    if (store) store->set_int("from_child", 1);
    say(store ? "L" : "E");
    test::wait_to_be_killed();
  });
  ASSERT_TRUE(holder.started());
  const std::string status = holder.read(1);

  StoreError error{StoreError::Kind::Failed, ""};
  auto refused = Store::open(dir_, log_, &error);
  // The holder has to be alive during the attempt above, and it is killed before the first ASSERT
  // so that a failed check cannot leave it waiting.
  holder.kill();
  ASSERT_EQ(status, "L") << "the child could not open the store";
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(error.kind, StoreError::Kind::Locked);
  EXPECT_THAT(error.message, HasSubstr(dir_.string()));

  // The killed holder never ran its destructor, so this open succeeds only if the lock went away
  // with the process. The value shows that its write had landed.
  auto store = open();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->get_int("from_child"), 1);
}

TEST_F(StoreTest, FileInTheWayOfTheDataDirectoryIsUnwritable) {
  const fs::path blocker = root_ / "blocker";
  write_bytes(blocker, "not a directory");
  // The first path is itself a file and the second has a file as its parent, so neither can become
  // a directory.
  for (const fs::path& dir : {blocker, blocker / "kickstand"}) {
    SCOPED_TRACE(dir.string());
    StoreError error{StoreError::Kind::Failed, ""};
    EXPECT_EQ(Store::open(dir, log_, &error), nullptr);
    EXPECT_EQ(error.kind, StoreError::Kind::Unwritable);
    EXPECT_THAT(error.message, HasSubstr(dir.string()));
    EXPECT_TRUE(log_.has_line(error.message));
  }
  EXPECT_EQ(read_bytes(blocker), "not a directory");
}

TEST_F(StoreTest, DirectoryWithoutWritePermissionIsUnwritableAndTheSaveIsKept) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  {
    auto store = open();
    ASSERT_NE(store, nullptr);
    store->set_int("gold", 3);
  }
  // Read after the block above closed the store, so these are the bytes of a save at rest.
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
    if (!fs::exists(c.locked)) fs::create_directory(c.locked);
    const auto before = fs::status(c.locked).permissions();
    fs::permissions(c.locked, c.mode);
    StoreError error{StoreError::Kind::Failed, ""};
    EXPECT_EQ(Store::open(c.dir, log_, &error), nullptr);
    EXPECT_EQ(error.kind, StoreError::Kind::Unwritable);
    EXPECT_THAT(error.message, HasSubstr(c.dir.string()));
    EXPECT_THAT(error.message, HasSubstr(c.reason));
    // Put back before the next case, which may need the directory writable again. The checks above
    // are EXPECTs, so a failed one still reaches this line.
    fs::permissions(c.locked, before);
  }
  EXPECT_EQ(read_bytes(db_file()), saved);
  EXPECT_TRUE(damaged_files().empty());
  auto store = open();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->get_int("gold"), 3);
}

}  // namespace
}  // namespace ks
