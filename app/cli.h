#pragma once
// The command line of the `kickstand` executable.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/time.h"

namespace ks {

/// What the flags ask for. Every field holds a checked value: paths are non-empty, numbers in range.
struct Options {
  /// No window or sound device; time is simulated (a manual clock advanced by frame_dt per frame).
  bool headless = false;
  std::filesystem::path data_dir;
  double frame_dt = 1.0 / 60.0;
  std::uint64_t seed = 0;
  /// Automation commands to play ("-": standard input); empty when none.
  std::string script;
  /// Where the JSON Lines trace goes ("-": standard output); empty when none.
  std::string trace;
  /// Stop after this many seconds of real (headless: simulated) time.
  std::optional<double> max_seconds;

  // Kept for the modules that use them (remote configuration, ads, renderer, autopilot, level select).
  /// Base address of the remote configuration (checked: https, or http to a loopback host).
  std::string config_url;
  /// No request at all.
  bool offline = false;
  /// Upload address of the analytics outbox (checked like config_url); empty: no upload.
  std::string analytics_url;
  std::string ads_profile;
  /// Both ad networks never fill.
  bool no_ads = false;
  std::string screenshot;
  bool autopilot = false;
  /// How much of a rider's craft the autopilot uses (a name of Autopilot::riding_named); empty: all of it.
  std::string rider;
  bool touch_controls = false;
  std::optional<int> level;
  /// The graphics quality level to start on (an index of ks::quality_levels()); none keeps the default.
  std::optional<int> quality;
  /// The 3D view's and the whole frame's share of the screen each way for this run (kMinQualityScale..1), in
  /// place of the quality's own: the first-start pick's lower steps, to look at or measure.
  std::optional<float> render_scale;
  std::optional<float> frame_scale;
  /// The window's size, or the off-screen picture's, in pixels.
  int width = 1280;
  int height = 720;
};

/// The outcome of reading the command line.
struct CliResult {
  Options options;
  /// Set when the process should stop at once with this code: 0 after --help or --version, 2 for a bad
  /// flag or value.
  std::optional<int> exit_code;
  /// What to print before stopping: for code 0 to standard output (help, version), otherwise one line for
  /// standard error that names the flag.
  std::string message;
};

/// The longest frame --frame-dt accepts: the engine counts at most this much time per frame, so a longer
/// one would leave the game's clock behind the run's.
inline constexpr double kMaxFrameDt = Time::kMaxDelta;
/// The shortest: a thousand frames a second. Shorter ones make a headless run crawl (the start scene alone
/// would take millions of frames) without showing anything a millisecond does not.
inline constexpr double kMinFrameDt = 0.001;
/// --width and --height: from a small phone held sideways to an 8K screen.
inline constexpr int kMinScreenSide = 240;
inline constexpr int kMaxScreenSide = 7680;

/// Reads `argv` (argv[0] is the program). Never throws; every problem comes back as exit code 2.
[[nodiscard]] CliResult parse_cli(int argc, const char* const* argv);

/// Where the saved game lives by default: $XDG_DATA_HOME/kickstand when that is an absolute path, else
/// $HOME/.local/share/kickstand. Empty arguments count as unset; with neither, "kickstand-data" in the
/// working directory.
[[nodiscard]] std::filesystem::path default_data_dir(std::string_view xdg_data_home, std::string_view home);

}  // namespace ks
