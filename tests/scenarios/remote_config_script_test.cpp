// The whole start-up through the executable against a configuration host on 127.0.0.1: the document
// that changes a frequency arrives, is applied and shows in the trace; the command line refuses plain
// http to other machines; --offline makes no request.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/executable.h"
#include "tests/support/http_server.h"

namespace ks::test {
namespace {

// Parsing runs with exceptions off, so a malformed line becomes a discarded value in its place in
// the list. The callers read lines through value(), which throws on anything but an object, so
// such a line still fails the test. A file that cannot be opened gives an empty list.
std::vector<nlohmann::json> read_trace(const std::filesystem::path& file) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line, nullptr, false));
  return out;
}

TEST_F(Executable, ARemoteDocumentChangesAFrequencyAndTheTraceShowsIt) {
  HttpServer server;
  // The body names one member on purpose: the checks below need a second member, pauseAdFrequency,
  // that the document leaves alone.
  server.on("/kickstand-ads/raw/GameTunner.json", Reply{.body = R"({"failAdFrequency": 4})"});
  const auto trace = dir_.path() / "trace.jsonl";
  ASSERT_EQ(run("--headless --no-ads --data-dir " + data_dir() + " --config-url " + quote(server.base()) +
                    " --trace " + quote(trace.string()) + " --script -",
                "wait-until scene Menu 20\nwait 20\n"),
            0)
      << err_;
  bool fetched = false, applied = false;
  // The value checks sit inside the loop and would be skipped without a sound if no matching
  // config line came, so applied records that one did and is checked afterwards.
  for (const auto& line : read_trace(trace)) {
    // The front of the address is the test server's own base, so the tail alone identifies the
    // document. If several requests match, the last one's status decides.
    if (line.value("ev", "") == "http" && line.value("url", "").ends_with("GameTunner.json"))
      fetched = line.value("status", 0) == 200;
    if (line.value("ev", "") == "config" && line.value("record", "") == "GameTunner") {
      applied = true;
      EXPECT_EQ(line["values"]["failAdFrequency"], 4);
      EXPECT_EQ(line["values"]["pauseAdFrequency"], 2)
          << "a member the document does not name keeps its value "
             "(the shipped document's)";
    }
  }
  EXPECT_TRUE(fetched);
  EXPECT_TRUE(applied);
  EXPECT_EQ(server.count("/kickstand-ads/raw/GameTunner.json"), 1);
}

TEST_F(Executable, TheConfigurationFlagsRefuseWhatIsUnsafeAndOfflineStaysOffline) {
  // Both refusals are told by exit code 2 together with a message on the error stream that names
  // the flag at fault.
  EXPECT_EQ(run("--headless --config-url http://config.kickstand.example/"), 2);
  EXPECT_NE(err_.find("--config-url: refused"), std::string::npos) << err_;
  EXPECT_NE(err_.find("plain http"), std::string::npos) << err_;
  EXPECT_EQ(run("--headless --analytics-url ftp://127.0.0.1/"), 2);
  EXPECT_NE(err_.find("--analytics-url: refused"), std::string::npos) << err_;

  HttpServer server;
  const auto trace = dir_.path() / "offline.jsonl";
  ASSERT_EQ(run("--headless --offline --no-ads --data-dir " + data_dir() + " --config-url " +
                    quote(server.base()) + " --analytics-url " + quote(server.base() + "collect") +
                    " --trace " + quote(trace.string()) + " --script -",
                "wait-until scene Menu 20\nwait 5\n"),
            0)
      << err_;
  // The server is up and both flags point at it, so an empty list means that no request reached
  // it, not that there was nowhere to send one.
  EXPECT_TRUE(server.received().empty());
  int configs = 0;
  for (const auto& line : read_trace(trace)) {
    // Offline, a request may still leave an http line in the trace, but that line must carry the
    // error "offline".
    if (line.value("ev", "") == "http") {
      EXPECT_EQ(line.value("error", ""), "offline") << "nothing leaves the game";
    }
    configs += line.value("ev", "") == "config" ? 1 : 0;
  }
  EXPECT_EQ(configs, 4) << "the stored documents are applied";
}

}  // namespace
}  // namespace ks::test
