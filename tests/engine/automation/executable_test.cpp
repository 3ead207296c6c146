// The built `kickstand` binary as a tester runs it: exit codes and what it prints.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace ks::test {
namespace {

// Runs the built program through the shell and checks its exit code, its output and the files it
// leaves. run() puts the script text in a file for standard input, sends both output streams to
// files, and reads them back into out_ and err_ for the test to search. Paths pass through
// quote(), which wraps them in single quotes and writes an inner quote as '\'', so it's becomes
// 'it'\''s'. Runs within one test share a temporary directory, so saved data carries over from one
// to the next.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

class Executable : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running, so no test starts without a binary.
  void SetUp() override {
    const char* build = std::getenv("KS_BUILD_DIR");
    if (!build || !*build) GTEST_SKIP() << "KS_BUILD_DIR is not set (ctest sets it)";
    binary_ = std::filesystem::path(build) / "app" / "kickstand";
    if (!std::filesystem::exists(binary_)) GTEST_SKIP() << binary_ << " is not built";
  }

  /// Runs the binary with `args` (shell words, already quoted) and returns its exit code.
  int run(const std::string& args, const std::string& stdin_text = "") {
    const auto in = dir_.path() / "stdin.txt";
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // the command opens it.
    std::ofstream(in) << stdin_text;
    const std::string cmd = quote(binary_.string()) + " " + args + " <" + quote(in.string()) + " >" +
                            quote((dir_.path() / "out.txt").string()) + " 2>" +
                            quote((dir_.path() / "err.txt").string());
    const int status = std::system(cmd.c_str());
    out_ = slurp(dir_.path() / "out.txt");
    err_ = slurp(dir_.path() / "err.txt");
    // system() returns a wait status, not an exit code. When there was no normal exit the result
    // is -1, which matches no code the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Already quoted for the command line. The fixture does not create the directory, so its absence
  // can show that the game never started.
  std::string data_dir() const { return quote((dir_.path() / "data").string()); }

  TempDir dir_;
  std::filesystem::path binary_;
  std::string out_, err_;
};

TEST_F(Executable, VersionAndBadFlags) {
  EXPECT_EQ(run("--version"), 0);
  EXPECT_EQ(out_, "kickstand 0.1.0\n");
  EXPECT_EQ(run("--frame-dt abc"), 2);
  EXPECT_NE(err_.find("--frame-dt"), std::string::npos) << err_;
  EXPECT_EQ(run("--no-such-flag"), 2);
  EXPECT_NE(err_.find("--no-such-flag"), std::string::npos) << err_;
}

TEST_F(Executable, ScriptsAreCheckedBeforeTheGameStarts) {
  EXPECT_EQ(run("--headless --data-dir " + data_dir() + " --script -", "wait 1\nclick\n"), 2);
  EXPECT_NE(err_.find("script line 2: missing path: click"), std::string::npos) << err_;
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "data")) << "the game started for a bad script";
  EXPECT_EQ(
      run("--headless --data-dir " + data_dir() + " --script " + quote((dir_.path() / "none.txt").string())),
      2);
  EXPECT_NE(err_.find("--script"), std::string::npos) << err_;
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
    // With exceptions off, a line that is not JSON gives a discarded value, and the test fails
    // showing that line.
    const auto j = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << line;
    // The flags gather over all lines, since the two events sit on different ones.
    stored |= j["ev"] == "store" && j["key"] == "Probe" && j["value"] == 4;
    failed |= j["ev"] == "expect_failed" && j["line"] == 3;
  }
  EXPECT_TRUE(stored);
  EXPECT_TRUE(failed);

  // The saved game outlives the process; the same script against it passes from the start.
  EXPECT_EQ(run("--headless --data-dir " + data_dir() + " --script -", "expect-int Probe 4\nquit\n"), 0)
      << err_;
}

}  // namespace
}  // namespace ks::test
