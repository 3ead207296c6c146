// Opening addresses with the desktop's handler: the address reaches it as one argument that no shell
// reads, only web, mail and store addresses go out, a handler that fails says so, and one that stays
// running (a browser in the foreground) does not hold the game.
#include "engine/app/app.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/support/temp_dir.h"

namespace ks {
namespace {

class OpenUrlTest : public testing::Test {
 protected:
  void SetUp() override {
    log_.set_stderr(false);
    log_.set_capture(true);
    // A stand-in for the desktop's handler, first on PATH: it writes how many arguments it got and the
    // first one, then fails or lingers when the address asks it to.
    const std::filesystem::path handler = dir_.path() / "xdg-open";
    std::ofstream(handler) << "#!/bin/sh\n"
                              "printf '%s\\n%s' \"$#\" \"$1\" > \"$KS_OPENED\"\n"
                              "case \"$1\" in *linger*) sleep 3 ;; *refuse*) exit 4 ;; esac\n";
    std::filesystem::permissions(handler, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    ::setenv("PATH", (dir_.path().string() + ":" + old_path_).c_str(), 1);
    ::setenv("KS_OPENED", opened_file().c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", old_path_.c_str(), 1); }

  [[nodiscard]] std::string opened_file() const { return (dir_.path() / "opened").string(); }
  /// What the handler got: its argument count and first argument; empty when it never ran.
  [[nodiscard]] std::string opened() const {
    std::ifstream in(opened_file());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  test::TempDir dir_;
  std::string old_path_;
  Log log_;
  App app_{log_};
};

TEST_F(OpenUrlTest, TheAddressIsTheHandlersOneArgumentAndNoShellReadsIt) {
  std::vector<std::string> heard;
  app_.set_url_listener([&](const std::string& url) { heard.push_back(url); });
  const std::string tricky = "https://store.example/apps?id=a b;touch pwned&x=$(touch pwned)'\"`";
  EXPECT_TRUE(app_.open_url(tricky));
  EXPECT_EQ(opened(), "1\n" + tricky);
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "pwned"));
  const std::string mail = "mailto:support@kickstand.example?subject=Hi%20there&body=Rating%3A%205";
  EXPECT_TRUE(app_.open_url(mail));
  EXPECT_EQ(opened(), "1\n" + mail);
  EXPECT_EQ(heard, (std::vector<std::string>{tricky, mail}));
}

TEST_F(OpenUrlTest, OnlyWebMailAndStoreAddressesGoOut) {
  for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "-x https://a.example", "",
                          "ftp://a.example", "https://a.example/\nsecond line", "https://a.example/\x7f"}) {
    std::filesystem::remove(opened_file());
    EXPECT_FALSE(app_.open_url(url)) << url;
    EXPECT_EQ(opened(), "") << url;
  }
  EXPECT_TRUE(log_.has_line(
      "Refused to open the address \"javascript:alert(1)\": only web, mail and store addresses are opened"));
  EXPECT_TRUE(app_.open_url("market://details?id=com.kickstand.game"));
}

TEST_F(OpenUrlTest, AFailingHandlerSaysSoAndALingeringOneDoesNotHoldTheGame) {
  EXPECT_FALSE(app_.open_url("https://a.example/refuse"));
  EXPECT_TRUE(log_.has_line("Could not open the address https://a.example/refuse"));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(app_.open_url("https://a.example/linger"));
  // The handler sleeps three seconds; the call comes back long before.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace ks
