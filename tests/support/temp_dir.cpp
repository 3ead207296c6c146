/*
 * Creates a directory with mkdtemp and deletes the whole tree on destruction.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <system_error>

namespace ks::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kickstand-test-XXXXXX").string();
  // mkdtemp writes the final name into pattern, which therefore must be writable.
  const char* made = ::mkdtemp(pattern.data());
  path_ = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path() / "kickstand-test";
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace ks::test
