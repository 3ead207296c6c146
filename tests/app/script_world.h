#pragma once
// A small hand-built scene for the automation tests: a canvas with buttons in every state a finger meets
// (clickable, locked, inside a locked group, switched off), texts, an object that switches on by itself
// after half a second, and an event system so touches reach the buttons.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/automation.h"
#include "engine/runtime/runtime.h"
#include "tests/support/temp_dir.h"

namespace ks::test {

/// Every frame's view of the space key and of the touches, as a component reading input sees them.
class InputRecorder : public Component {
 public:
  KS_COMPONENT(InputRecorder)
  struct Frame {
    bool down = false, held = false, up = false;
    std::vector<TouchPhase> touches;
  };
  std::vector<Frame> frames;

 protected:
  void on_update() override;
};

class ScriptWorld {
 public:
  /// Registers "Alpha" (index 0, the scene below) and "Beta" (index 1, empty) and loads Alpha.
  ScriptWorld();
  ~ScriptWorld();

  [[nodiscard]] Engine& engine() { return *engine_; }
  /// Parses and runs `text`; a script that does not parse fails the test and returns -1.
  int run(const std::string& text, const RunOptions& options = {});
  [[nodiscard]] const std::string& failure() const { return failure_; }
  /// Trace lines emitted so far.
  [[nodiscard]] const std::vector<nlohmann::json>& trace() const { return trace_; }
  [[nodiscard]] InputRecorder& recorder();

 private:
  TempDir dir_;
  std::unique_ptr<Engine> engine_;
  std::vector<nlohmann::json> trace_;
  std::string failure_;
};

}  // namespace ks::test
