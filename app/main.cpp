// kickstand: plays the game, or runs it headless for automation and tests.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/automation.h"
#include "app/autopilot_run.h"
#include "app/cli.h"
#include "app/dump.h"
#include "engine/input/touch_controls.h"
#include "engine/render/renderer.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/canvas.h"
#include "scenes/game.h"
#include "scenes/gameplay_scene.h"
#include "src/gameplay/save_keys.h"
#include "src/menus/settings.h"

namespace {

// How long a headless run without a script waits for the menu, and lets it settle once it is there.
constexpr double kMenuTimeout = 20.0;
constexpr double kMenuSettle = 1.0;
// How long `--level N` runs without a window, a script or the autopilot, unless --max-seconds says.
constexpr double kLevelAloneSeconds = 5.0;

// Scripts are a few hundred lines; anything near this is not one (a device, a log file given by mistake).
constexpr std::size_t kMaxScriptBytes = 4u << 20;

bool read_script(const std::string& source, std::string& text, std::string& error) {
  std::ifstream file;
  std::istream* in = &std::cin;
  if (source != "-") {
    // A directory opens as a stream that reads nothing, which would pass for an empty script.
    std::error_code ec;
    if (std::filesystem::is_directory(source, ec)) {
      error = fmt::format("kickstand: --script: {} is a directory, not a script file", source);
      return false;
    }
    file.open(source, std::ios::binary);
    if (!file) {
      error = fmt::format("kickstand: --script: cannot read {}", source);
      return false;
    }
    in = &file;
  }
  const std::string name = source == "-" ? "standard input" : source;
  text.clear();
  char buffer[65536];
  while (*in) {
    in->read(buffer, sizeof buffer);
    text.append(buffer, static_cast<std::size_t>(in->gcount()));
    if (text.size() > kMaxScriptBytes) {
      error = fmt::format("kickstand: --script: {} is longer than {} MiB; a script is a few hundred lines",
                          name, kMaxScriptBytes >> 20);
      return false;
    }
  }
  if (in->bad()) {
    error = fmt::format("kickstand: --script: reading {} failed", name);
    return false;
  }
  return true;
}

// Prints what the menu shows: each active panel under the active scene's canvases, with its texts and
// buttons. This is what a player without a display gets to see.
void print_screen(ks::Engine& engine, std::FILE* out) {
  const ks::Scene* scene = engine.scenes().active();
  if (!scene) return;
  std::string text = fmt::format("{} (scene {}) at {:.2f} s:\n", scene->name(), scene->build_index(),
                                 engine.time().real_time());
  for (std::size_t r = 0; r < scene->root_count(); ++r) {
    const ks::SceneObject& root = scene->root(r);
    if (!root.active_in_hierarchy() || !root.get_component<ks::Canvas>()) continue;
    for (std::size_t i = 0; i < root.child_count(); ++i) {
      const ks::SceneObject& panel = root.child(i);
      if (panel.active_in_hierarchy() && !panel.destroy_pending())
        text += ks::describe_panel(ks::dump_tree(engine, &panel));
    }
  }
  std::fputs(text.c_str(), out);
  std::fflush(out);
}

// Runs frames until the menu has been up for a moment, the game quits, or the time is up.
int run_to_menu(ks::Engine& engine, double limit, std::FILE* out) {
  double menu_since = -1.0;
  while (!engine.finished() && engine.time().real_time() < limit) {
    engine.frame();
    if (engine.scenes().active_build_index() == scenes::kMenu) {
      if (menu_since < 0.0) menu_since = engine.time().real_time();
      if (engine.time().real_time() - menu_since >= kMenuSettle - 1e-9) break;
    } else {
      menu_since = -1.0;
    }
  }
  if (engine.finished()) return ks::kExitOk;
  if (menu_since < 0.0) {
    std::fprintf(stderr, "kickstand: the menu did not appear within %g s\n", limit);
    return ks::kExitFailed;
  }
  print_screen(engine, out);
  return ks::kExitOk;
}

// The trace is the record a tester reads afterwards: a run whose trace could not be written has failed.
int finish(ks::Engine& engine, int code) {
  std::string error;
  if (!engine.trace().close(&error)) {
    std::fprintf(stderr, "kickstand: --trace: %s\n", error.c_str());
    if (code == ks::kExitOk) code = ks::kExitFailed;
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  ks::CliResult cli = ks::parse_cli(argc, argv);
  if (cli.exit_code) {
    std::FILE* out = *cli.exit_code == 0 ? stdout : stderr;
    std::fputs(cli.message.c_str(), out);
    if (!cli.message.empty() && cli.message.back() != '\n') std::fputc('\n', out);
    return *cli.exit_code;
  }
  ks::Options& options = cli.options;

  // The whole script is checked before the game starts, so a typo on the last line costs nothing.
  std::optional<ks::Script> script;
  if (!options.script.empty()) {
    std::string text, error;
    if (!read_script(options.script, text, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return ks::kExitBadInput;
    }
    std::vector<std::string> errors;
    script = ks::Script::parse(text, &errors);
    if (!script) {
      for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
      return ks::kExitBadInput;
    }
  }

  // The ad networks' behaviour: a profile file, or one of the shipped ones by name.
  GameOptions game{.headless = options.headless,
                   .offscreen = !options.screenshot.empty(),
                   .width = options.width,
                   .height = options.height,
                   .config_url = options.config_url,
                   .offline = options.offline,
                   .analytics_url = options.analytics_url};
  if (!options.ads_profile.empty()) {
    std::filesystem::path file = options.ads_profile;
    if (!std::filesystem::exists(file) && file.extension().empty() && file.parent_path().empty())
      file = std::filesystem::path(KS_ASSET_DIR) / "ads" / (options.ads_profile + ".json");
    std::string error;
    auto profile = ks::AdsProfile::load(file, &error);
    if (!profile) {
      std::fprintf(stderr, "kickstand: --ads-profile: %s\n", error.c_str());
      return ks::kExitBadInput;
    }
    game.ads = std::move(*profile);
  }
  if (options.no_ads) game.ads.never_fill();

  // A drawn run without a window: the driver loads on a thread of its own while the saved game opens and
  // the first scene is built.
  if (game.headless && game.offscreen) game.prepared_context = ks::prepare_offscreen_context();
  ks::StoreError store_error{};
  auto engine = ks::create_engine(ks::EngineConfig{.data_dir = options.data_dir,
                                                   .manual_clock = options.headless,
                                                   .frame_dt = options.frame_dt,
                                                   .seed = options.seed},
                                  &store_error);
  if (!engine) {
    std::fprintf(stderr, "kickstand: %s\n", store_error.message.c_str());
    return ks::kExitCannotStart;
  }
  if (const char* at = std::getenv("KICKSTAND_CRASH_AT_COMMIT"); at && *at) {
    // For crash tests: a kill at exactly this point of a save must leave a whole saved game.
    char* end = nullptr;
    errno = 0;
    const long point = std::strtol(at, &end, 10);
    if (errno != 0 || *end != '\0' || point < 1 || point > std::numeric_limits<int>::max()) {
      std::fprintf(stderr, "kickstand: KICKSTAND_CRASH_AT_COMMIT must be a whole number from 1, not '%s'\n",
                   at);
      return ks::kExitBadInput;
    }
    engine->store().set_commit_hook([point](int p) {
      if (p == point) ::raise(SIGKILL);
    });
  }
  if (!options.trace.empty()) {
    std::string error;
    if (!engine->trace().open(options.trace, &error)) {
      std::fprintf(stderr, "kickstand: --trace: %s\n", error.c_str());
      return ks::kExitBadInput;
    }
  }
  if (options.headless) {
    // No desktop to hand addresses or shares to; the trace's open_url and share lines are the record.
    engine->app().set_url_opener([](const std::string&) { return true; });
    engine->app().set_sharer([](const std::string&, const std::string&) { return true; });
  }
  // Text for people goes where the trace does not, so a trace on standard output stays JSON Lines.
  std::FILE* report = options.trace == "-" ? stderr : stdout;
  ks::RunOptions run;
  run.max_seconds = options.max_seconds;
  run.print_dumps = options.trace.empty();

  ks::TouchControls::wanted = options.touch_controls;
  install_game(*engine, game);
  // The quality: --quality and the scales, else the saved game's, else (a drawn first start) picked by
  // measuring the start scene's frames.
  ks::Renderer& game_renderer = *engine->service<ks::Renderer>();
  const bool stored_quality = quality::apply_stored(engine->store(), game_renderer);
  if (options.quality) game_renderer.set_quality_level(*options.quality);
  if (options.render_scale) game_renderer.set_render_scale(*options.render_scale);
  if (options.frame_scale) game_renderer.set_frame_scale(*options.frame_scale);
  const bool quality_given = options.quality || options.render_scale || options.frame_scale;
  if (script) {
    // Scene names are only known once the game's scenes are registered.
    const auto unknown = ks::unknown_scenes(*script, *engine);
    for (const auto& e : unknown) std::fprintf(stderr, "%s\n", e.c_str());
    if (!unknown.empty()) return ks::kExitBadInput;
  }
  run.screenshot = [](ks::Engine& e, const std::filesystem::path& file, std::string* error) {
    ks::Renderer* renderer = e.service<ks::Renderer>();
    if (!renderer) {
      if (error) *error = "no renderer";
      return false;
    }
    return renderer->screenshot(file, error);
  };
  const bool windowed =
      !options.headless && engine->service<ks::Renderer>()->backend() == ks::RenderBackend::Window;
  if (!options.headless && !windowed)
    std::fprintf(stderr, "kickstand: no window could be opened; running without one\n");
  if (options.level && !options.autopilot) {
    // --level alone: straight into that level, for a player or a script.
    ks::set(engine->store(), keys::Level, *options.level);
    engine->scenes().load_now(scenes::kGamePlay);
  } else {
    engine->scenes().load_now(scenes::kStart);
    if (!options.headless && !quality_given && !stored_quality)
      quality::start_first_pick(*engine, scenes::kStart);
  }

  if (windowed) {
    // A player's game: real time, until the window closes or the game quits. A script runs first.
    int code = ks::kExitOk;
    if (options.autopilot) {
      ks::AutopilotRun pilot;
      pilot.level = options.level.value_or(0);
      pilot.single = options.level.has_value();
      pilot.riding = ks::Autopilot::riding_named(options.rider).value_or(ks::Autopilot::Riding::Full);
      code = ks::run_autopilot(*engine, pilot, report);
    } else if (script) {
      std::string failure;
      code = ks::run_script(*engine, *script, run, &failure);
      if (code != ks::kExitOk) std::fprintf(stderr, "%s\n", failure.c_str());
    }
    const double limit = options.max_seconds.value_or(std::numeric_limits<double>::infinity());
    while (!engine->finished() && engine->time().real_time() < limit) engine->frame();
    return finish(*engine, code);
  }

  int code = ks::kExitOk;
  if (options.autopilot || options.level) {
    ks::AutopilotRun pilot;
    pilot.level = options.level.value_or(0);
    pilot.single = options.level.has_value();
    if (options.max_seconds) pilot.max_seconds = *options.max_seconds;
    pilot.riding = ks::Autopilot::riding_named(options.rider).value_or(ks::Autopilot::Riding::Full);
    if (options.autopilot) {
      code = ks::run_autopilot(*engine, pilot, report);
    } else if (script) {
      std::string failure;
      code = ks::run_script(*engine, *script, run, &failure);
      if (code != ks::kExitOk) std::fprintf(stderr, "%s\n", failure.c_str());
    } else {
      // --level alone without a window: the level runs unridden for --max-seconds, so its screenshot
      // and trace show it (it used to end before its first frame).
      const double limit = options.max_seconds.value_or(kLevelAloneSeconds);
      while (!engine->finished() && engine->time().real_time() < limit) engine->frame();
    }
  } else if (script) {
    std::string failure;
    code = ks::run_script(*engine, *script, run, &failure);
    if (code != ks::kExitOk) std::fprintf(stderr, "%s\n", failure.c_str());
    // Headless, a script that ends without quitting ends the run; a window would stay up until
    // --max-seconds or the player quits.
  } else {
    code = run_to_menu(*engine, options.max_seconds.value_or(kMenuTimeout), report);
  }

  if (!options.screenshot.empty()) {
    std::string error;
    if (!ks::take_screenshot(*engine, run.screenshot, options.screenshot, &error)) {
      std::fprintf(stderr, "kickstand: %s\n", error.c_str());
      if (code == ks::kExitOk) code = ks::kExitFailed;
    }
  }
  return finish(*engine, code);
}
