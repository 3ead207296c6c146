// The built `kickstand` binary as a tester runs it: exit codes and what it prints.
#include "tests/support/executable.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/render/quality.h"

namespace ks::test {
namespace {

// Standard output is compared whole, newline included, while the error text is only searched for
// the flag's name, so its wording may change as long as the flag is still named. Code 2 stands for
// a refused command line or script; the tests below expect 3 when a run starts and then fails.
TEST_F(Executable, VersionAndBadFlags) {
  EXPECT_EQ(run("--version"), 0);
  EXPECT_EQ(out_, "kickstand 0.1.0\n");
  EXPECT_EQ(run("--frame-dt abc"), 2);
  EXPECT_NE(err_.find("--frame-dt"), std::string::npos) << err_;
  EXPECT_EQ(run("--no-such-flag"), 2);
  EXPECT_NE(err_.find("--no-such-flag"), std::string::npos) << err_;
}

TEST_F(Executable, ScriptsAreCheckedBeforeTheGameStarts) {
  // With `--script -` the script is the text given as the second argument. Its first line is valid
  // and its second is not, and the whole script is refused: `wait 1` must not run first.
  EXPECT_EQ(run("--headless --data-dir " + data_dir() + " --script -", "wait 1\nclick\n"), 2);
  EXPECT_NE(err_.find("script line 2: missing path: click"), std::string::npos) << err_;
  // The data directory is the witness here: had the game started, it would have left its files
  // there.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "data")) << "the game started for a bad script";
  EXPECT_EQ(
      run("--headless --data-dir " + data_dir() + " --script " + quote((dir_.path() / "none.txt").string())),
      2);
  EXPECT_NE(err_.find("--script"), std::string::npos) << err_;
}

TEST_F(Executable, InputsThatWouldHangOrPassForNothingAreRefused) {
  // A directory opens as a stream that reads nothing: it used to run as an empty script and exit 0.
  EXPECT_EQ(run("--headless --data-dir " + data_dir() + " --script " + quote(dir_.path().string())), 2);
  EXPECT_NE(err_.find("is a directory"), std::string::npos) << err_;
  // Frames this short would never reach the menu.
  EXPECT_EQ(run("--headless --frame-dt 1e-9"), 2);
  EXPECT_NE(err_.find("--frame-dt: expected seconds from 0.001"), std::string::npos) << err_;
  // 1e308 is a finite double, so it reads as a number; only the upper bound on waits can turn it
  // down.
  EXPECT_EQ(run("--headless --data-dir " + data_dir() + " --script -", "wait 1e308\n"), 2);
  EXPECT_NE(err_.find("script line 1"), std::string::npos) << err_;
  // One check covers both runs that were given --data-dir. The --frame-dt run names no directory,
  // so this says nothing about it.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "data")) << "the game started for a bad input";
}

TEST_F(Executable, ATraceThatCannotBeWrittenFailsTheRun) {
  // On Linux /dev/full opens normally and fails each write with "no space left", so the error
  // appears while writing and not while opening. The script itself is valid and ends with quit,
  // which leaves the trace as the only reason for code 3.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  EXPECT_EQ(run("--headless --data-dir " + data_dir() + " --trace /dev/full --script -", "wait 0.1\nquit\n"),
            3);
  EXPECT_NE(err_.find("--trace: writing the trace to /dev/full failed: No space left on device"),
            std::string::npos)
      << err_;
}

TEST_F(Executable, FailedExpectationExitsWithThreeAndIsTraced) {
  const auto trace = dir_.path() / "trace.jsonl";
  EXPECT_EQ(run("--headless --data-dir " + data_dir() + " --trace " + quote(trace.string()) + " --script -",
                "set-int Probe 4\nwait 0.5\nexpect-int Probe 5\nquit\n"),
            3);
  EXPECT_NE(err_.find("script line 3: expected Probe = 5, found 4"), std::string::npos) << err_;
  std::ifstream in(trace);
  std::string line;
  bool stored = false, failed = false;
  while (std::getline(in, line)) {
    // The last argument turns exceptions off: a broken line gives a discarded value, and the
    // assertion below can then print that line.
    const auto j = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << line;
    // The order of the tests matters. `j` is const, and the const operator[] needs the key to
    // exist, so `key` and `value` are read only after `ev` has shown that this is a store event.
    // The |= keeps an earlier match when later lines differ.
    stored |= j["ev"] == "store" && j["key"] == "Probe" && j["value"] == 4;
    failed |= j["ev"] == "expect_failed" && j["line"] == 3;
  }
  EXPECT_TRUE(stored);
  EXPECT_TRUE(failed);

  // The saved game outlives the process; the same script against it passes from the start.
  EXPECT_EQ(run("--headless --data-dir " + data_dir() + " --script -", "expect-int Probe 4\nquit\n"), 0)
      << err_;
}

// --level alone off screen used to end before its first frame, so its screenshot always failed.
TEST_F(Executable, ALevelAloneWithoutAWindowRunsForItsSecondsAndItsPictureIsTaken) {
  const auto shot = dir_.path() / "level.png";
  for (const std::string mode : {"--headless ", ""}) {
    SCOPED_TRACE(mode.empty() ? "drawn off screen" : "headless");
    // Both modes write to the same file, so without this the second could pass on the picture left
    // by the first.
    std::filesystem::remove(shot);
    const int code = run(mode + "--no-ads --level 3 --max-seconds 1 --data-dir " + data_dir() +
                         " --screenshot " + quote(shot.string()));
    // Looked at before the exit code, because without OpenGL the run cannot deliver a picture. The
    // skip leaves the whole test, not just this mode.
    if (slurp(dir_.path() / "data" / "kickstand.log").find("nothing will be drawn") != std::string::npos)
      GTEST_SKIP() << "no OpenGL here: nothing is drawn";
    ASSERT_EQ(code, 0) << err_;
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
  }
}

// The lines of a JSON Lines trace whose ev is `ev`.
std::vector<nlohmann::json> events(const std::filesystem::path& trace, const std::string& ev) {
  // A trace that cannot be opened gives an empty list, the same as a trace without such events.
  std::vector<nlohmann::json> found;
  std::ifstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    auto j = nlohmann::json::parse(line, nullptr, false);
    // Lines that do not parse are passed over here, and a line without `ev` counts as having an
    // empty one.
    if (!j.is_discarded() && j.value("ev", "") == ev) found.push_back(std::move(j));
  }
  return found;
}

TEST_F(Executable, AFirstDrawnStartPicksTheQualityOnceStoresItAndKeepsIt) {
  const auto trace = dir_.path() / "trace.jsonl";
  const std::string args =
      "--no-ads --data-dir " + data_dir() + " --trace " + quote(trace.string()) + " --script -";
  // Waits up to 20 seconds for the scene with index 1.
  ASSERT_EQ(run(args, "wait-until scene 1 20\nquit\n"), 0) << err_;
  const auto log = [&] { return slurp(dir_.path() / "data" / "kickstand.log"); };
  if (log().find("nothing will be drawn") != std::string::npos)
    GTEST_SKIP() << "no OpenGL here: nothing is drawn to measure";
  const auto picks = events(trace, "quality_pick");
  // Asserted, not expected, because picks[0] is read next.
  ASSERT_EQ(picks.size(), 1u) << log();
  const std::string level = picks[0]["level"];
  EXPECT_FALSE(picks[0]["tried"].empty());
  EXPECT_EQ(picks[0]["cut_short"], false);
  bool stored = false;
  for (const auto& s : events(trace, "store")) stored |= s["key"] == "GraphicsQuality";
  EXPECT_TRUE(stored);
  EXPECT_NE(log().find("quality pick: "), std::string::npos);

  // The next start begins on it and measures nothing.
  ASSERT_EQ(run(args, "wait 0.5\nquit\n"), 0) << err_;
  // The path is the one that held a pick after the first run, so an empty result also shows that a
  // new run replaces the old trace.
  EXPECT_TRUE(events(trace, "quality_pick").empty());
  // The log gathers the lines of successive runs. Cutting it at the last start banner keeps the
  // first run's renderer line from satisfying the check below.
  const std::string second = log().substr(log().rfind("--- Kickstand started"));
  EXPECT_NE(second.find("renderer: quality " + level), std::string::npos) << second;
  // --quality is for this run only, and a headless run never picks.
  ASSERT_EQ(run("--headless --quality Ultra " + args, "wait 0.5\nquit\n"), 0) << err_;
  EXPECT_TRUE(events(trace, "quality_pick").empty());
  // The trace names the level but the store holds a number, so the name is translated first. The
  // number must still be the first run's pick, untouched by the --quality run in between.
  EXPECT_EQ(run("--headless --data-dir " + data_dir() + " --script -",
                "expect-int GraphicsQuality " + std::to_string(ks::find_quality_level(level).value_or(-1)) +
                    "\nquit\n"),
            0)
      << err_;
}

}  // namespace
}  // namespace ks::test
