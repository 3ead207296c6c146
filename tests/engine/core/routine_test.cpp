// Timed routines: every kind of wait under the time scales the game uses, stopping, and nesting.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

namespace ks {
namespace {

// Starts coroutines on a component and checks when each kind of wait lets them go on, with log
// entries as the evidence. Host adds nothing to Component; it only gives routines an owner, and
// the fixture creates one on first use so that the routines of a test share it. wait_then_log puts
// one wait between a begin and an end entry, so the gap between them depends on that wait alone.
// Tests start routines, advance time by steps or single frames, and compare the log.
class Host : public Component {
 public:
  KS_COMPONENT(Host)
};

// Marks the update and late stages in the same list a routine logs to, so their relative order can
// be read off. Set order before the first frame, since the hooks dereference it unchecked.
class Probe : public Component {
 public:
  KS_COMPONENT(Probe)
  std::vector<std::string>* order = nullptr;

 protected:
  void on_update() override { order->push_back("update"); }
  void on_late_update() override { order->push_back("late"); }
};

class RoutineTest : public test::EngineTest {
 protected:
  // The pointer is kept when the object is destroyed, so host() must not be used after that point
  // in a test.
  Host& host() {
    if (!host_) host_ = &engine().create_object("Host").add_component<Host>();
    return *host_;
  }
  Host* host_ = nullptr;
  std::vector<std::string> log_;
};

// The log is held by reference across the wait and must outlive the routine. The tag is taken by
// value, so it lives in the coroutine and is still there on resuming.
Routine wait_then_log(std::vector<std::string>& log, detail::WaitAwaiter wait, std::string tag) {
  log.push_back(tag + ".begin");
  co_await std::move(wait);
  log.push_back(tag + ".end");
}

TEST_F(RoutineTest, GameAndRealWaitsUnderTimeScales) {
  struct Case {
    float scale;
    bool game_wait_done_at_1_1s;
  };
  for (const Case& c : {Case{1.0f, true}, Case{0.00001f, false}, Case{0.0f, false}}) {
    log_.clear();
    engine().time().set_time_scale(c.scale);
    host().start_routine(wait_then_log(log_, wait_seconds(1.0f), "game"));
    host().start_routine(wait_then_log(log_, wait_real(1.0f), "real"));
    step(0.9);
    EXPECT_EQ(log_, (std::vector<std::string>{"game.begin", "real.begin"})) << "scale " << c.scale;
    // Now 1.1 s in all. At scale 1 that is 1.1 s of game time, past the 1 s wait; at 0.00001 it is
    // 0.000011 s, and at 0 nothing.
    step(0.2);
    const bool game_done = std::find(log_.begin(), log_.end(), "game.end") != log_.end();
    EXPECT_EQ(game_done, c.game_wait_done_at_1_1s) << "scale " << c.scale;
    EXPECT_NE(std::find(log_.begin(), log_.end(), "real.end"), log_.end()) << "real waits ignore the scale";
    // At the small scales the game wait is still pending; stopping it keeps this case from writing
    // into the next one's log.
    host().stop_all_routines();
  }
}

TEST_F(RoutineTest, FrameWaitsResumeAtTheirStage) {
  std::vector<std::string> order;
  auto& probe = engine().create_object("Probe").add_component<Probe>();
  probe.order = &order;
  // Gets the probe's first frame out of the way; its entries are then dropped.
  engine().frame();
  order.clear();
  host().start_routine(wait_then_log(order, next_frame(), "next"));
  host().start_routine(wait_then_log(order, end_of_frame(), "eof"));
  EXPECT_EQ(order, (std::vector<std::string>{"next.begin", "eof.begin"})) << "a start runs to the first wait";
  // One frame ends both waits at different points: next_frame between update and late update,
  // end_of_frame after late update.
  engine().frame();
  EXPECT_EQ(order,
            (std::vector<std::string>{"next.begin", "eof.begin", "update", "next.end", "late", "eof.end"}));
}

TEST_F(RoutineTest, ConditionAndChildRoutineWaits) {
  bool flag = false;
  host().start_routine(wait_then_log(log_, wait_until([&] { return flag; }), "until"));
  // The log comes in as a parameter because a lambda's captures live in the lambda object, not in
  // the coroutine it starts.
  auto parent = [](std::vector<std::string>& log) -> Routine {
    // Awaiting a routine runs it as a child. The parent goes on only once the child has finished,
    // here 0.5 s into the one-second step.
    co_await wait_then_log(log, wait_seconds(0.5f), "child");
    log.push_back("parent.after");
  };
  host().start_routine(parent(log_));
  step(1.0);
  EXPECT_EQ(log_, (std::vector<std::string>{"until.begin", "child.begin", "child.end", "parent.after"}));
  // The condition is looked at again as frames run, so a single frame after the change is enough.
  flag = true;
  engine().frame();
  EXPECT_EQ(log_.back(), "until.end");
}

TEST_F(RoutineTest, StopByNameByHandleAndByDeactivation) {
  // Three equal waits, each ended differently: this one by name, the next by handle, the last by
  // switching the object off.
  host().start_routine("TimeLeft", wait_then_log(log_, wait_seconds(0.1f), "named"));
  const RoutineHandle h = host().start_routine(wait_then_log(log_, wait_seconds(0.1f), "handle"));
  host().start_routine("Other", wait_then_log(log_, wait_seconds(0.1f), "other"));
  host().stop_routine("TimeLeft");
  host().stop_routine(h);
  EXPECT_EQ(engine().routines().status(h), RoutineStatus::Stopped);
  host().object().set_active(false);
  // Reactivation does not revive a routine. The waits were 0.1 s, so a survivor would have logged
  // its end within the 0.5 s step.
  host().object().set_active(true);
  step(0.5);
  EXPECT_EQ(log_, (std::vector<std::string>{"named.begin", "handle.begin", "other.begin"}));
  EXPECT_EQ(engine().routines().running_count(), 0u);
}

TEST_F(RoutineTest, DestroyedHostEndsItsRoutinesAndLocalsAreCleanedUp) {
  // Once moved into the routine, the coroutine holds the only owning pointer, so the weak pointer
  // expires when the suspended coroutine is torn down.
  auto alive = std::make_shared<int>(1);
  std::weak_ptr<int> watch = alive;
  auto holder = [](std::shared_ptr<int> keep) -> Routine {
    co_await wait_seconds(10.0f);
    (void)keep;
  };
  host().start_routine(holder(std::move(alive)));
  EXPECT_FALSE(watch.expired());
  engine().destroy(host().object());
  engine().frame();
  EXPECT_TRUE(watch.expired());
}

TEST_F(RoutineTest, RoutinesStartingAndStoppingRoutinesFromInside) {
  Host& h = host();
  auto starter = [](Host& on, std::vector<std::string>& log) -> Routine {
    co_await next_frame();
    // A routine started from inside another runs to its first wait before the call returns, hence
    // inner.begin ahead of outer.after-stop.
    on.start_routine("inner", wait_then_log(log, next_frame(), "inner"));
    on.stop_routine("outer");  // itself: ends at its next wait
    log.push_back("outer.after-stop");
    co_await next_frame();
    log.push_back("outer.never");
  };
  h.start_routine("outer", starter(h, log_));
  step(0.2);
  EXPECT_EQ(log_, (std::vector<std::string>{"inner.begin", "outer.after-stop", "inner.end"}));
}

TEST_F(RoutineTest, DelayedCallsByName) {
  int calls = 0;
  host().invoke("Spawn", 1.0f, [&] { ++calls; });
  // Adds 100 instead of 1, so a cancelled call that ran anyway would show up as 101.
  host().invoke("Cancelled", 1.0f, [&] { calls += 100; });
  EXPECT_TRUE(host().is_invoking("Spawn"));
  host().cancel_invoke("Cancelled");
  step(0.9);
  EXPECT_EQ(calls, 0);
  step(0.2);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(host().is_invoking("Spawn"));
}

TEST_F(RoutineTest, SameInputsGiveTheSameOrder) {
  auto run = [&] {
    std::vector<std::string> out;
    // The waits are 0.5, 0.4, 0.3, 0.2 and 0.1 s for i from 0 to 4, so the ends come in reverse
    // and 0 is last.
    for (int i = 0; i < 5; ++i)
      host().start_routine(
          wait_then_log(out, wait_seconds(0.1f * static_cast<float>(5 - i)), std::to_string(i)));
    // Longer than the longest wait, so no routine still refers to out when it goes away.
    step(1.0);
    return out;
  };
  const auto first = run();
  EXPECT_EQ(first, run());
  EXPECT_EQ(first.back(), "0.end");
}

}  // namespace
}  // namespace ks
