/*
 * Reads the device's memory once at start for later comparisons with the scene's minimum, and
 * keeps a low-memory listener registered from start to destruction.
 */
#include "src/ads/performance_manager.h"

#include <algorithm>
#include <limits>

#include "engine/core/single_instance.h"
#include "engine/runtime/runtime.h"

PerformanceManager* PerformanceManager::Instance() { return ks::SingleInstance<PerformanceManager>::get(); }

bool PerformanceManager::Check_If_System_Can_Handle_An_Ad() const {
  // With a minimum of 1000, a reading of 1000 is refused and 1001 passes.
  return minimum_Memeory_Allowing_Ads < systemMemory;
}

void PerformanceManager::on_awake() {
  ks::SingleInstance<PerformanceManager>::claim(*this, ks::InstancePolicy::KeepFirstLeaveLater);
}

void PerformanceManager::on_start() {
  ks::App& app = engine().app();
  low_memory_listener_ = app.add_low_memory_listener([&app] { app.release_unused_assets(); });
  const std::uint64_t mb = ks::App::device_memory_mb();
  // Capped while still 64 bits wide, because a larger value would not fit the int field.
  systemMemory = static_cast<int>(std::min<std::uint64_t>(mb, std::numeric_limits<int>::max()));
}

void PerformanceManager::on_destroy() {
  // The id is still 0 if on_start never ran.
  if (low_memory_listener_) engine().app().remove_low_memory_listener(low_memory_listener_);
}
