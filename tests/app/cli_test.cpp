/*
 * Checks how command-line arguments become either a set of options or a reason to stop. A parse
 * that lets the game run leaves the exit code unset, while a stop carries a code and a message: 0
 * for help and version, 2 for a bad flag. The tests go through one helper that supplies the
 * program name, and they need no engine. The default data directory is tested apart, as a function
 * of two strings, so the real environment plays no part.
 */
#include "app/cli.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ks {
namespace {

// Takes the arguments by value so it can put the program name in front, where argv[0] stands in a
// real call.
CliResult parse(std::vector<const char*> args) {
  args.insert(args.begin(), "kickstand");
  return parse_cli(static_cast<int>(args.size()), args.data());
}

// Mixes the two spellings, a value as the next argument and a value after an equals sign, so both
// are covered in one call.
TEST(Cli, ReadsEveryFlag) {
  const CliResult r = parse({"--headless",
                             "--data-dir",
                             "/tmp/ks",
                             "--frame-dt",
                             "0.02",
                             "--seed",
                             "42",
                             "--trace=out.jsonl",
                             "--max-seconds",
                             "90",
                             "--config-url",
                             "https://config.example/app.json",
                             "--offline",
                             "--ads-profile",
                             "ads.json",
                             "--screenshot",
                             "shot.png",
                             "--autopilot",
                             "--level",
                             "32",
                             "--quality",
                             "low",
                             "--render-scale",
                             "0.35",
                             "--frame-scale=0.5",
                             "--rider",
                             "no-brakes",
                             "--width",
                             "800",
                             "--height=360"});
  // This asks whether a code is present at all, so even a code of 0 fails here: the game would
  // exit instead of running.
  ASSERT_FALSE(r.exit_code) << r.message;
  const Options& o = r.options;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.data_dir, "/tmp/ks");
  EXPECT_DOUBLE_EQ(o.frame_dt, 0.02);
  EXPECT_EQ(o.seed, 42u);
  // A script goes without the autopilot (it drives the run on its own).
  EXPECT_EQ(parse({"--script", "-", "--level", "3"}).options.script, "-");
  EXPECT_EQ(o.trace, "out.jsonl");
  EXPECT_EQ(o.max_seconds, 90.0);
  EXPECT_EQ(o.config_url, "https://config.example/app.json");
  EXPECT_TRUE(o.offline);
  EXPECT_EQ(o.ads_profile, "ads.json");
  EXPECT_EQ(o.screenshot, "shot.png");
  EXPECT_TRUE(o.autopilot);
  EXPECT_EQ(o.level, 32);
  // The value is the place in the list Low, Medium, High, Ultra, counted from zero, so low gives
  // 0.
  EXPECT_EQ(o.quality, 0);  // letter case does not matter
  // If the flag was lost, the fallback of 0 fails the comparison, where reading an empty optional
  // would be undefined.
  EXPECT_FLOAT_EQ(o.render_scale.value_or(0.0f), 0.35f);
  EXPECT_FLOAT_EQ(o.frame_scale.value_or(0.0f), 0.5f);
  EXPECT_EQ(o.rider, "no-brakes");
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 360);

  // With no arguments the optional settings stay unset instead of taking a number, so the game can
  // tell a player's choice from none.
  const CliResult d = parse({});
  ASSERT_FALSE(d.exit_code);
  EXPECT_FALSE(d.options.headless);
  EXPECT_DOUBLE_EQ(d.options.frame_dt, 1.0 / 60.0);
  EXPECT_FALSE(d.options.max_seconds);
  EXPECT_FALSE(d.options.level);
  EXPECT_FALSE(d.options.quality);
  EXPECT_FALSE(d.options.render_scale);
  EXPECT_FALSE(d.options.frame_scale);
  EXPECT_EQ(d.options.width, 1280);
  EXPECT_EQ(d.options.height, 720);
  EXPECT_FALSE(d.options.data_dir.empty());
}

TEST(Cli, BadFlagsExitWithTwoAndNameTheFlag) {
  // Many of these sit at the edge of a range. Level 33 is refused where 32 passes above, and the
  // seed 18446744073709551616 is 2 to the power 64, one more than 64 bits can hold. Others are
  // numbers only in part, like 1/60, and must not be read up to the first odd character. The last
  // few are flags that are valid alone but not in that combination.
  const std::vector<std::vector<const char*>> cases = {
      {"--bogus"},
      {"--headless", "stray"},
      {"--frame-dt"},
      {"--frame-dt", "0"},
      {"--frame-dt", "-0.1"},
      {"--frame-dt", "nan"},
      {"--frame-dt", "1/60"},
      {"--frame-dt", "0.5"},
      {"--frame-dt", "1e-9"},  // a run that would never reach the menu
      {"--frame-dt", "0.0009"},
      {"--seed", "-1"},
      {"--seed", "18446744073709551616"},
      {"--seed", "ten"},
      {"--max-seconds", "0"},
      {"--max-seconds", "inf"},
      {"--level", "0"},
      {"--level", "33"},
      {"--level", "1.5"},
      {"--data-dir", ""},
      {"--script", ""},
      {"--trace", ""},
      {"--config-url", "ftp://x"},
      {"--quality", "Potato"},
      {"--quality", ""},
      {"--render-scale", "0.2"},
      {"--render-scale", "1.5"},
      {"--frame-scale", "nan"},
      {"--frame-scale", "half"},
      {"--width", "239"},
      {"--width", "7681"},
      {"--width", "800.5"},
      {"--height", "-360"},
      {"--height", ""},
      {"--rider", "reckless", "--autopilot"},
      {"--rider", "throttle"},           // only the autopilot rides in a style
      {"--script", "-", "--autopilot"},  // it would never run
  };
  for (const auto& args : cases) {
    const CliResult r = parse(args);
    const std::string flag = args[0];
    // A case may be a lone flag, so the second argument is read only when there is one.
    SCOPED_TRACE(flag + " " + (args.size() > 1 ? args[1] : ""));
    ASSERT_EQ(r.exit_code, 2);
    // An error is a single line that starts with the program's name, and it carries no newline of
    // its own, unlike the version text.
    EXPECT_EQ(r.message.find('\n'), std::string::npos) << r.message;
    EXPECT_TRUE(r.message.starts_with("kickstand: ")) << r.message;
    // In that case the flag itself is fine and the loose word after it is at fault, so the message
    // has to name the word.
    const std::string named = flag == "--headless" ? "stray" : flag;
    EXPECT_NE(r.message.find(named), std::string::npos) << r.message;
  }
}

TEST(Cli, HelpAndVersionExitWithZero) {
  const CliResult v = parse({"--version"});
  EXPECT_EQ(v.exit_code, 0);
  EXPECT_EQ(v.message, "kickstand 0.1.0\n");
  const CliResult h = parse({"--help"});
  EXPECT_EQ(h.exit_code, 0);
  // The list is kept by hand, so a new flag is covered only when it is added here too.
  for (const char* flag :
       {"--headless",    "--data-dir",   "--frame-dt",     "--seed",          "--script",      "--trace",
        "--max-seconds", "--config-url", "--offline",      "--analytics-url", "--ads-profile", "--no-ads",
        "--screenshot",  "--autopilot",  "--rider",        "--level",         "--quality",     "--width",
        "--height",      "--version",    "--render-scale", "--frame-scale"})
    EXPECT_NE(h.message.find(flag), std::string::npos) << flag;
  // Every trace event the game writes is named.
  for (const char* ev :
       {"scene", "panel", "active", "store", "log", "time_scale", "open_url", "share", "http", "config",
        "analytics", "ad (", "consent", "landing (", "dump", "expect_failed", "quit."})
    EXPECT_NE(h.message.find(ev), std::string::npos) << ev;
  EXPECT_NE(h.message.find("Low, Medium, High, Ultra"), std::string::npos);
  EXPECT_NE(h.message.find("full, throttle, no-brakes, no-air-lean"), std::string::npos);
}

// The first argument stands for XDG_DATA_HOME and the second for HOME. A relative data path is
// passed over just like an empty one, as the XDG rules ask, and with neither usable the result is
// a directory relative to where the game was started.
TEST(Cli, DefaultDataDirFollowsXdg) {
  EXPECT_EQ(default_data_dir("/data", "/home/rider"), "/data/kickstand");
  EXPECT_EQ(default_data_dir("", "/home/rider"), "/home/rider/.local/share/kickstand");
  EXPECT_EQ(default_data_dir("relative/dir", "/home/rider"), "/home/rider/.local/share/kickstand");
  EXPECT_EQ(default_data_dir("", ""), "kickstand-data");
}

}  // namespace
}  // namespace ks
