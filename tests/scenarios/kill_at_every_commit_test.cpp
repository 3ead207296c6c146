// A new player's first minutes — the first-time reward, a bike bought in the garage, level 1 won and its
// payout claimed — played by the executable and killed at each commit point of the saved game in turn
// (KICKSTAND_CRASH_AT_COMMIT). After every kill the save must open, pass the full integrity check and
// hold one of the states between two changes, never half of one: no coins without the claim, no spent
// coins without the bike, no win without its unlock.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/store/store.h"
#include "src/gameplay/save_keys.h"
#include "tests/support/executable.h"

extern char** environ;

namespace ks::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kScript =
    "set-int Currency 40000\n"
    "wait-until scene Menu 10\n"
    "wait-frames 1\n"
    "wait 0.6\n"
    "click mainUiCanvas/1stTimeReward/ClaimButton\n"
    "wait 1.2\n"
    "click mainUiCanvas/MainPanel/GarageButton\n"
    "wait 1.2\n"
    "click mainUiCanvas/GaragePanel/NextBikeButton\n"
    "click mainUiCanvas/GaragePanel/UnlockBikeButton\n"
    "wait 0.6\n"
    "click mainUiCanvas/BikePurchasePanel/BuyBikeButton\n"
    "wait 1.2\n"
    "click mainUiCanvas/GaragePanel/BackButton\n"
    "wait 1.2\n"
    "click mainUiCanvas/MainPanel/PlayButton\n"
    "wait 0.6\n"
    "click mainUiCanvas/LevelsPanel/Page1/Level1\n"
    "wait-until scene GamePlay 15\n"
    "wait 1.0\n"
    "click GameCanvas/HelpPanel/StartButton\n"
    "axis Vertical 1\n"
    "wait-until active GameCanvas/CompletePanel 60\n"
    "axis Vertical 0\n"
    "wait 4\n"
    "click GameCanvas/CompletePanel/ClaimButton\n"
    "wait 2.5\n"
    "quit\n";

// What the checked keys hold; a kill must leave exactly one of the states the script passes through.
struct State {
  int coins, claimed, passed, bike, stars;
  bool operator==(const State&) const = default;
};

std::string describe(const State& s) {
  return fmt::format("Currency {} 1stReward {} LevelPassed {} Car2 {} Perform1 {}", s.coins, s.claimed,
                     s.passed, s.bike, s.stars);
}

// Runs the game on `dir`, killed at commit point `point` (0: not at all). Returns the wait status.
int play(const fs::path& binary, const fs::path& script, const fs::path& dir, int point) {
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, 0, script.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with("KICKSTAND_CRASH_AT_COMMIT=")) env_text.emplace_back(*e);
  if (point > 0) env_text.push_back(fmt::format("KICKSTAND_CRASH_AT_COMMIT={}", point));
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::string a0 = binary.string(), a1 = "--headless", a2 = "--data-dir", a3 = dir.string(), a4 = "--script",
              a5 = "-", a6 = "--no-ads";
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data(), a6.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, binary.c_str(), &io, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&io);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST_F(Executable, KillAtEveryCommitLeavesAWholeSave) {
  const fs::path script = dir_.path() / "script.txt";
  std::ofstream(script) << kScript;

  // The run to the end gives the last state and the payout of the win.
  const fs::path full = dir_.path() / "full";
  const int full_status = play(binary_, script, full, 0);
  ASSERT_TRUE(WIFEXITED(full_status) && WEXITSTATUS(full_status) == 0) << "the script must pass unkilled";
  Log log;
  log.set_stderr(false);
  State last{};
  {
    auto store = Store::open(full, log, nullptr);
    ASSERT_NE(store, nullptr);
    last = {ks::get(*store, keys::Currency), ks::get(*store, keys::FirstReward),
            ks::get(*store, keys::LevelPassed), ks::get(*store, keys::CarBought(1)),
            ks::get(*store, keys::Perform(1))};
  }
  ASSERT_GT(last.coins, 12000) << "the win paid something";
  const std::vector<State> allowed = {
      {0, 0, 0, 0, 0},           // killed before anything of ours was saved
      {40000, 0, 0, 0, 0},       // the script's starting balance
      {42000, 1, 1, 0, 0},       // the first-time reward claimed
      {12000, 1, 1, 1, 0},       // the bike bought
      {12000, 1, 2, 1, 5},       // level 1 won: stars and the unlock
      {last.coins, 1, 2, 1, 5},  // its payout claimed
  };
  ASSERT_EQ(last, allowed.back()) << describe(last);

  // Point n kills the n-th run; once n is past the last point the run ends normally, and so do all later
  // ones. Runs go side by side in small rounds.
  const unsigned workers = std::clamp(std::thread::hardware_concurrency() / 2, 2u, 4u);
  std::vector<int> statuses;
  for (int first = 1; statuses.empty() || WIFSIGNALED(statuses.back()); first += static_cast<int>(workers)) {
    ASSERT_LT(first, 400) << "the script never stopped reaching new commit points";
    std::vector<int> round(workers, 0);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < workers; ++i) {
      threads.emplace_back([&, i] {
        const int n = first + static_cast<int>(i);
        round[i] = play(binary_, script, dir_.path() / fmt::format("kill{}", n), n);
      });
    }
    for (auto& t : threads) t.join();
    statuses.insert(statuses.end(), round.begin(), round.end());
  }

  std::vector<bool> seen(allowed.size(), false);
  int kills = 0;
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    SCOPED_TRACE(fmt::format("killed at commit point {}", n));
    const int status = statuses[i];
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      continue;
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    ++kills;
    const fs::path dir = dir_.path() / fmt::format("kill{}", n);

    // SQLite's own full check, on the file as the kill left it (with its WAL).
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir / Store::kFileName).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    sqlite3_close(db);

    auto store = Store::open(dir, log, nullptr);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->kept_aside().empty()) << "a kill must never look like damage";
    const State got{ks::get(*store, keys::Currency), ks::get(*store, keys::FirstReward),
                    ks::get(*store, keys::LevelPassed), ks::get(*store, keys::CarBought(1)),
                    ks::get(*store, keys::Perform(1))};
    const auto at = std::find(allowed.begin(), allowed.end(), got);
    EXPECT_NE(at, allowed.end()) << "half a change: " << describe(got);
    if (at != allowed.end()) seen[static_cast<std::size_t>(at - allowed.begin())] = true;
  }
  EXPECT_GT(kills, 20);
  // Every state between two changes was reached by some kill, so the points cover all three changes.
  for (std::size_t s = 1; s < allowed.size(); ++s) EXPECT_TRUE(seen[s]) << describe(allowed[s]);
}

}  // namespace
}  // namespace ks::test
