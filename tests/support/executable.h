#pragma once
// Runs the built `kickstand` binary as a tester would and keeps its exit code and output. Skips when the
// binary is not built (ctest sets KS_BUILD_DIR).
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace ks::test {

/// Quotes `s` as one shell word.
std::string quote(const std::string& s);
std::string slurp(const std::filesystem::path& p);

class Executable : public ::testing::Test {
 protected:
  void SetUp() override;
  /// Runs the binary with `args` (shell words, already quoted) and returns its exit code.
  int run(const std::string& args, const std::string& stdin_text = "");
  [[nodiscard]] std::string data_dir() const { return quote((dir_.path() / "data").string()); }

  TempDir dir_;
  std::filesystem::path binary_;
  std::string out_, err_;
};

}  // namespace ks::test
