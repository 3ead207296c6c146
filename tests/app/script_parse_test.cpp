/*
 * Checks the script grammar without starting an engine. Single lines go through parse_command,
 * driven by one table of accepted lines with the fields they must fill and one of refused lines
 * with a piece of the message they must give. Whole texts go through Script::parse, which adds
 * line numbers, comments, blank lines and line endings. The two report in opposite ways:
 * parse_command returns a reason on failure and nothing on success, while Script::parse returns a
 * script on success and nothing on failure.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/automation.h"

namespace ks {
namespace {

// The defaults let a row name only what its command sets. The remaining fields are still compared,
// so a command must leave the ones it does not use at zero or empty.
struct GoodLine {
  const char* line;
  CommandKind kind;
  std::string target;
  std::string text = {};
  double number = 0.0;
  std::int64_t integer = 0;
};

TEST(ScriptParse, GoodLines) {
  // A scene may be given by name or by index: `Menu` keeps the index at -1, while `1` fills both
  // the target and the index. A wait-until without a timeout gets 30 seconds. In set-string the
  // text after the key keeps its inner spaces and loses those at its ends, so `Name   Ace  Rider `
  // gives `Ace  Rider`, and a `#` there is ordinary text.
  const GoodLine cases[] = {
      {"wait 2.5", CommandKind::Wait, "", "", 2.5},
      {"wait 0", CommandKind::Wait, "", "", 0.0},
      {"wait 3600", CommandKind::Wait, "", "", 3600.0},
      {"wait-frames 12", CommandKind::WaitFrames, "", "", 0.0, 12},
      {"wait-frames 216000", CommandKind::WaitFrames, "", "", 0.0, 216000},
      {"wait-until scene Menu", CommandKind::WaitUntilScene, "Menu", "", 30.0, -1},
      {"wait-until scene 1 4", CommandKind::WaitUntilScene, "1", "", 4.0, 1},
      {"wait-until active Canvas/Panel 2", CommandKind::WaitUntilActive, "Canvas/Panel", "", 2.0},
      {"click \"Level 1/Start Button\"", CommandKind::Click, "Level 1/Start Button"},
      {"click a/\"b\\\"c\"", CommandKind::Click, "a/\"b\\\"c\""},  // quotes only count at a token's start
      {"axis Horizontal -0.5", CommandKind::Axis, "Horizontal", "", -0.5},
      {"axis Fire1 1", CommandKind::Axis, "Fire1", "", 1.0},
      {"touch 640 360.5", CommandKind::Touch, "", "", 640.0},
      {"set-int Currency -2000", CommandKind::SetInt, "Currency", "", 0.0, -2000},
      {"expect-int Currency +7", CommandKind::ExpectInt, "Currency", "", 0.0, 7},
      {"set-float Volume 0.25", CommandKind::SetFloat, "Volume", "", 0.25},
      {"set-string Name   Ace  Rider ", CommandKind::SetString, "Name", "Ace  Rider"},
      {"set-string Name", CommandKind::SetString, "Name", ""},
      {"expect-string Name # not a comment", CommandKind::ExpectString, "Name", "# not a comment"},
      {"expect-text Canvas/Title Level \"7\"", CommandKind::ExpectText, "Canvas/Title", "Level \"7\""},
      {"expect-active Canvas/Panel", CommandKind::ExpectActive, "Canvas/Panel"},
      {"expect-inactive Canvas/Panel", CommandKind::ExpectInactive, "Canvas/Panel"},
      {"dump", CommandKind::Dump, ""},
      {"dump Canvas", CommandKind::Dump, "Canvas"},
      {"screenshot out/menu.png", CommandKind::Screenshot, "out/menu.png"},
      {"load-scene scene2", CommandKind::LoadScene, "scene2", "", 0.0, -1},
      {"load-scene 3", CommandKind::LoadScene, "3", "", 0.0, 3},
      {"\tquit  ", CommandKind::Quit, ""},
  };
  for (const auto& g : cases) {
    SCOPED_TRACE(g.line);
    Command c;
    const auto why = parse_command(g.line, &c);
    // The reason is dereferenced only when the assertion fails, which is just when there is one. A
    // failure here also ends the test, so the later rows are not tried.
    ASSERT_FALSE(why) << *why;
    EXPECT_EQ(c.kind, g.kind);
    EXPECT_EQ(c.target, g.target);
    EXPECT_EQ(c.text, g.text);
    EXPECT_DOUBLE_EQ(c.number, g.number);
    EXPECT_EQ(c.integer, g.integer);
  }

  // The table has no columns for the key, its action or the y of a touch, so these are checked by
  // hand. Key names are accepted here in upper and lower case, unlike command and axis names,
  // where `Wait` and `horizontal` are refused.
  Command key;
  ASSERT_FALSE(parse_command("key ESC tap", &key));
  EXPECT_EQ(key.key, Key::Escape);
  EXPECT_EQ(key.key_action, KeyAction::Tap);
  ASSERT_FALSE(parse_command("key space down", &key));
  EXPECT_EQ(key.key, Key::Space);
  EXPECT_EQ(key.key_action, KeyAction::Down);
  Command touch;
  ASSERT_FALSE(parse_command("touch 10 20", &touch));
  EXPECT_DOUBLE_EQ(touch.y, 20.0);
}

TEST(ScriptParse, BadLinesSayWhy) {
  // Several rows sit just past a limit that GoodLines accepts: 3600 seconds passes and 3600.5 does
  // not, 216000 frames pass and 216001 do not. 2147483648 is one more than the largest 32-bit
  // signed integer, and 1e39 is a valid double but beyond the range of a float.
  const std::pair<const char*, const char*> cases[] = {
      {"jump 3", "unknown command 'jump'"},
      {"Wait 1", "unknown command 'Wait'"},
      {"wait", "missing seconds"},
      {"wait soon", "got 'soon'"},
      {"wait -1", "got '-1'"},
      {"wait nan", "got 'nan'"},
      {"wait 1 2", "unexpected '2'"},
      {"wait-frames 2.5", "got '2.5'"},
      {"wait-frames -3", "from 0 to 216000"},
      // Bounds that keep a headless run from waiting for ever.
      {"wait 1e308", "at most 3600"},
      {"wait 3600.5", "at most 3600"},
      {"wait-frames 216001", "from 0 to 216000"},
      {"wait-until scene Menu 1e308", "at most 3600"},
      {"wait-until active A/B 4000", "at most 3600"},
      {"axis Nope 1", "unknown axis 'Nope' (the axes are Horizontal, Vertical, Fire1)"},
      {"axis horizontal 1", "unknown axis 'horizontal'"},
      {"touch 1e300 0", "from -1000000 to 1000000"},
      {"wait-until", "missing what to wait for"},
      {"wait-until sceen Menu", "expected 'scene' or 'active'"},
      {"wait-until scene", "missing scene name"},
      {"wait-until scene -2", "no scene has the index -2"},
      {"wait-until active Canvas/Panel 0", "timeout"},
      {"wait-until active Canvas/Panel x", "got 'x'"},
      {"click", "missing path"},
      {"click \"\"", "the path is empty"},
      {"click \"Level 1", "a quote is not closed"},
      {"click \"Level\"1", "a closing quote must end the token"},
      {"click A B", "unexpected 'B'"},
      {"key", "missing key name"},
      {"key space", "missing down, up or tap"},
      {"key hyperspace tap", "unknown key 'hyperspace'"},
      {"key space press", "expected down, up or tap, got 'press'"},
      {"axis Horizontal", "missing the axis value"},
      {"axis Horizontal 1.5", "from -1 to 1"},
      {"touch 10", "missing y"},
      {"touch 10 inf", "got 'inf'"},
      {"set-int Currency", "missing the value"},
      {"set-int Currency 12abc", "got '12abc'"},
      {"set-int Currency 2147483648", "32-bit"},
      {"expect-int Currency 0x10", "got '0x10'"},
      {"set-float Volume 1e39", "does not fit a 32-bit float"},
      {"expect-float Volume", "missing the value"},
      {"set-string", "missing key"},
      {"expect-text", "missing path"},
      {"dump A B", "unexpected 'B'"},
      {"screenshot", "missing file"},
      {"quit now", "unexpected 'now'"},
  };
  for (const auto& [line, why] : cases) {
    SCOPED_TRACE(line);
    Command c;
    const auto got = parse_command(line, &c);
    ASSERT_TRUE(got);
    // Only a fragment has to match, so the rest of the message can be reworded without touching
    // the table.
    EXPECT_NE(got->find(why), std::string::npos) << *got;
  }
}

TEST(ScriptParse, WholeScriptReportsEveryBadLineWithItsNumber) {
  const std::string text =
      "# start of a run\r\n"
      "\r\n"
      "wait 1\r\n"
      "   # indented comment\n"
      "click\n"
      "expect-int Currency 2000\n"
      "fly away\n"
      "quit";
  std::vector<std::string> errors;
  EXPECT_FALSE(Script::parse(text, &errors));
  // Two errors from one call show that parsing goes on after the first bad line. The size is
  // asserted because both entries are read next.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "script line 5: missing path: click");
  EXPECT_EQ(errors[1], "script line 7: unknown command 'fly': fly away");

  const auto good = Script::parse("# header\n\nwait 1\r\n  click A/B  \n\nquit\n", &errors);
  ASSERT_TRUE(good);
  ASSERT_EQ(good->commands().size(), 3u);
  EXPECT_EQ(good->commands()[0].line, 3);
  EXPECT_EQ(good->commands()[1].line, 4);
  // The source text is kept without the spaces around it.
  EXPECT_EQ(good->commands()[1].source, "click A/B");
  EXPECT_EQ(good->commands()[2].line, 6);

  // An empty text is a valid script with no commands, and the caller may pass no list for the
  // errors.
  const auto empty = Script::parse("", nullptr);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->commands().empty());
}

}  // namespace
}  // namespace ks
