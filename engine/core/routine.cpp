/*
 * Runs coroutines and delayed calls on behalf of host components. Starting one appends an entry; a
 * co_await stores a Wait in the coroutine's promise, and the two resume passes step the entries
 * whose wait is met. Ending one changes its status and frees its frame, but the entry stays in the
 * list until compact, so indexes hold during a pass. Both passes advance stage_, which tells a
 * wait begun in the running pass from an older one.
 */
#include "engine/core/routine.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace ks {

void Routine::promise_type::unhandled_exception() {
  std::string what = "unknown exception";
  try {
    // Rethrows the exception in flight just to read its text; one not derived from std::exception
    // keeps the default wording.
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  if (scheduler) scheduler->report_exception(what);
}

namespace detail {
void WaitAwaiter::await_suspend(Routine::Handle h) noexcept {
  RoutineScheduler* s = h.promise().scheduler;
  wait.frame = s->time_.frame_count();
  wait.stage = s->stage_;
  // Until here `until` holds a duration; it becomes a deadline when the wait begins, not when the
  // awaiter is made. Waiting 2 seconds at game time 10 gives 12.
  if (wait.kind == WaitKind::GameSeconds) wait.until += s->time_.game_time();
  if (wait.kind == WaitKind::RealSeconds) wait.until += s->time_.real_time();
  h.promise().wait = std::move(wait);
}
}  // namespace detail

namespace {
detail::WaitAwaiter make_wait(WaitKind kind, double until = 0.0) {
  Wait w;
  w.kind = kind;
  w.until = until;
  return {std::move(w)};
}
}  // namespace

detail::WaitAwaiter next_frame() { return make_wait(WaitKind::NextFrame); }
detail::WaitAwaiter wait_seconds(float seconds) { return make_wait(WaitKind::GameSeconds, seconds); }
detail::WaitAwaiter wait_real(float seconds) { return make_wait(WaitKind::RealSeconds, seconds); }
detail::WaitAwaiter end_of_frame() { return make_wait(WaitKind::EndOfFrame); }
detail::WaitAwaiter wait_until(std::function<bool()> condition) {
  auto a = make_wait(WaitKind::Until);
  a.wait.condition = std::move(condition);
  return a;
}
detail::WaitAwaiter wait_for(RoutineHandle handle) {
  auto a = make_wait(WaitKind::Routine);
  a.wait.routine = handle.id();
  return a;
}

Routine::Awaiter Routine::operator co_await() && { return Awaiter{std::move(*this)}; }

// Returning false resumes the awaiting routine at once, without suspending it.
bool Routine::Awaiter::await_suspend(Routine::Handle h) {
  RoutineScheduler* s = h.promise().scheduler;
  Component* host = h.promise().host.get();
  if (!s || !host || !child) return false;
  // The child becomes an entry of its own on the same host, so stopping all of the host's routines
  // ends both. Its first step runs inside this call.
  const RoutineHandle started = s->adopt(*host, {}, child.release(), true);
  if (s->status(started) != RoutineStatus::Running) return false;  // ended without waiting: carry on now
  Wait w;
  w.kind = WaitKind::Routine;
  w.routine = started.id();
  w.frame = s->time_.frame_count();
  w.stage = s->stage_;
  h.promise().wait = std::move(w);
  return true;
}

RoutineScheduler::~RoutineScheduler() {
  for (auto& e : entries_)
    if (e.handle) e.handle.destroy();
}

RoutineHandle RoutineScheduler::start(Component& host, std::string name, Routine routine) {
  if (!routine) return {};
  return adopt(host, std::move(name), routine.release(), true);
}

RoutineHandle RoutineScheduler::adopt(Component& host, std::string name, Routine::Handle h, bool run_now) {
  h.promise().scheduler = this;
  h.promise().host = Ref<Component>(&host);
  const std::uint64_t id = next_id_++;
  Entry e;
  e.id = id;
  e.handle = h;
  e.host = Ref<Component>(&host);
  e.name = std::move(name);
  entries_.push_back(std::move(e));
  // Counted before the first step, because that step may already finish the routine and lower the
  // count again.
  host.routine_count_++;
  if (run_now) step(entries_.size() - 1);
  return RoutineHandle(id);
}

// A delayed call is an entry without a coroutine handle, which is how the other methods tell the
// two apart. Recording the frame keeps a zero delay from firing at once: invoked in frame 7, it
// runs in frame 8 at the earliest.
void RoutineScheduler::invoke(Component& host, std::string name, float delay, std::function<void()> fn) {
  Entry e;
  e.id = next_id_++;
  e.host = Ref<Component>(&host);
  e.name = std::move(name);
  e.call = std::move(fn);
  e.call_at = time_.game_time() + static_cast<double>(delay);
  e.call_frame = time_.frame_count();
  entries_.push_back(std::move(e));
  host.routine_count_++;
}

void RoutineScheduler::step(std::size_t index) {
  if (entries_[index].call) {
    // Move the call out first: it may start routines and grow the list under us.
    auto fn = std::move(entries_[index].call);
    entries_[index].call = nullptr;
    // Ended before it is called, so a stop or is_running made from inside the function no longer
    // finds this entry.
    finish(entries_[index], RoutineStatus::Finished);
    fn();
    return;
  }
  Routine::Handle h = entries_[index].handle;
  // While this is set, finish only records the new status: a coroutine that stops itself must not
  // have its frame destroyed under it.
  entries_[index].executing = true;
  h.promise().wait = {};
  h.resume();
  Entry& e = entries_[index];  // the list may have grown while it ran
  e.executing = false;
  if (e.status != RoutineStatus::Running) {
    // The first finish already lowered the host's count, so this one just destroys the frame.
    finish(e, e.status);  // stopped while it ran: now it is suspended and can be destroyed
  } else if (h.done()) {
    finish(e, RoutineStatus::Finished);
  }
}

void RoutineScheduler::finish(Entry& e, RoutineStatus status) {
  if (e.status == RoutineStatus::Running) {
    if (Component* host = e.host.get()) host->routine_count_--;
  }
  e.status = status;
  compact_needed_ = true;
  if (!e.executing && e.handle) {
    // Destroying the frame runs destructors of the routine's locals, which may call back into the
    // scheduler. The entry gives up its handle first and is not touched afterwards.
    auto h = std::exchange(e.handle, {});
    h.destroy();
  }
}

// Timed waits also need a later frame than the one they began in, so a wait of 0 seconds still
// gives up one frame. An Until wait with no condition counts as met.
bool RoutineScheduler::ready(const Entry& e) const {
  const std::uint64_t frame = time_.frame_count();
  if (!e.handle) return frame > e.call_frame && time_.game_time() >= e.call_at;
  const Wait& w = e.handle.promise().wait;
  switch (w.kind) {
    case WaitKind::None:
    case WaitKind::NextFrame:
      return frame > w.frame;
    case WaitKind::GameSeconds:
      return frame > w.frame && time_.game_time() >= w.until;
    case WaitKind::RealSeconds:
      return frame > w.frame && time_.real_time() >= w.until;
    case WaitKind::EndOfFrame:
      // Left to resume_end_of_frame, which checks this kind itself.
      return false;
    case WaitKind::Until:
      return frame > w.frame && (!w.condition || w.condition());
    case WaitKind::Routine:
      // No frame check here. An awaited child sits behind its parent in the list, so when it ends
      // during a pass the parent has already been looked at and resumes in a later one.
      return status(RoutineHandle(w.routine)) != RoutineStatus::Running;
  }
  return false;
}

void RoutineScheduler::resume_after_update() {
  ++stage_;
  const std::size_t n = entries_.size();  // routines started during this pass already ran their first step
  for (std::size_t i = 0; i < n; ++i) {
    Entry& e = entries_[i];
    if (e.status != RoutineStatus::Running || e.executing) continue;
    // The host was destroyed: its routine or delayed call is dropped rather than run.
    if (!e.host) {
      finish(e, RoutineStatus::Stopped);
      continue;
    }
    // A step may grow the list and move the entries, so `e` must not be used after it.
    if (ready(e)) step(i);
  }
}

void RoutineScheduler::resume_end_of_frame() {
  // Say this pass is 5. A wait begun in the update pass has stage 4 and resumes now; one begun
  // during this pass has stage 5 and is left for a later one.
  const std::uint64_t pass = ++stage_;
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Entry& e = entries_[i];
    if (e.status != RoutineStatus::Running || e.executing || !e.handle) continue;
    const Wait& w = e.handle.promise().wait;
    // A wait begun during this very pass belongs to the next frame's end.
    if (w.kind == WaitKind::EndOfFrame && w.stage < pass) {
      if (!e.host) {
        finish(e, RoutineStatus::Stopped);
        continue;
      }
      step(i);
    }
  }
}

// Shifts the entries, so it must not run inside a pass or a step, which go by index. An ended
// entry that is still executing is kept, and its closing finish sets the flag again.
void RoutineScheduler::compact() {
  if (!compact_needed_) return;
  std::erase_if(entries_, [](const Entry& e) { return e.status != RoutineStatus::Running && !e.executing; });
  compact_needed_ = false;
}

void RoutineScheduler::report_exception(std::string_view what) {
  log_.exception(std::string("Routine ended by an exception: ") + std::string(what));
}

// Entries are appended with rising ids and compaction keeps their order, so a binary search finds one.
RoutineScheduler::Entry* RoutineScheduler::find(std::uint64_t id) {
  return const_cast<Entry*>(std::as_const(*this).find(id));
}
const RoutineScheduler::Entry* RoutineScheduler::find(std::uint64_t id) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                             [](const Entry& e, std::uint64_t want) { return e.id < want; });
  return it != entries_.end() && it->id == id ? &*it : nullptr;
}

// A suspended routine is destroyed right here; one that stops itself runs on to its next
// suspension. Ended or unknown handles are ignored.
void RoutineScheduler::stop(RoutineHandle handle) {
  if (Entry* e = find(handle.id()); e && e->status == RoutineStatus::Running)
    finish(*e, RoutineStatus::Stopped);
}

void RoutineScheduler::stop(const Component& host, std::string_view name) {
  // The count covers running entries only, pending calls included, so zero saves the scan.
  if (host.routine_count_ == 0) return;
  for (auto& e : entries_)
    if (e.status == RoutineStatus::Running && e.host.get() == &host && e.name == name)
      finish(e, RoutineStatus::Stopped);
}

void RoutineScheduler::stop_all(const Component& host) {
  if (host.routine_count_ == 0) return;
  for (auto& e : entries_)
    if (e.status == RoutineStatus::Running && e.host.get() == &host) finish(e, RoutineStatus::Stopped);
}

void RoutineScheduler::stop_for_deactivation(const Component& host) {
  if (host.routine_count_ == 0) return;
  // Requiring a handle spares delayed calls: they stay pending while the host is inactive.
  for (auto& e : entries_)
    if (e.status == RoutineStatus::Running && e.handle && e.host.get() == &host)
      finish(e, RoutineStatus::Stopped);
}

RoutineStatus RoutineScheduler::status(RoutineHandle handle) const {
  if (const Entry* e = find(handle.id())) return e->status;
  return RoutineStatus::Finished;  // ended and compacted away (or never started)
}

bool RoutineScheduler::is_running(const Component& host, std::string_view name) const {
  for (const auto& e : entries_)
    if (e.status == RoutineStatus::Running && e.host.get() == &host && e.name == name) return true;
  return false;
}

// Includes delayed calls that have not fired yet.
std::size_t RoutineScheduler::running_count() const {
  std::size_t n = 0;
  for (const auto& e : entries_) n += e.status == RoutineStatus::Running ? 1 : 0;
  return n;
}

}  // namespace ks
