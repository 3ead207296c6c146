#pragma once
// What the saved-game tests share: a store in a fresh nested directory with a captured log, and the
// plain file reads, writes and SQL the tests break or inspect the file with.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include "engine/core/log.h"
#include "engine/store/store.h"

namespace ks::store_test {

namespace fs = std::filesystem;

inline std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string out;
  char buf[4096];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) out.append(buf, static_cast<std::size_t>(in.gcount()));
  return out;
}

inline void write_bytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline void exec_sql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ks_store_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    // Nested, so open() has to create the parents too.
    dir_ = root_ / "home" / ".local" / "kickstand";
    log_.set_stderr(false);
    log_.set_capture(true);
  }

  void TearDown() override {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root_, ec))
      if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  std::unique_ptr<Store> open() {
    StoreError error{StoreError::Kind::Failed, ""};
    auto store = Store::open(dir_, log_, &error);
    EXPECT_NE(store, nullptr) << error.message;
    return store;
  }

  [[nodiscard]] fs::path db_file() const { return dir_ / Store::kFileName; }

  // The directories damaged saves were moved into, in name order.
  [[nodiscard]] std::vector<fs::path> damaged_files() const {
    std::vector<fs::path> out;
    static const std::regex name(R"(save\.db\.damaged-\d{8}T\d{6}Z(-\d+)?)");
    for (const auto& e : fs::directory_iterator(dir_))
      if (std::regex_match(e.path().filename().string(), name) && e.is_directory()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path root_;
  fs::path dir_;
  Log log_;
};

}  // namespace ks::store_test
