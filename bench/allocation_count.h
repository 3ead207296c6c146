#pragma once
// Counting the heap allocations of a benchmark program. This replaces the global operator new, so include
// it in exactly one source file of a program (each bench/*.cpp is a program of its own).
//
// To see where the allocations of the measured frames come from, run under a debugger with a breakpoint
// on the marker: gdb -ex 'break ks_bench_frame_allocation' -ex run --args <bench> --benchmark_filter=...
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "engine/runtime/runtime.h"

namespace bench {
inline std::atomic<long> g_allocations{0};
inline std::atomic<bool> g_counting_frame{false};
}  // namespace bench

// Called for each allocation made inside a counted frame; a breakpoint here gives each one's stack.
extern "C" [[gnu::noinline]] inline void ks_bench_frame_allocation(std::size_t bytes) {
  asm volatile("" : : "r"(bytes) : "memory");
}

// The replaced global operators pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (bench::g_counting_frame.load(std::memory_order_relaxed)) ks_bench_frame_allocation(n);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace bench {

/// Wraps a frame stage (the renderer) to count the allocations made inside it.
class CountingStage final : public ks::FrameStage {
 public:
  explicit CountingStage(ks::FrameStage* inner) : inner_(inner) {}
  void run(float dt) override {
    const long before = g_allocations.load(std::memory_order_relaxed);
    inner_->run(dt);
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
  }
  long allocations = 0;

 private:
  ks::FrameStage* inner_;
};

/// Runs frames of `engine` for a benchmark and reports their allocations as counters: per frame, the most
/// in one frame, the renderer's share per frame, and how many frames allocated at all; and the frames' time
/// by the engine's stage timers, split into logic and physics (every stage but drawing) and drawing, with
/// the logic's share of a 60 Hz frame. The engine's render stage is wrapped meanwhile.
class FrameAllocations {
 public:
  explicit FrameAllocations(ks::Engine& engine)
      : engine_(engine), original_(engine.render_stage()), render_(original_) {
    if (original_) engine.set_render_stage(&render_);
  }
  ~FrameAllocations() {
    if (engine_.render_stage() == &render_) engine_.set_render_stage(original_);
  }
  FrameAllocations(const FrameAllocations&) = delete;
  FrameAllocations& operator=(const FrameAllocations&) = delete;

  void frame() {
    const long before = g_allocations.load(std::memory_order_relaxed);
    g_counting_frame.store(true, std::memory_order_relaxed);
    engine_.frame();
    g_counting_frame.store(false, std::memory_order_relaxed);
    const long n = g_allocations.load(std::memory_order_relaxed) - before;
    total_ += n;
    most_ = std::max(most_, n);
    if (n > 0) ++allocating_;
    ++frames_;
    // The frame's own stage timers: everything but drawing is the game's logic and physics.
    const ks::FrameTimings& t = engine_.timings();
    logic_us_ += t.total() - t.render;
    render_us_ += t.render;
  }
  void report(benchmark::State& state) const {
    const double frames = static_cast<double>(std::max(frames_, 1L));
    state.counters["allocs_per_frame"] = static_cast<double>(total_) / frames;
    state.counters["allocs_most"] = static_cast<double>(most_);
    state.counters["allocs_render"] = static_cast<double>(render_.allocations) / frames;
    state.counters["allocating_frames"] = static_cast<double>(allocating_);
    state.counters["logic_us"] = logic_us_ / frames;
    state.counters["render_us"] = render_us_ / frames;
    state.counters["logic_pct_of_60hz"] = 100.0 * logic_us_ / frames / (1e6 / 60.0);
  }

 private:
  ks::Engine& engine_;
  ks::FrameStage* original_;
  CountingStage render_;
  long total_ = 0, most_ = 0, frames_ = 0, allocating_ = 0;
  double logic_us_ = 0.0, render_us_ = 0.0;
};

}  // namespace bench
