#pragma once
// Timed routines: C++20 coroutines owned by a component and resumed by the frame loop.
//
//   ks::Routine UIManager::ShowPanel(ks::Ref<ks::SceneObject> panel) {
//     panel->set_active(true);
//     co_await ks::wait_real(0.5f);   // real seconds: runs on while the game is paused
//     ...
//   }
//   start_routine(ShowPanel(panel));          // from a component
//   start_routine("TimeLeft", TimeLeft());    // named, so stop_routine("TimeLeft") can end it
//
// Starting a routine runs it at once up to its first wait. A routine stops (its frame is destroyed, locals
// cleaned up, nothing after the wait runs) when stopped by name or handle, when its host component is
// destroyed, or when the host's scene object leaves the active hierarchy. Resumption order is the order
// routines were started, so the same inputs and frame times give the same results.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/handle.h"

namespace ks {

class Component;
class RoutineScheduler;
class Routine;
class Time;
class Log;

enum class WaitKind : std::uint8_t { None, NextFrame, GameSeconds, RealSeconds, EndOfFrame, Until, Routine };

struct Wait {
  WaitKind kind = WaitKind::None;
  double until = 0.0;               // clock reading at which a timed wait ends
  std::uint64_t frame = 0;          // frame in which the wait began
  std::function<bool()> condition;  // for Until
  std::uint64_t routine = 0;        // for Routine: the id of the awaited routine
  std::uint64_t stage = 0;          // scheduler pass during which the wait began
};

enum class RoutineStatus : std::uint8_t { Running, Finished, Stopped };

/// Names a started routine; stays valid (and reads Finished/Stopped) after the routine ends.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::uint64_t id) : id_(id) {}
  [[nodiscard]] std::uint64_t id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }

 private:
  std::uint64_t id_ = 0;
};

/// The return type of a routine. Owns the coroutine until it is started; an unstarted Routine that is
/// dropped is destroyed without running.
class [[nodiscard]] Routine {
 public:
  struct promise_type {
    Wait wait;
    RoutineScheduler* scheduler = nullptr;
    Ref<Component> host;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  [[nodiscard]] Handle release() { return std::exchange(handle_, {}); }
  explicit operator bool() const { return static_cast<bool>(handle_); }

  /// `co_await SomeRoutine();` inside a routine starts it on the same host and waits for it to end.
  struct Awaiter;
  Awaiter operator co_await() &&;

 private:
  Handle handle_;
};

namespace detail {
// An awaitable that records a wait in the awaiting routine's promise; the scheduler does the rest.
struct WaitAwaiter {
  Wait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept;
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Resume on the next frame, after the frame hooks.
[[nodiscard]] detail::WaitAwaiter next_frame();
/// Resume once `seconds` of game time (scaled by the time scale) have passed. At time scale 0 it never does.
[[nodiscard]] detail::WaitAwaiter wait_seconds(float seconds);
/// Resume once `seconds` of real time have passed, whatever the time scale.
[[nodiscard]] detail::WaitAwaiter wait_real(float seconds);
/// Resume at the end of this frame, after rendering.
[[nodiscard]] detail::WaitAwaiter end_of_frame();
/// Resume on the first frame (from the next one on) on which `condition` holds.
[[nodiscard]] detail::WaitAwaiter wait_until(std::function<bool()> condition);
/// Resume once the routine behind `handle` has finished or been stopped.
[[nodiscard]] detail::WaitAwaiter wait_for(RoutineHandle handle);

struct Routine::Awaiter {
  Routine child;
  std::uint64_t child_id = 0;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

/// Runs every routine of one engine. Components reach it through their own start_routine/stop_routine.
class RoutineScheduler {
 public:
  RoutineScheduler(const Time& time, Log& log) : time_(time), log_(log) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  /// Starts `routine` on `host` (required) and runs it up to its first wait. An empty name is anonymous.
  RoutineHandle start(Component& host, std::string name, Routine routine);
  /// Calls `fn` after `delay` seconds of game time unless cancelled or the host is destroyed.
  void invoke(Component& host, std::string name, float delay, std::function<void()> fn);

  void stop(RoutineHandle handle);
  /// Stops every routine and delayed call of `host` with this name.
  void stop(const Component& host, std::string_view name);
  void stop_all(const Component& host);
  /// Stops what stops with the host leaving the active hierarchy (routines, not delayed calls).
  void stop_for_deactivation(const Component& host);

  [[nodiscard]] RoutineStatus status(RoutineHandle handle) const;
  [[nodiscard]] bool is_running(const Component& host, std::string_view name) const;
  [[nodiscard]] std::size_t running_count() const;

  // --- frame stages, called by the engine ---
  /// Resumes routines whose frame, time, condition or routine waits are over.
  void resume_after_update();
  /// Resumes routines that wait for the end of this frame.
  void resume_end_of_frame();
  /// Drops finished entries; the only place the list shrinks.
  void compact();
  void report_exception(std::string_view what);

 private:
  friend struct detail::WaitAwaiter;
  friend struct Routine::Awaiter;
  struct Entry {
    std::uint64_t id = 0;
    Routine::Handle handle;  // empty for delayed calls
    Ref<Component> host;
    std::string name;
    RoutineStatus status = RoutineStatus::Running;
    bool executing = false;
    std::function<void()> call;  // delayed call
    double call_at = 0.0;
    std::uint64_t call_frame = 0;
  };
  [[nodiscard]] bool ready(const Entry& e) const;
  void step(std::size_t index);
  void finish(Entry& e, RoutineStatus status);
  RoutineHandle adopt(Component& host, std::string name, Routine::Handle h, bool run_now);
  Entry* find(std::uint64_t id);
  const Entry* find(std::uint64_t id) const;

  const Time& time_;
  Log& log_;
  std::vector<Entry> entries_;
  std::uint64_t next_id_ = 1;
  std::uint64_t stage_ = 1;
  bool compact_needed_ = false;
};

}  // namespace ks
