// The two analytics starters in the real start scene, their services, the outbox on disk and its upload
// against a real HTTP server on 127.0.0.1.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>

#include "scenes/gameplay_scene.h"
#include "sdk/analytics_outbox.h"
#include "sdk/analytics_services.h"
#include "src/analytics/firebase_analytics_starter.h"
#include "src/analytics/game_analytics_starter.h"
#include "src/analytics/level_analytics.h"
#include "src/gameplay/game_manager2.h"
#include "src/gameplay/save_keys.h"
#include "tests/support/child_process.h"
#include "tests/support/harness.h"
#include "tests/support/http_server.h"

namespace {

using ks::sdk::ProgressionStatus;

// Gathers the events now on disk, parsing one JSON object per line. A torn line makes the parser
// throw and so fails the test. Order holds within a file but not between files, since directory
// iteration has no defined order.
std::vector<nlohmann::json> outbox_lines(const std::filesystem::path& dir) {
  std::vector<nlohmann::json> out;
  for (const auto& e : std::filesystem::directory_iterator(dir / "analytics")) {
    // Other files in the outbox directory are not event logs and would not parse line by line.
    if (e.path().extension() != ".jsonl") continue;
    std::ifstream in(e.path());
    std::string line;
    while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
  }
  return out;
}

// Boots the game with a recorder on its trace. The listener goes in before the boot so that
// start-up events are caught too, and the optional hook runs before it as well, so it can change a
// service before the starters use it. Three frames then let the start-up work finish.
struct Started {
  ks::test::Harness h;
  std::vector<nlohmann::json> trace;
  explicit Started(std::function<void(ks::Engine&)> before = {}) {
    h.engine().trace().set_listener([this](const nlohmann::json& l) { trace.push_back(l); });
    if (before) before(h.engine());
    h.boot();
    h.frames(3);
  }
  // The trace vector is destroyed before the harness, because it is declared after it. Without
  // this, a trace line written while the engine shuts down would be pushed into a dead vector.
  ~Started() { h.engine().trace().set_listener(nullptr); }
  // The listener holds this object's address, so a copy would leave the engine writing into the
  // original.
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  Firebase_AnalyticsStarter& first() { return *Firebase_AnalyticsStarter::Instance(); }
  Game_AnalyticsStarter& second() { return *Game_AnalyticsStarter::Instance(); }
  // Searches from the end, because a call can also write log or other trace lines after its
  // analytics event. Gives JSON null when nothing has been sent.
  nlohmann::json last_event() {
    for (auto it = trace.rbegin(); it != trace.rend(); ++it)
      if ((*it)["ev"] == "analytics") return *it;
    return nullptr;
  }
};

// The dependency check has to resolve and the configuration to follow within the boot and three
// frames that Started runs. The timeout is 30 minutes, written as 1800 seconds.
TEST(Analytics, TheFirstServiceStartsWithItsDependenciesAndConfiguresItself) {
  Started s;
  EXPECT_EQ(s.first().dependencyStatus, ks::sdk::DependencyStatus::Available);
  EXPECT_TRUE(s.first().initialized());
  EXPECT_TRUE(s.h.engine().log().has_line("Enabling data collection."));
  auto& service = ks::sdk::FirstAnalytics::of(s.h.engine());
  EXPECT_TRUE(service.collection_enabled());
  EXPECT_EQ(service.user_id(), ks::App::device_unique_identifier());
  EXPECT_EQ(service.session_timeout(), std::chrono::seconds(30 * 60));
  EXPECT_TRUE(ks::sdk::ProgressionAnalytics::of(s.h.engine()).initialized());
}

// Follows each call through three places in order: the log line at once, the trace event at once,
// and the outbox line after the next frame. The cases share one running game, so each builds on
// the line count left by the one before.
TEST(Analytics, EveryOperationLogsItsLineAndSendsItsEvent) {
  // A null line marks an operation whose log output is not checked.
  struct Case {
    const char* line;
    std::function<void(Started&)> call;
    const char* service;
    const char* event;
    nlohmann::json params;
  };
  // The percent is the single-precision 0.4 widened to double, so a plain 0.4 would not compare
  // equal. For the level events the status picks the event name: Start gives level_start, Fail
  // gives level_end, and Complete and Undefined both give level_up.
  const Case cases[] = {
      {"Logging a login event.", [](Started& s) { s.first().AnalyticsLogin(); }, "first", "login",
       nlohmann::json::object()},
      {"Logging a progress event.",
       [](Started& s) { s.first().AnalyticsProgress(); },
       "first",
       "progress",
       {{"percent", 0.4000000059604645}}},
      {"Logging a post-score event.",
       [](Started& s) { s.first().AnalyticsScore(); },
       "first",
       "post_score",
       {{"score", 42}}},
      {"Logging a group join event.",
       [](Started& s) { s.first().AnalyticsGroupJoin(); },
       "first",
       "join_group",
       {{"group_id", "spoon_welders"}}},
      {"Logging a level up event.",
       [](Started& s) { s.first().Analytics_Level_Event(ProgressionStatus::Start, 3, "Career"); },
       "first",
       "level_start",
       {{"level", 3}, {"level_name", "Career"}}},
      {"Logging a level up event.",
       [](Started& s) { s.first().Analytics_Level_Event(ProgressionStatus::Fail, 4, "Career"); },
       "first",
       "level_end",
       {{"level", 4}, {"level_name", "Career"}}},
      {"Logging a level up event.",
       [](Started& s) { s.first().Analytics_Level_Event(ProgressionStatus::Complete, 5, "Free"); },
       "first",
       "level_up",
       {{"level", 5}, {"level_name", "Free"}}},
      {"Logging a level up event.",
       [](Started& s) { s.first().Analytics_Level_Event(ProgressionStatus::Undefined, 6, "Free"); },
       "first",
       "level_up",
       {{"level", 6}, {"level_name", "Free"}}},
      {nullptr,
       [](Started& s) {
         // This service sends the status as a parameter under its own name, where the first one
         // turns it into the event's name.
         s.second().Send_Level_Progression_Event(ProgressionStatus::Complete, "Career", "Level7");
       },
       "progression",
       "progression",
       {{"status", "Complete"}, {"progression01", "Career"}, {"progression02", "Level7"}}},
  };
  Started s;
  // The boot may already have written events, so counting starts from what is there.
  std::size_t written = outbox_lines(s.h.data_dir()).size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    // Emptied before each call, so that the front line below belongs to this call and not to an
    // earlier case.
    s.h.engine().log().clear_captured();
    c.call(s);
    if (c.line) {
      ASSERT_FALSE(s.h.engine().log().captured().empty());
      EXPECT_EQ(s.h.engine().log().captured().front().text, c.line) << "the log line comes first";
    }
    // Read before any frame has run: the trace reports the event as it is sent, ahead of the write
    // to disk.
    const nlohmann::json ev = s.last_event();
    EXPECT_EQ(ev["service"], c.service);
    EXPECT_EQ(ev["event"], c.event);
    EXPECT_EQ(ev["params"], c.params);
    // On disk once the frame is over.
    s.h.frames(1);
    const auto lines = outbox_lines(s.h.data_dir());
    // Raising the count by exactly one catches a call that writes nothing as well as one that
    // writes twice.
    ASSERT_EQ(lines.size(), ++written);
    EXPECT_EQ(lines.back()["event"], c.event);
    EXPECT_EQ(lines.back()["params"], c.params);
  }
  // The last case came from the progression service. The fallback value comes back only when the
  // line has no user key at all.
  EXPECT_EQ(outbox_lines(s.h.data_dir()).back().value("user", "x"), "x")
      << "the second service has no user id";

  // The id arrives asynchronously: the result is still open in the frame that asked for it and is
  // filled in one frame later.
  auto id = s.first().DisplayAnalyticsInstanceId();
  EXPECT_FALSE(id->done);
  s.h.frames(1);
  ASSERT_TRUE(id->done);
  EXPECT_EQ(id->value.size(), 32u);
  EXPECT_TRUE(s.h.engine().log().has_line("App instance ID: " + id->value));

  // The reset clears the whole outbox, including the line that the progression service wrote.
  s.first().ResetAnalyticsData();
  EXPECT_TRUE(s.h.engine().log().has_line("Reset analytics data."));
  s.h.frames(1);
  EXPECT_TRUE(outbox_lines(s.h.data_dir()).empty());
}

// The status is forced through the hook, before the boot, because the starter makes its check
// while starting. The missing user id, timeout and log line together show that the configuration
// was skipped entirely, not just cut short.
TEST(Analytics, AFailedDependencyCheckIsLoggedAndLeavesTheServiceUnconfigured) {
  Started s([](ks::Engine& e) {
    ks::sdk::FirstAnalytics::of(e).force_dependency_status(ks::sdk::DependencyStatus::UnavailableMissing);
  });
  EXPECT_EQ(s.first().dependencyStatus, ks::sdk::DependencyStatus::UnavailableMissing);
  EXPECT_FALSE(s.first().initialized());
  const auto& lines = s.h.engine().log().captured();
  const auto it = std::find_if(lines.begin(), lines.end(), [](const ks::LogLine& l) {
    return l.text == "Could not resolve all Firebase dependencies: UnavailableMissing";
  });
  ASSERT_NE(it, lines.end());
  EXPECT_EQ(it->level, ks::LogLevel::Error);
  auto& service = ks::sdk::FirstAnalytics::of(s.h.engine());
  EXPECT_TRUE(service.user_id().empty());
  EXPECT_FALSE(service.session_timeout().has_value());
  EXPECT_FALSE(s.h.engine().log().has_line("Enabling data collection."));
}

TEST(Analytics, ASecondStarterDestroysItsOwnObjectWithEverythingOnIt) {
  Started s;
  Game_AnalyticsStarter* first = Game_AnalyticsStarter::Instance();
  Firebase_AnalyticsStarter* first_f = Firebase_AnalyticsStarter::Instance();
  // Waiting for scene 1 means the first pair must have survived the scene change, which is the
  // state a duplicate would meet in play.
  ASSERT_TRUE(s.h.step_until([&] { return s.h.active_scene() == 1; }, 10.0));
  ks::SceneObject& again = s.h.engine().create_object("GameAnalyticsAgain");
  again.add_component<Firebase_AnalyticsStarter>();
  again.add_component<Game_AnalyticsStarter>();
  // The duplicate's object goes away by the end of this frame, while both Instance pointers still
  // name the first pair.
  s.h.frames(1);
  EXPECT_EQ(s.h.engine().find_object("GameAnalyticsAgain"), nullptr);
  EXPECT_EQ(Game_AnalyticsStarter::Instance(), first);
  EXPECT_EQ(Firebase_AnalyticsStarter::Instance(), first_f);
}

// The child runs the game on a directory the parent owns, so the parent can read the outbox after
// the child is gone. Finding exactly one line also shows that booting alone writes no event.
TEST(Analytics, EventsOnDiskSurviveAKilledProcess) {
  ks::test::TempDir dir;
  ks::test::ChildProcess child([&](const ks::test::ChildProcess::Say&) {
    ks::test::Harness h(dir.path());
    h.boot();
    h.frames(2);
    Firebase_AnalyticsStarter::Instance()->AnalyticsScore();
    // This frame is what puts the event on disk. Killed before it, the child could leave nothing
    // behind.
    h.frames(1);
    // SIGKILL cannot be caught, so no destructor or exit handler gets to write the event late.
    raise(SIGKILL);
  });
  ASSERT_TRUE(child.started());
  const int status = child.wait();
  // Makes sure the child died from a signal. A normal exit would have let shutdown code save the
  // event and prove nothing.
  ASSERT_TRUE(WIFSIGNALED(status));
  const auto lines = outbox_lines(dir.path());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["event"], "post_score");
}

// The server answers 500, then 503, then 204. With waits of 2 s and 4 s the attempts fall at about
// 0, 2 and 6 seconds after the first, and the events leave the disk only after the third.
TEST(Analytics, UploadsRetryWithBackOffAndRemoveEventsOnlyAfterSuccess) {
  ks::test::HttpServer server;
  server.on("/collect", std::vector<ks::test::Reply>{{.status = 500}, {.status = 503}, {.status = 204}});
  GameOptions options;
  options.config_url = server.base();
  options.analytics_url = server.base() + "collect";
  ks::test::Harness h(options);
  h.boot();
  h.frames(2);
  // Both events are sent with no frame between them, so they travel in a single batch, one from
  // each service.
  Firebase_AnalyticsStarter::Instance()->AnalyticsLogin();
  Game_AnalyticsStarter::Instance()->Send_Level_Progression_Event(ProgressionStatus::Start, "Career",
                                                                  "Level1");
  std::vector<double> attempts;
  // The deadline is on the wall clock, so an upload that never comes ends in a failed assertion
  // below and not in an endless loop.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end &&
         (attempts.size() < 3 || !outbox_lines(h.data_dir()).empty())) {
    h.frames(1);
    // A rise in the server's count marks a new attempt, which is stamped with the engine's clock,
    // the one the back-off is measured on here.
    if (static_cast<std::size_t>(server.count("/collect")) > attempts.size()) {
      attempts.push_back(h.engine().time().real_time());
      // After the first two attempts both events must still be on disk. After the third they may
      // vanish at any moment, so the count is not checked then.
      if (attempts.size() < 3) {
        EXPECT_EQ(outbox_lines(h.data_dir()).size(), 2u) << "kept while the host fails";
      }
    }
    // The server works in real time, so each frame leaves it a moment to take the request and
    // answer.
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  ASSERT_EQ(attempts.size(), 3u);
  EXPECT_NEAR(attempts[1] - attempts[0], 2.0, 0.2);
  EXPECT_NEAR(attempts[2] - attempts[1], 4.0, 0.2);
  EXPECT_TRUE(outbox_lines(h.data_dir()).empty());
  std::vector<ks::test::Received> posts;
  // The config URL points at the same server, so requests for other paths can be among those
  // received.
  for (const auto& r : server.received()) {
    if (r.path == "/collect") posts.push_back(r);
  }
  ASSERT_EQ(posts.size(), 3u);
  EXPECT_EQ(posts[0].body, posts[2].body) << "the same batch, sent again";
  EXPECT_NE(posts[2].body.find("\"event\":\"login\""), std::string::npos);
  EXPECT_NE(posts[2].body.find("\"progression01\":\"Career\""), std::string::npos);
}

// The level's analytics record stands in the gameplay scene, one for each load of it, and stays undefined
// through a run: its handlers send nothing, so a level that starts adds no analytics event.
TEST(Analytics, TheGameplaySceneHoldsOneLevelRecordThatStaysUndefinedAndSendsNothing) {
  Started s;
  ks::set(s.h.store(), keys::Tutorial, 1);
  ks::set(s.h.store(), keys::Level, 1);
  // The second load shows that the record goes away with its scene: a leftover from the first load
  // would make the count 2.
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE("load " + std::to_string(load + 1));
    s.h.load(scenes::kGamePlay);
    s.h.frames(1);
    const auto records = s.h.engine().find_all<Level_Analytics>();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->object().name(), "Level_Analytics");
    // Counted after the load, so events sent while the scene came up do not disturb the
    // comparison.
    const std::size_t events_before = std::count_if(
        s.trace.begin(), s.trace.end(), [](const nlohmann::json& l) { return l["ev"] == "analytics"; });
    s.h.step(5.0);  // the count-down, then the run
    ASSERT_NE(GameManager2::Instance(), nullptr);
    // Without a running level, an unchanged event count would say nothing about the record's
    // handlers.
    ASSERT_TRUE(GameManager2::levelRunning) << "the run is under way";
    nlohmann::json state;
    records[0]->describe(state);
    EXPECT_EQ(state["levelState"], 0) << "undefined";
    EXPECT_EQ(std::count_if(s.trace.begin(), s.trace.end(),
                            [](const nlohmann::json& l) { return l["ev"] == "analytics"; }),
              static_cast<std::ptrdiff_t>(events_before));
  }
}

}  // namespace
