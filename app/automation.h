#pragma once
// Automation: a script of commands, one a line, played against a running engine between frames.
//
//   wait S                         run frames until S more seconds of real (headless: simulated) time
//                                  (0 to 3600)
//   wait-frames N                  run N frames (0 to 216000)
//   wait-until scene NAME|INDEX [S]   run frames until that scene is active (timeout S, default 30, at
//                                  most 3600)
//   wait-until active PATH [S]     run frames until the object is active in the hierarchy
//   click PATH                     click the button, as a finger would (fails when it could not be clicked)
//   key NAME down|up|tap           a key; tap is down and up, seen by the next frame
//   axis NAME VALUE                hold a virtual axis (Horizontal, Vertical, Fire1) at VALUE (-1..1)
//                                  until set again
//   touch X Y                      a finger down at pixel (X, Y) for one frame, up the next (runs 2 frames)
//   set-int|set-float|set-string KEY VALUE        write the saved game
//   expect-int|expect-float|expect-string KEY VALUE   check the saved game as the game reads it
//   expect-active PATH / expect-inactive PATH      check an object's active-in-hierarchy flag
//   expect-text PATH TEXT          check the Text on the object
//   dump [PATH]                    the object tree (all loaded scenes without PATH), to the trace
//   screenshot FILE                a picture of the last frame
//   quit                           quit the game and run frames until it has
//   ad-close [S]                   wait (default 30 s) for a full-screen ad and its close control, press it
//   ad-watch [S]                   wait for a rewarded ad, watch it to the end (its reward is paid), close it
//   consent accept|decline [S]     wait for the consent or privacy-options form and answer it
//   app-state background|foreground   the application leaves or comes back (the window's focus does too)
//
// A PATH is object names from a scene root joined by "/". A token with spaces is written in double quotes
// ("Level 1/Start"). TEXT and string VALUEs are the rest of the line as written. Lines whose first
// non-blank character is '#' are comments.
//
// Only the waits, touch, quit and the ad commands run frames; other commands run back to back between two
// frames. `click` fails on a widget that a full-screen ad or a form of the ad SDKs covers.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command.h"
#include "engine/input/input.h"

namespace ks {

class Engine;

/// A whole parsed script. Parsing checks every line before anything runs.
class Script {
 public:
  /// Parses `text`. On bad lines returns nothing and appends one message per bad line to `errors` (when
  /// given): "script line N: <why>: <line>".
  [[nodiscard]] static std::optional<Script> parse(std::string_view text, std::vector<std::string>* errors);

  [[nodiscard]] const std::vector<Command>& commands() const { return commands_; }

 private:
  std::vector<Command> commands_;
};

/// The `load-scene` lines whose scene is not in `engine`'s build, one message each ("script line N: ...").
/// A script is checked against the build before it runs, so an unknown scene is bad input, not a failure.
[[nodiscard]] std::vector<std::string> unknown_scenes(const Script& script, Engine& engine);

/// Parses one line (no comment or blank line). Returns the reason when it does not parse.
[[nodiscard]] std::optional<std::string> parse_command(std::string_view line, Command* out);

/// Saves a picture of the last frame to `file`; returns false and fills `error` when it cannot.
using ScreenshotHook = std::function<bool(Engine&, const std::filesystem::path& file, std::string* error)>;

struct RunOptions {
  /// The run's budget: frames stop once the engine's real time reaches this many seconds since start, and a
  /// script still running then fails as a timeout.
  std::optional<double> max_seconds;
  /// Also print each dump, indented, to standard output (when there is no trace file to read it from).
  bool print_dumps = false;
  /// Takes the screenshot for `screenshot FILE` (and --screenshot). Without one the command says the
  /// renderer is needed and the script goes on.
  ScreenshotHook screenshot;
};

/// The longest wait (`wait`, a `wait-until` timeout) and the most frames a `wait-frames` runs: an hour, of
/// 60 Hz frames. A longer one is a typo, and would keep a headless run busy for ever.
inline constexpr double kMaxWaitSeconds = 3600.0;
inline constexpr std::int64_t kMaxWaitFrames = 216000;

/// Exit codes of a run.
inline constexpr int kExitOk = 0;
inline constexpr int kExitCannotStart = 1;
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitFailed = 3;

/// Plays a script against an engine whose scenes are loaded. The engine must outlive the runner.
class ScriptRunner {
 public:
  ScriptRunner(Engine& engine, const Script& script, RunOptions options = {});

  /// Runs every command in order, to the end or the first failure. A failure (failed expectation, missing
  /// or unclickable object, timeout, the time budget running out) is written to the trace as
  /// `expect_failed` {line, command, reason} and returns kExitFailed; otherwise kExitOk. Once the game has
  /// quit, waits end at once and the other commands still check what the game left behind.
  int run();
  /// "script line N: <reason>" after a failed run, empty otherwise.
  [[nodiscard]] const std::string& failure() const { return failure_; }

 private:
  bool execute(const Command& c, std::string& reason);
  bool wait_seconds(double seconds, std::string& reason);
  bool wait_until(const std::function<bool()>& done, double timeout, const std::string& what,
                  std::string& reason);
  /// Runs one frame; false (with `reason` set when it is a failure) when no frame may run.
  bool step(std::string& reason);
  bool out_of_time() const;

  Engine& engine_;
  const Script& script_;
  RunOptions options_;
  std::string failure_;
};

/// Plays `script` and returns the exit code; `failure` (when given) receives the message of a failure.
int run_script(Engine& engine, const Script& script, std::string* failure);
int run_script(Engine& engine, const Script& script, const RunOptions& options, std::string* failure);

/// The `screenshot` action: takes it through `hook`, or says that the renderer is needed. Returns false
/// only when a hook was given and failed (`error` says why).
bool take_screenshot(Engine& engine, const ScreenshotHook& hook, const std::filesystem::path& file,
                     std::string* error);

}  // namespace ks
