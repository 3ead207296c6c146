// What the player is told about the saved game, through the real scenes: a damaged save kept aside (once,
// with where it went), and a disk that refuses writes (for as long as it lasts, with the change kept and
// saved by the notice's retry once there is room again).
#include "src/ui/save_notice.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "scenes/game.h"
#include "src/gameplay/save_keys.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ks::test::Harness;
using ::testing::HasSubstr;

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(SaveNotice, ADamagedSaveKeptAsideIsToldOnceWithWhereItWent) {
  ks::test::TempDir temp;
  const fs::path dir = temp.path() / "data";
  fs::create_directories(dir);
  std::ofstream(dir / "save.db") << std::string(3000, 'x');  // not a database
  std::ofstream(dir / "kickstand.log") << "[info] a line from an earlier run\n";
  {
    Harness h(dir);
    h.boot();
    h.frames(2);
    ASSERT_TRUE(h.active("SaveNotice/KeptAside"));
    const std::string kept = h.store().kept_aside().string();
    ASSERT_FALSE(kept.empty());
    const std::string said = h.text("SaveNotice/KeptAside/Card/Message");
    EXPECT_THAT(said, HasSubstr("a new game has started"));
    EXPECT_THAT(said, HasSubstr(kept));
    EXPECT_TRUE(fs::exists(fs::path(kept) / "save.db"));
    h.step(7.5);
    ASSERT_EQ(h.active_scene(), scenes::kMenu);
    EXPECT_TRUE(h.active("SaveNotice/KeptAside")) << "it waits for the player, over the menu";
    ASSERT_TRUE(h.click("SaveNotice/KeptAside/Card/OkButton"));
    h.frames(2);
    EXPECT_FALSE(h.active("SaveNotice/KeptAside"));
    h.restart();
    h.boot();
    h.frames(2);
    EXPECT_FALSE(h.active("SaveNotice/KeptAside")) << "told once: the new save is healthy";
  }
  // The log kept the earlier run's lines and holds the move.
  const std::string log = slurp(dir / "kickstand.log");
  EXPECT_THAT(log, HasSubstr("a line from an earlier run"));
  EXPECT_THAT(log, HasSubstr("was damaged and has been moved to"));
}

TEST(SaveNotice, RefusedWritesAreToldKeptAndSavedOnceThereIsRoom) {
  ks::test::TempDir temp;
  const fs::path dir = temp.path() / "data";
  {
    Harness h(dir);
    h.load(scenes::kMenu);
    h.step(0.6);
    EXPECT_FALSE(h.active("SaveNotice/Unsaved"));
    {
      // No file may grow: the disk is "full".
      rlimit saved{};
      getrlimit(RLIMIT_FSIZE, &saved);
      const auto old = signal(SIGXFSZ, SIG_IGN);
      rlimit low = saved;
      std::error_code ec;
      std::uintmax_t biggest = 0;
      for (const char* f : {"save.db", "save.db-wal", "save.db-shm"}) {
        const auto size = fs::file_size(dir / f, ec);
        if (!ec) biggest = std::max(biggest, size);
      }
      low.rlim_cur = biggest + 1;
      setrlimit(RLIMIT_FSIZE, &low);
      ASSERT_TRUE(h.click("mainUiCanvas/1stTimeReward/ClaimButton"));
      ks::set(h.store(), keys::Reward, std::string(1 << 20, 'r'));  // too big for what is left
      h.frames(2);
      const bool told = h.active("SaveNotice/Unsaved");
      const std::string said = h.text("SaveNotice/Unsaved/Message");
      setrlimit(RLIMIT_FSIZE, &saved);
      signal(SIGXFSZ, old);
      ASSERT_TRUE(told);
      EXPECT_THAT(said, HasSubstr("Progress could not be saved"));
    }
    EXPECT_EQ(ks::get(h.store(), keys::Currency), 2000) << "reads see the kept change";
    // Room again: the notice's retry saves it without any further write of the game's.
    h.step(SaveNotice::kRetrySeconds + 0.5);
    EXPECT_EQ(h.store().unsaved(), 0u);
    EXPECT_FALSE(h.active("SaveNotice/Unsaved"));
  }
  Harness again(dir);
  EXPECT_EQ(ks::get(again.store(), keys::Currency), 2000);
  EXPECT_EQ(ks::get(again.store(), keys::FirstReward), 1);
}

}  // namespace
