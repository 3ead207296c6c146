/*
 * Runs the binary through the shell with its streams redirected to files in the temporary
 * directory, then reads them back.
 */
#include "tests/support/executable.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

namespace ks::test {

std::string quote(const std::string& s) {
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so it closes, escapes and reopens them: it's
  // becomes 'it'\''s'.
  for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void Executable::SetUp() {
  const char* build = std::getenv("KS_BUILD_DIR");
  if (!build || !*build) GTEST_SKIP() << "KS_BUILD_DIR is not set (ctest sets it)";
  binary_ = std::filesystem::path(build) / "app" / "kickstand";
  if (!std::filesystem::exists(binary_)) GTEST_SKIP() << binary_ << " is not built";
}

int Executable::run(const std::string& args, const std::string& stdin_text) {
  const auto in = dir_.path() / "stdin.txt";
  // The temporary stream closes at the end of this statement, so the input is on disk before the
  // command starts.
  std::ofstream(in) << stdin_text;
  const std::string cmd = quote(binary_.string()) + " " + args + " <" + quote(in.string()) + " >" +
                          quote((dir_.path() / "out.txt").string()) + " 2>" +
                          quote((dir_.path() / "err.txt").string());
  const int status = std::system(cmd.c_str());
  out_ = slurp(dir_.path() / "out.txt");
  err_ = slurp(dir_.path() / "err.txt");
  // A shell ended by a signal has no exit code and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace ks::test
