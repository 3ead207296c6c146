#pragma once
// A fresh directory under the system's temp folder, removed with everything in it when the test ends.
#include <filesystem>
#include <string>

namespace ks::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace ks::test
