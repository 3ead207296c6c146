// The web layer against a real HTTP server on 127.0.0.1: answers, limits, refusals, the trace, and the
// connectivity check.
#include "engine/net/http.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/runtime/runtime.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

namespace {

using ks::test::Reply;

// Runs the web layer against a small local server, with a fresh engine and data directory for each
// Web. Web owns the engine, borrows its Http and collects the trace lines the engine reports. A
// transfer moves forward as frames run, so finish() keeps running them until it is done or time is
// up. Tests set the server's replies, start transfers, finish them, and then compare status, body
// and error with what the server received.
struct Web {
  // Declared before the engine and so destroyed after it: the directory is still there while the
  // engine shuts down.
  ks::test::TempDir dir;
  std::unique_ptr<ks::Engine> engine;
  ks::Http* http = nullptr;
  std::vector<nlohmann::json> trace;
  Web() {
    ks::StoreError err{};
    engine = ks::create_engine(ks::EngineConfig{.data_dir = dir.path(), .log_to_stderr = false}, &err);
    http = ks::Http::of(*engine);
    engine->trace().set_listener([this](const nlohmann::json& l) { trace.push_back(l); });
  }
  // Members are destroyed in reverse order, so trace goes before engine. Without this, a line
  // reported during shutdown would be pushed into a dead vector.
  ~Web() { engine->trace().set_listener(nullptr); }
  // The listener holds this, so a Web has to stay where it was built; deleting the copies rules
  // out implicit moves too.
  Web(const Web&) = delete;
  Web& operator=(const Web&) = delete;
  // Returns false when time runs out, so a transfer that hangs fails its test and does not block
  // the run. One that is already done costs no frame.
  bool finish(const std::shared_ptr<ks::HttpTransfer>& t, double seconds = 10.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!t->done && std::chrono::steady_clock::now() < end) {
      engine->frame();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return t->done;
  }
};

TEST(Http, GetsAnAnswerOnALaterFrameAndTracesIt) {
  ks::test::HttpServer server;
  server.on("/doc.json", Reply{.body = R"({"a": 1})"});
  Web web;
  auto t = web.http->get(server.base() + "doc.json");
  // No frame has run since the request, so it still counts as in flight however quickly the server
  // replied.
  EXPECT_FALSE(t->done);
  EXPECT_EQ(web.http->in_flight(), 1u);
  ASSERT_TRUE(web.finish(t));
  EXPECT_TRUE(t->succeeded());
  EXPECT_EQ(t->status, 200);
  EXPECT_EQ(t->body, R"({"a": 1})");
  EXPECT_EQ(web.http->in_flight(), 0u);
  ASSERT_EQ(web.trace.size(), 1u);
  EXPECT_EQ(web.trace[0]["ev"], "http");
  EXPECT_EQ(web.trace[0]["status"], 200);
  // The length of the body {"a": 1}, counting its quotes and the space.
  EXPECT_EQ(web.trace[0]["bytes"], 8);
  EXPECT_TRUE(web.trace[0].contains("ms"));
}

TEST(Http, PostsABody) {
  ks::test::HttpServer server;
  server.on("/up", Reply{.status = 204});
  Web web;
  auto t = web.http->post(server.base() + "up", "[1,2]", "application/json");
  ASSERT_TRUE(web.finish(t));
  // Success is wider than status 200: a 204 with no body counts as well.
  EXPECT_TRUE(t->succeeded());
  ASSERT_EQ(server.received().size(), 1u);
  EXPECT_EQ(server.received()[0].method, "POST");
  EXPECT_EQ(server.received()[0].body, "[1,2]");
}

TEST(Http, RefusesPlainHttpToOtherMachinesAndEverythingWhenOffline) {
  std::string why;
  EXPECT_TRUE(ks::url_allowed("https://config.kickstand.example/x/", &why));
  EXPECT_TRUE(ks::url_allowed("http://127.0.0.1:8080/", &why));
  EXPECT_TRUE(ks::url_allowed("http://localhost/", &why));
  EXPECT_TRUE(ks::url_allowed("http://[::1]:99/", &why));
  EXPECT_FALSE(ks::url_allowed("http://config.kickstand.example/", &why));
  EXPECT_NE(why.find("plain http"), std::string::npos);
  // The loopback exception covers plain http only; another scheme is refused even there.
  EXPECT_FALSE(ks::url_allowed("ftp://127.0.0.1/", &why));
  EXPECT_FALSE(ks::url_allowed("not an address", &why));
  // Starts with the loopback address but names a different host, so the whole host has to be
  // compared and not its beginning.
  EXPECT_FALSE(ks::url_allowed("http://127.0.0.1.evil.example/", &why));

  ks::test::HttpServer server;
  Web web;
  auto refused = web.http->get("http://example.invalid/doc");
  // A refusal arrives as a finished transfer with an error text, so callers handle it like any
  // other failure.
  ASSERT_TRUE(web.finish(refused));
  EXPECT_FALSE(refused->succeeded());
  EXPECT_NE(refused->error.find("refused"), std::string::npos);
  web.http->set_offline(true);
  // Offline also stops requests to the local server, which are otherwise allowed; its list of
  // received requests stays empty.
  auto offline = web.http->get(server.base());
  ASSERT_TRUE(web.finish(offline));
  EXPECT_EQ(offline->error, "offline");
  EXPECT_TRUE(server.received().empty());
  EXPECT_FALSE(web.http->is_internet_on(server.base()));
}

TEST(Http, LimitsEndOversizedStalledAndLoopingTransfers) {
  ks::test::HttpServer server;
  server.on("/big", Reply{.body = std::string(2000, 'x')});
  server.on("/stall", Reply{.body = "{}", .delay = std::chrono::seconds(20)});
  server.on("/loop", Reply{.redirect = "/loop"});
  Web web;
  ks::HttpLimits limits;
  limits.max_body = 1000;
  // The server holds its reply for 20 s and finish() waits at most 10, so only this limit can end
  // the stalled transfer in time.
  limits.low_speed_seconds = 1;
  limits.max_redirects = 3;
  web.http->set_limits(limits);
  // All three are started before any is finished, so they are under way together and one ending
  // must not disturb the others.
  auto big = web.http->get(server.base() + "big");
  auto stall = web.http->get(server.base() + "stall");
  auto loop = web.http->get(server.base() + "loop");
  ASSERT_TRUE(web.finish(big));
  ASSERT_TRUE(web.finish(loop));
  ASSERT_TRUE(web.finish(stall, 10.0));
  EXPECT_EQ(big->error, "the answer is larger than 1000 bytes");
  // What had arrived before the limit was hit is dropped, so no caller sees a cut-off body.
  EXPECT_TRUE(big->body.empty());
  EXPECT_NE(stall->error.find("timed out"), std::string::npos) << stall->error;
  EXPECT_NE(loop->error.find("redirects"), std::string::npos) << loop->error;
  // The first request plus three followed redirects; the fourth redirect is the one that ends the
  // transfer.
  EXPECT_EQ(server.count("/loop"), 4);
}

TEST(Http, TheConnectivityCheckAnswersAtOnce) {
  Web web;
  EXPECT_TRUE(web.http->is_internet_on("http://127.0.0.1:1/"));
  const auto start = std::chrono::steady_clock::now();
  // A thousand calls within a second leaves under 1 ms for each, too little for a call to wait on
  // the network.
  for (int i = 0; i < 1000; ++i) (void)web.http->is_internet_on("https://config.kickstand.example/");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1))
      << "it must never block a frame";
}

}  // namespace
