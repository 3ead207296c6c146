/*
 * Runs scripts against a live engine and checks the exit code, the failure message and what the
 * commands did. Code 0 means that the script got through and 3 that a command failed or time ran
 * out. The effects are read back from the store, the clock, the trace and the frames kept by the
 * recorder. Tests build their own ScriptWorld, so nothing carries over between them, but runs
 * within one world share its engine: time, frames and trace lines add up from one run to the next.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/runtime/runtime.h"
#include "tests/app/script_world.h"

namespace ks::test {
namespace {

// Searches from the newest line back and gives null when there is none. The pointer leads into the
// world's own trace, so use it before another run adds lines and moves them.
const nlohmann::json* last_event(const std::vector<nlohmann::json>& trace, std::string_view ev) {
  for (auto it = trace.rbegin(); it != trace.rend(); ++it)
    if ((*it)["ev"] == ev) return &*it;
  return nullptr;
}

struct RunCase {
  const char* script;
  int code;
  const char* failure;  // expected within the failure message; "" for a passing run
};

TEST(ScriptRun, ExitCodesOfClicksAndExpectations) {
  // expect-float allows a small difference: with 0.5 stored, 0.50009 passes and 0.5002 fails. An
  // absent key reads as 0, and the message then says that it is absent. An object that does not
  // exist fails expect-inactive too, so a mistyped path cannot pass as switched off.
  const RunCase cases[] = {
      {"click Canvas/Panel/OkButton\nexpect-int Clicks 1", 0, ""},
      {"click Canvas/Nope", 3, "script line 1: no object at Canvas/Nope"},
      {"click Canvas/Hidden", 3, "Canvas/Hidden is inactive (it is switched off)"},
      {"click Canvas/Locked", 3, "the button at Canvas/Locked is not interactable"},
      {"click Canvas/Group/Inner", 3, "in a widget group that is not interactable"},
      {"click Canvas/Title", 3, "Canvas/Title has no button"},
      {"expect-active Canvas/Panel\nexpect-inactive Canvas/Hidden\nexpect-inactive Canvas/Later", 0, ""},
      {"expect-active Canvas/Later", 3, "Canvas/Later is inactive"},
      {"expect-inactive Canvas/Panel", 3, "Canvas/Panel is active"},
      {"expect-inactive Canvas/Missing", 3, "no object at Canvas/Missing"},
      {"expect-text Canvas/Panel/OkButton/Label OK\nexpect-text Canvas/Title Hello", 0, ""},
      {"expect-text Canvas/Title Goodbye", 3, "to be \"Goodbye\", found \"Hello\""},
      {"expect-text Canvas/Panel OK", 3, "Canvas/Panel has no text"},
      {"set-int Coins 5\nset-float Vol 0.5\nset-string Name Ace Rider\n"
       "expect-int Coins 5\nexpect-float Vol 0.50009\nexpect-string Name Ace Rider",
       0, ""},
      {"set-float Vol 0.5\nexpect-float Vol 0.5002", 3, "script line 2: expected Vol = 0.5002, found 0.5"},
      {"expect-int Coins 1", 3, "found 0 (the key is absent)"},
      {"set-string Coins 1\nexpect-int Coins 1", 3, "(the key holds a string)"},
      {"expect-string Name Ace", 3, "expected Name = \"Ace\", found \"\""},
      {"wait-until active Canvas/Hidden 0.5", 3,
       "timed out after 0.5 s waiting for Canvas/Hidden to be active"},
      {"wait-until active Canvas/Ghost 0.2", 3, "(there is no such object)"},
      {"wait-until active Canvas/Later 2\nexpect-active Canvas/Later", 0, ""},
      {"wait-until scene Alpha\nwait-until scene 0", 0, ""},
      {"wait-until scene Beta 0.5", 3, "waiting for scene Beta (the active scene is Alpha, index 0)"},
      {"wait-until scene Nowhere", 3, "there is no scene Nowhere in the build"},
      {"wait-until scene 7", 3, "there is no scene 7 in the build"},
      {"dump Canvas/Nope", 3, "no object at Canvas/Nope"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // A new world for each row keeps the store empty: one row expects Coins to be absent although
    // an earlier row sets it to 5.
    ScriptWorld world;
    EXPECT_EQ(world.run(c.script), c.code);
    // Tests the first character, so "" selects the other branch, where a passing run must leave no
    // message at all.
    if (*c.failure)
      EXPECT_NE(world.failure().find(c.failure), std::string::npos) << world.failure();
    else
      EXPECT_EQ(world.failure(), "");
  }
}

TEST(ScriptRun, FailureStopsTheRunAndIsTraced) {
  ScriptWorld world;
  EXPECT_EQ(world.run("set-int Before 1\n# a comment\nexpect-active  Canvas/Hidden \nset-int After 1"), 3);
  EXPECT_EQ(world.failure(), "script line 3: Canvas/Hidden is inactive (it is switched off)");
  EXPECT_EQ(world.engine().store().get_int("Before"), 1);
  // Asks for the key's type because get_int would give 0 for an absent key and could not show
  // whether the command ran.
  EXPECT_FALSE(world.engine().store().type_of("After")) << "a command after the failure ran";
  const nlohmann::json* failed = last_event(world.trace(), "expect_failed");
  ASSERT_TRUE(failed);
  EXPECT_EQ((*failed)["line"], 3);
  EXPECT_EQ((*failed)["command"], "expect-active  Canvas/Hidden");
  EXPECT_EQ((*failed)["reason"], "Canvas/Hidden is inactive (it is switched off)");
}

TEST(ScriptRun, WaitsRunFramesForTheirTime) {
  ScriptWorld world;
  Engine& e = world.engine();
  const auto frame0 = e.time().frame_count();
  EXPECT_EQ(world.run("wait 1"), 0);
  // One second at 1/60 second a frame is 60 frames. The 5 frames of the next script bring the
  // total to 65, as waits of zero add none.
  EXPECT_EQ(e.time().frame_count() - frame0, 60u);
  EXPECT_NEAR(e.time().real_time(), 1.0, 1e-9);
  EXPECT_EQ(world.run("wait-frames 5\nwait 0\nwait-frames 0"), 0);
  EXPECT_EQ(e.time().frame_count() - frame0, 65u);
}

TEST(ScriptRun, WaitsCountRealTimeWhileTheGameIsPaused) {
  ScriptWorld world;
  Engine& e = world.engine();
  // A time scale of zero stops game time while frames and real time go on.
  e.time().set_time_scale(0.0f);
  EXPECT_EQ(world.run("wait 1"), 0);
  EXPECT_NEAR(e.time().real_time(), 1.0, 1e-9);
  EXPECT_EQ(e.time().game_time(), 0.0);
  // Later switches on after half a second of game time, which never comes: the wait times out on time.
  EXPECT_EQ(world.run("wait-until active Canvas/Later 1.5"), 3);
  // The first wait ended at 1.0 and this one lasts 1.5, which makes 2.5, give or take a frame.
  EXPECT_NEAR(e.time().real_time(), 2.5, 1.0 / 60.0);
}

TEST(ScriptRun, WaitUntilSceneFollowsALoad) {
  ScriptWorld world;
  world.engine().scenes().load(1);  // takes effect at the end of the next frame
  // The second command is meant to fail: its message proves that Canvas is gone, not merely
  // switched off.
  EXPECT_EQ(world.run("wait-until scene Beta 1\nexpect-inactive Canvas"), 3);
  EXPECT_EQ(world.engine().scenes().active_build_index(), 1);
  EXPECT_EQ(world.failure(), "script line 2: no object at Canvas");  // Alpha's objects went with it
}

TEST(ScriptRun, TimeBudgetEndsAScriptAsATimeout) {
  ScriptWorld world;
  RunOptions options;
  options.max_seconds = 1.0;
  // The first wait uses 0.5 of the 1 second allowed, so the limit falls half a second into the
  // second wait. That line takes the blame, and the store command after it must not run.
  EXPECT_EQ(world.run("wait 0.5\nwait 5\nset-int Done 1", options), 3);
  EXPECT_NE(world.failure().find("script line 2: the run reached its time limit of 1 s"), std::string::npos)
      << world.failure();
  EXPECT_NEAR(world.engine().time().real_time(), 1.0, 1e-6);
  EXPECT_FALSE(world.engine().store().type_of("Done"));
}

TEST(ScriptRun, QuitFinishesTheGameAndLaterWaitsEndAtOnce) {
  ScriptWorld world;
  // quit does not end the script. The commands after it still run, with the waits returning early,
  // and the panel can still be found and checked.
  EXPECT_EQ(world.run("quit\nwait 10\nwait-frames 100\nexpect-active Canvas/Panel"), 0);
  EXPECT_TRUE(world.engine().finished());
  EXPECT_LT(world.engine().time().real_time(), 0.1);
  EXPECT_TRUE(last_event(world.trace(), "quit"));
  // Waiting for something that can no longer happen is a failure, not a hang.
  EXPECT_EQ(world.run("wait-until active Canvas/Later"), 3);
  EXPECT_NE(world.failure().find("the game quit while waiting"), std::string::npos);
}

TEST(ScriptRun, KeyTapIsDownForExactlyOneFrame) {
  ScriptWorld world;
  ASSERT_EQ(world.run("wait-frames 1\nkey space tap\nwait-frames 3"), 0);
  const auto& f = world.recorder().frames;
  // One frame before the tap and three after make four, so the tap takes no frame of its own. It
  // shows in the first frame of the wait that follows, pressed and released at once.
  ASSERT_EQ(f.size(), 4u);
  EXPECT_FALSE(f[0].down);
  EXPECT_TRUE(f[1].down);
  EXPECT_TRUE(f[1].held);
  EXPECT_TRUE(f[1].up);
  EXPECT_FALSE(f[2].down);
  EXPECT_FALSE(f[2].held);
  EXPECT_FALSE(f[3].down);
}

TEST(ScriptRun, KeyHeldDownStaysDownUntilReleased) {
  ScriptWorld world;
  ASSERT_EQ(world.run("key SPACE down\nwait-frames 3\nkey space up\nwait-frames 1"), 0);
  const auto& h = world.recorder().frames;
  // The key commands add no frames either: 3 + 1 = 4. The press shows in frame 0, the hold lasts
  // through frame 2 and the release shows in frame 3.
  ASSERT_EQ(h.size(), 4u);
  EXPECT_TRUE(h[0].down && h[0].held && !h[0].up);
  EXPECT_TRUE(!h[1].down && h[1].held && !h[2].down && h[2].held);
  EXPECT_TRUE(!h[3].held && h[3].up);
}

TEST(ScriptRun, TouchPressesAndReleasesOnTwoFrames) {
  ScriptWorld world;
  // OkButton is a 100x100 rect in the middle of the 1280x720 screen.
  ASSERT_EQ(world.run("touch 640 360\nexpect-int Clicks 1\ntouch 5 5\nexpect-int Clicks 1"), 0)
      << world.failure();
  const auto& f = world.recorder().frames;
  // Each touch runs two frames by itself, one to press and one to release, so a check right after
  // it already sees the click. The second touch, at 5, 5, lands outside the button and leaves the
  // count at 1.
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0].touches, std::vector<TouchPhase>{TouchPhase::Began});
  EXPECT_EQ(f[1].touches, std::vector<TouchPhase>{TouchPhase::Ended});
  EXPECT_EQ(f[2].touches, std::vector<TouchPhase>{TouchPhase::Began});
}

TEST(ScriptRun, AxisHoldsItsValue) {
  ScriptWorld world;
  ASSERT_EQ(world.run("axis Horizontal -0.75\nwait-frames 2"), 0);
  // The value outlives the script that set it and stays until another axis command changes it.
  EXPECT_FLOAT_EQ(world.engine().input().axis_raw("Horizontal"), -0.75f);
  ASSERT_EQ(world.run("axis Horizontal 0\nwait-frames 1"), 0);
  EXPECT_FLOAT_EQ(world.engine().input().axis_raw("Horizontal"), 0.0f);
}

TEST(ScriptRun, DumpGoesToTheTrace) {
  ScriptWorld world;
  ASSERT_EQ(world.run("dump Canvas/Panel\ndump"), 0);
  std::vector<const nlohmann::json*> dumps;
  // These pointers lead into the world's trace and hold only as long as no further run adds to it.
  for (const auto& line : world.trace())
    if (line["ev"] == "dump") dumps.push_back(&line);
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ((*dumps[0])["path"], "Canvas/Panel");
  const nlohmann::json& panel = (*dumps[0])["tree"];
  EXPECT_EQ(panel["name"], "Panel");
  EXPECT_EQ(panel["children"][0]["name"], "OkButton");
  // A dump without a path covers the whole engine: its path is null and its tree starts at the
  // list of scenes.
  EXPECT_TRUE((*dumps[1])["path"].is_null());
  EXPECT_EQ((*dumps[1])["tree"]["scenes"][0]["name"], "Alpha");
}

TEST(ScriptRun, ScreenshotGoesThroughTheHook) {
  ScriptWorld world;
  // Without a renderer the command says so and the script goes on.
  EXPECT_EQ(world.run("screenshot menu.png\nset-int After 1"), 0);
  EXPECT_EQ(world.engine().store().get_int("After"), 1);

  std::vector<std::string> taken;
  RunOptions options;
  // The hook returns whether the picture was taken and puts the reason in `error`, which becomes
  // the end of the failure message.
  options.screenshot = [&](Engine&, const std::filesystem::path& file, std::string* error) {
    taken.push_back(file.string());
    if (file == "full/disk.png") *error = "no space left";
    return file != "full/disk.png";
  };
  EXPECT_EQ(world.run("screenshot a.png\nscreenshot full/disk.png\nscreenshot b.png", options), 3);
  EXPECT_EQ(taken, (std::vector<std::string>{"a.png", "full/disk.png"}));
  EXPECT_EQ(world.failure(), "script line 2: screenshot full/disk.png: no space left");
}

}  // namespace
}  // namespace ks::test
