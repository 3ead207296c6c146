#pragma once
// An engine on a manual clock with a store in a fresh directory and a captured log, for engine tests
// that build their own objects.
#include <memory>

#include <gtest/gtest.h>

#include "engine/runtime/runtime.h"
#include "tests/support/temp_dir.h"

namespace ks::test {

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    StoreError err{};
    engine_ = create_engine(EngineConfig{.data_dir = dir_.path(), .log_to_stderr = false}, &err);
    if (!engine_)
      ADD_FAILURE() << "engine did not start: " << err.message;
    else
      engine_->log().set_capture(true);
  }
  Engine& engine() { return *engine_; }
  /// Runs frames of `dt` until `seconds` of real time have passed.
  void step(double seconds, double dt = 1.0 / 60.0) {
    const double end = engine_->time().real_time() + seconds - 1e-9;
    while (engine_->time().real_time() < end) engine_->frame(dt);
  }

  TempDir dir_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace ks::test
