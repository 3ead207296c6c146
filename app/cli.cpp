/*
 * Turns the argument list into checked Options, or into a message and an exit code that tell the
 * process to stop. CLI11 only splits the arguments and fills strings and booleans; numbers arrive
 * as text and are parsed and range-checked afterwards, one flag at a time. The first problem found
 * ends the work through bad(), which builds a fresh result, so half-filled options never leave
 * with an error. The default data directory is worked out here as well, from the environment and
 * the password database.
 */
#include "app/cli.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <tuple>
#include <utility>

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <pwd.h>
#include <unistd.h>

#include "app/numbers.h"
#include "engine/app/app.h"
#include "engine/net/http.h"
#include "engine/render/quality.h"
#include "src/gameplay/level_catalogue.h"
#include "vehicle/autopilot.h"

namespace ks {

namespace {

// Printed at the end of the --help text. The limits and names quoted in it are plain text, so they
// must be edited by hand whenever the code that enforces them changes.
constexpr const char* kFooter =
    "Automation scripts hold one command a line (wait, wait-frames, wait-until, click, key, axis, touch,\n"
    "set-int/-float/-string, expect-int/-float/-string, expect-active, expect-inactive, expect-text, dump,\n"
    "screenshot, load-scene, quit, ad-close, ad-watch, consent accept|decline,\n"
    "app-state background|foreground); '#' starts a comment line. Waits and timeouts go up to 3600 s,\n"
    "wait-frames up to 216000; axis names are Horizontal, Vertical and Fire1. A script file holds at most\n"
    "4 MiB.\n"
    "load-scene NAME|INDEX loads any scene of the build at once (the older screens: MainMenu,\n"
    "LevelSelection, LevelSelection2, scene2, Game).\n"
    "The trace is one JSON object a line with t, gt, frame and ev: scene, panel, active, store, log,\n"
    "time_scale, open_url, share, http (url, status, bytes, ms, error), config (record, document, values;\n"
    "keys redacted), analytics (service, event, params), ad (network, format, what, code: every ad load,\n"
    "loaded, failed, show, display_failed, click, close, reward and revenue), consent, landing (x, y, air,\n"
    "pitch, impact, thrown: each time the bike comes down from a flight), quality_pick (level, scale, "
    "frame_scale, holds,\n"
    "cut_short, budget_ms, tried: the first drawn start's choice of graphics quality), dump, expect_failed,\n"
    "quit.\n"
    "--autopilot --rider STYLE rides with less than the whole craft: throttle (the throttle alone),\n"
    "no-brakes, no-air-lean; tools/check_levels.py --ride uses them to check the levels' difficulty.\n"
    "Exit codes: 0 ok, 1 the game cannot start (saved game), 2 bad flags or script, 3 a failed expectation,\n"
    "a missing object, a timeout, or a trace or screenshot that could not be written.\n"
    "Crash tests: KICKSTAND_CRASH_AT_COMMIT=N in the environment kills the game (SIGKILL) at the N-th "
    "commit\n"
    "point of the saved game (after each row of a multi-key change and after each commit).";

// Folds a message that may span lines into one for standard error: "a\nb\n" becomes "a b", since
// the trailing blank left by the last line break is dropped too.
std::string one_line(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Every refusal goes through here, which gives them all the same prefix and exit code 2. The
// options in the result are the defaults, not what had been read so far.
CliResult bad(std::string message) {
  CliResult r;
  r.exit_code = 2;
  r.message = "kickstand: " + one_line(std::move(message));
  return r;
}

// The value of a flag given as text, checked by the caller; CLI11's own conversions wrap "-1" into a
// huge seed and take "nan" for a frame length, so numbers are read here.
struct TextFlag {
  // CLI11 keeps a reference to this string and writes to it during parse(), so the struct must
  // stay alive and in place until then.
  std::string value;
  CLI::Option* option = nullptr;
  // Tells an absent flag from one given with an empty value, which the string alone cannot do.
  [[nodiscard]] bool given() const { return option && option->count() > 0; }
};

// An empty HOME counts as unset and falls through to the password entry of the current user. When
// that gives nothing either, the result is empty, which default_data_dir takes as no home at all.
std::string home_dir() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

}  // namespace

// Works from its arguments alone and never reads the environment. With "/data" the result is
// "/data/kickstand"; with "data" and home "/home/u" the relative path is skipped and the result is
// "/home/u/.local/share/kickstand".
std::filesystem::path default_data_dir(std::string_view xdg_data_home, std::string_view home) {
  // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
  if (!xdg_data_home.empty() && xdg_data_home.front() == '/')
    return std::filesystem::path(xdg_data_home) / "kickstand";
  if (!home.empty()) return std::filesystem::path(home) / ".local" / "share" / "kickstand";
  return "kickstand-data";
}

// Works in a fixed order: declare the flags, parse, answer --version, then check values and
// combinations. A check that needs a flag's value has to come after app.parse, because the bound
// variables hold only their defaults before it.
CliResult parse_cli(int argc, const char* const* argv) {
  CliResult result;
  // A reference into the result, so flags bound to its fields write straight into what is
  // returned.
  Options& o = result.options;
  CLI::App app{"Kickstand: a motorbike stunt game.", "kickstand"};
  try {
    app.footer(kFooter);

    // These flags go through text so that a refusal can quote exactly what was typed. They are
    // declared outside the option calls because the parser refers to them until parse() has run.
    TextFlag data_dir, frame_dt, seed, max_seconds, level, quality, render_scale, frame_scale, width, height;
    bool version = false;
    app.add_flag("--headless", o.headless,
                 "No window or sound device; time is simulated, as fast as the CPU goes");
    data_dir.option = app.add_option("--data-dir", data_dir.value,
                                     "Where the saved game lives (default: $XDG_DATA_HOME/kickstand)")
                          ->type_name("DIR");
    frame_dt.option = app.add_option("--frame-dt", frame_dt.value,
                                     "Length of a frame in seconds, from 0.001 to 0.25 (default 1/60)")
                          ->type_name("S");
    seed.option = app.add_option("--seed", seed.value, "Seed of the game's random numbers")->type_name("N");
    // Strings like this one are bound directly to the options. Parsing accepts an empty value for
    // them, and the table of paths near the end refuses it.
    app.add_option("--script", o.script, "Automation commands to play ('-': standard input)")
        ->type_name("FILE");
    app.add_option("--trace", o.trace, "Write a JSON Lines trace here ('-': standard output)")
        ->type_name("FILE");
    max_seconds.option = app.add_option("--max-seconds", max_seconds.value,
                                        "Stop after this many seconds (simulated when headless)")
                             ->type_name("S");
    app.add_option("--config-url", o.config_url,
                   "Base address of the remote configuration documents (https; http only to this machine)")
        ->type_name("URL");
    app.add_flag("--offline", o.offline,
                 "No network at all: the configuration shipped with the game, analytics kept on disk");
    app.add_option("--analytics-url", o.analytics_url,
                   "Upload analytics events to this address (https; http only to this machine; default: off)")
        ->type_name("URL");
    app.add_option("--ads-profile", o.ads_profile,
                   "How the test ad networks behave: a JSON profile, or the name of one in assets/ads "
                   "(default, no-fill, flaky, slow, consent-required)")
        ->type_name("FILE|NAME");
    app.add_flag("--no-ads", o.no_ads, "Both ad networks never fill (for runs about other things)");
    app.add_option("--screenshot", o.screenshot, "Save a picture of the last frame to this PNG file")
        ->type_name("FILE");
    app.add_flag("--autopilot", o.autopilot,
                 "A built-in driver plays through the menus and levels (not with --script)");
    // The list of styles comes from Autopilot, as does the check after parsing, so a new style
    // shows up in both without a change here.
    app.add_option("--rider", o.rider,
                   "How the autopilot rides: " + std::string(Autopilot::riding_names()) +
                       " (default full; the others leave out a skill, to measure how hard a level is)")
        ->type_name("STYLE");
    app.add_flag("--touch-controls", o.touch_controls,
                 "Show the on-screen thumb pads (on by default on touch screens)");
    level.option = app.add_option("--level", level.value,
                                  fmt::format("Start in this level (1..{}); without a window, a script or "
                                              "--autopilot it runs for --max-seconds (default 5)",
                                              levels::count()))
                       ->type_name("N");
    quality.option = app.add_option("--quality", quality.value,
                                    "Graphics quality to start on: " + quality_level_names() +
                                        " for this run (default: the saved game's, else picked on the first "
                                        "drawn start by measuring frames)")
                         ->type_name("NAME");
    render_scale.option =
        app.add_option(
               "--render-scale", render_scale.value,
               fmt::format("The 3D view's share of the screen each way ({} to 1) for this run, in place "
                           "of the quality's own; stretched over the frame",
                           kMinQualityScale))
            ->type_name("S");
    frame_scale.option =
        app.add_option(
               "--frame-scale", frame_scale.value,
               fmt::format("The whole frame's share of the screen each way, UI included ({} to 1), for "
                           "this run; stretched over the window, screenshots at its size",
                           kMinQualityScale))
            ->type_name("S");
    width.option =
        app.add_option("--width", width.value,
                       fmt::format("Width of the window, or of the off-screen picture, in pixels ({} to {}; "
                                   "default 1280)",
                                   kMinScreenSide, kMaxScreenSide))
            ->type_name("W");
    height.option =
        app.add_option("--height", height.value,
                       fmt::format("Height of the window, or of the off-screen picture, in pixels ({} to "
                                   "{}; default 720)",
                                   kMinScreenSide, kMaxScreenSide))
            ->type_name("H");
    app.add_flag("--version", version, "Print the version and exit");

    // Reports by exception: a request for help, an unknown flag and a missing value all leave from
    // here and are turned into results by the handlers below.
    app.parse(argc, argv);

    // Answered before any value is checked, so `--version --seed x` still prints the version. An
    // unknown flag beside it fails all the same, since parse() has already thrown.
    if (version) {
      result.exit_code = 0;
      result.message = fmt::format("kickstand {}\n", App::version());
      return result;
    }

    // An explicit empty directory is an error instead of a silent fall back to the default, which
    // could touch a saved game the user did not mean.
    if (data_dir.given()) {
      if (data_dir.value.empty()) return bad("--data-dir: the directory must not be empty");
      o.data_dir = data_dir.value;
    } else {
      // getenv returns null for an unset variable, and a string_view must not be built from null,
      // hence the empty string in its place.
      const char* xdg = std::getenv("XDG_DATA_HOME");
      o.data_dir = default_data_dir(xdg ? xdg : "", home_dir());
    }
    if (frame_dt.given()) {
      const auto v = numbers::parse_double(frame_dt.value);
      // Both ends are allowed, so 0.001 itself passes and 0.0009 is refused.
      if (!v || *v < kMinFrameDt || *v > kMaxFrameDt)
        return bad(fmt::format("--frame-dt: expected seconds from {} to {}, got '{}'", kMinFrameDt,
                               kMaxFrameDt, frame_dt.value));
      o.frame_dt = *v;
    }
    if (seed.given()) {
      const auto v = numbers::parse_uint64(seed.value);
      if (!v) return bad(fmt::format("--seed: expected a whole number from 0 up, got '{}'", seed.value));
      o.seed = *v;
    }
    if (max_seconds.given()) {
      const auto v = numbers::parse_double(max_seconds.value);
      // Zero is refused too; leaving the flag out is the way to ask for no limit, because the
      // option then stays unset.
      if (!v || *v <= 0.0)
        return bad(fmt::format("--max-seconds: expected seconds above 0, got '{}'", max_seconds.value));
      o.max_seconds = *v;
    }
    if (level.given()) {
      // Parsed as 64 bits and range-checked before the cast to int. Cast first, 4294967297 would
      // typically wrap to 1 and pass as a valid level.
      const auto v = numbers::parse_int64(level.value);
      if (!v || *v < 1 || *v > levels::count())
        return bad(
            fmt::format("--level: expected a level from 1 to {}, got '{}'", levels::count(), level.value));
      o.level = static_cast<int>(*v);
    }
    // The rider string is bound directly, so the parser's count says whether it was given. The
    // name is checked before the pairing with --autopilot, so a misspelt style without --autopilot
    // is reported as a bad name first.
    if (app.count("--rider") > 0) {
      if (!Autopilot::riding_named(o.rider))
        return bad(fmt::format("--rider: expected one of {}, got '{}'", Autopilot::riding_names(), o.rider));
      if (!o.autopilot) return bad("--rider: only the autopilot rides in a style (add --autopilot)");
    }
    // The autopilot drives the run from start to end; a script beside it would never run.
    if (o.autopilot && app.count("--script") > 0)
      return bad(
          "--script: the autopilot drives the run and would leave it unread (give one of --script and "
          "--autopilot)");
    if (quality.given()) {
      const auto v = find_quality_level(quality.value);
      if (!v)
        return bad(
            fmt::format("--quality: expected one of {}, got '{}'", quality_level_names(), quality.value));
      o.quality = *v;
    }
    // Each row holds the flag's name for the message, the text to read and the option to fill, so
    // both scales share one check. An absent flag leaves its option unset, which keeps the
    // quality's own scale.
    for (auto [flag, text, out] : {std::tuple{"--render-scale", &render_scale, &o.render_scale},
                                   std::tuple{"--frame-scale", &frame_scale, &o.frame_scale}}) {
      if (!text->given()) continue;
      // The range test below is a negated "inside" test, so NaN, which fails both comparisons, is
      // refused along with values such as 1.01.
      const auto v = numbers::parse_double(text->value);
      if (!v || !(*v >= kMinQualityScale && *v <= 1.0))
        return bad(fmt::format("{}: expected a share of the screen from {} to 1, got '{}'", flag,
                               kMinQualityScale, text->value));
      *out = static_cast<float>(*v);
    }
    // The two sides are independent: `--width 1920` alone keeps the default height of 720. The
    // limits are inclusive, so 240 passes and 239 does not.
    for (auto [flag, text, side] :
         {std::tuple{"--width", &width, &o.width}, std::tuple{"--height", &height, &o.height}}) {
      if (!text->given()) continue;
      const auto v = numbers::parse_int64(text->value);
      if (!v || *v < kMinScreenSide || *v > kMaxScreenSide)
        return bad(fmt::format("{}: expected pixels from {} to {}, got '{}'", flag, kMinScreenSide,
                               kMaxScreenSide, text->value));
      *side = static_cast<int>(*v);
    }
    // An empty value would silently mean "none" for these; say so instead.
    const std::pair<const char*, const std::string*> paths[] = {
        {"--script", &o.script},           {"--trace", &o.trace},
        {"--ads-profile", &o.ads_profile}, {"--screenshot", &o.screenshot},
        {"--config-url", &o.config_url},   {"--analytics-url", &o.analytics_url}};
    // The count is needed because an absent flag leaves the same empty string as one given with an
    // empty value. A new flag that takes a path or address belongs in the table above.
    for (const auto& [flag, value] : paths)
      if (app.count(flag) > 0 && value->empty())
        return bad(fmt::format("{}: the value must not be empty", flag));
    // By now an empty address can only mean that the flag was absent, so it is skipped. For the
    // others url_allowed supplies the reason that goes into the message.
    for (const auto& [flag, value] :
         {std::pair{"--config-url", &o.config_url}, std::pair{"--analytics-url", &o.analytics_url}}) {
      std::string why;
      if (!value->empty() && !url_allowed(*value, &why))
        return bad(fmt::format("{}: refused: {}", flag, why));
    }
    // The exit code is still unset here, which is how the caller knows to go on and start the
    // game.
    return result;
  } catch (const CLI::CallForHelp&) {
    // CLI11 derives CallForHelp from ParseError, so this handler has to come first; after the
    // other one, --help would end as an error with code 2.
    CliResult r;
    r.exit_code = 0;
    r.message = app.help();
    return r;
  } catch (const CLI::ParseError& e) {
    // Parser messages can hold line breaks, which bad() folds away to keep the promise of a single
    // line.
    return bad(fmt::format("{} (see --help)", e.what()));
  } catch (const std::exception& e) {
    // Catches what the parser does not throw itself, such as a failed allocation or a path error,
    // so that standard exceptions do not reach the caller.
    return bad(e.what());
  }
}

}  // namespace ks
