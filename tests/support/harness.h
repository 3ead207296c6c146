#pragma once
// Runs the real game headless for a test: an engine on a manual clock, a saved game in a fresh (or given)
// directory, a captured log, and the game's scenes. Offers what a tester's hands do: step time, click a
// button by path, press a key, and look things up.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/input/input.h"
#include "engine/runtime/runtime.h"
#include "scenes/game.h"
#include "sdk/ads_profile.h"
#include "tests/support/temp_dir.h"

namespace ks::test {

class Harness {
 public:
  /// A fresh saved game in a temporary directory.
  Harness();
  /// The saved game in `data_dir` (kept after the harness ends).
  explicit Harness(std::filesystem::path data_dir);
  /// A fresh saved game and these game options. The other constructors run offline and without the
  /// stored configuration documents: no test reaches the network, and the records keep what a test sets.
  explicit Harness(const GameOptions& options);
  /// A fresh saved game, with the ad networks behaving as `ads` says.
  explicit Harness(const AdsProfile& ads);
  ~Harness();

  [[nodiscard]] Engine& engine() { return *engine_; }
  [[nodiscard]] Store& store() { return engine_->store(); }
  [[nodiscard]] const std::filesystem::path& data_dir() const { return data_dir_; }

  /// Loads the start scene, as a new game process does.
  void boot();
  /// Loads a scene directly (tests that start in the menu).
  void load(int build_index);
  /// Ends this game process and starts a new one on the same saved game (statics reset).
  void restart();

  /// Runs frames of `dt` real seconds until `seconds` have passed.
  void step(double seconds, double dt = 1.0 / 60.0);
  void frames(int n);
  /// Runs frames until `done` holds, at most `timeout` seconds; returns whether it held.
  bool step_until(const std::function<bool()>& done, double timeout = 30.0);

  /// Clicks the button at `path` as a finger would: fails (returns false) when it is missing, inactive or
  /// not interactable. Runs no frame.
  bool click(std::string_view path);
  /// Taps a key: down and up before the next frame, then runs that frame.
  void press(Key key);

  [[nodiscard]] SceneObject* object(std::string_view path) const { return engine_->find_path(path); }
  [[nodiscard]] bool active(std::string_view path) const;
  /// The text shown by the Text component at `path` (empty when there is none).
  [[nodiscard]] std::string text(std::string_view path) const;
  template <class T>
  [[nodiscard]] T* find() const {
    return engine_->find_any<T>();
  }
  [[nodiscard]] int active_scene() const { return engine_->scenes().active_build_index(); }

 private:
  void start();
  GameOptions options_ = offline_options();
  static GameOptions offline_options() {
    GameOptions o;
    o.offline = true;
    o.stored_config = false;
    return o;
  }
  std::unique_ptr<TempDir> temp_;
  std::filesystem::path data_dir_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace ks::test
