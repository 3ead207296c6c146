/*
 * Turns script text into a list of commands and plays them in order against a running engine. Each
 * line is cut into tokens, matched to a command word and checked in full, and one bad line rejects
 * the whole script. The runner then executes the commands one by one and stops at the first
 * failure, which goes to the trace and into the failure message. Waits and the other commands that
 * need frames advance the engine through one step function that enforces the time budget; only
 * quitting bypasses it. A step that fails with an empty reason means that the game has quit, which
 * several commands accept as success.
 */
#include "app/automation.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "app/ad_commands.h"
#include "app/dump.h"
#include "app/numbers.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/widget_group.h"

namespace ks {

namespace {

constexpr double kDefaultTimeout = 30.0;
// An absolute margin for expect-float. The script's value is a double and the saved one a float,
// so 0.1 reads back as about 0.1000000015 and would fail an exact comparison.
constexpr double kFloatTolerance = 1e-4;
// Real-time sums of many frame lengths drift by rounding; a wait counts as done this close to its end.
constexpr double kTimeSlack = 1e-9;
// Pixels farther out than this are a typo, and would not fit the float a touch position is.
constexpr double kMaxTouchPixels = 1.0e6;
// Headless there are no real fingers; this id cannot clash with the first ones a touch screen hands out.
constexpr int kAutomationFinger = 1000;

// Unlike std::isspace, this does not depend on the locale and is defined for negative char values,
// which the bytes of non-ASCII names can be.
bool is_blank(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
}

// The result is a view into the caller's text, so it is valid only as long as that text is.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Splits a line into blank-separated tokens. A token may be double-quoted to hold blanks; inside the
// quotes a backslash escapes a quote or a backslash.
class Tokens {
 public:
  // Keeps a view, not a copy: the line must outlive this object and stay unchanged while tokens
  // are read.
  explicit Tokens(std::string_view line) : rest_(line) {}

  /// The next token, or nothing at the end of the line. A malformed token sets `error`.
  std::optional<std::string> next(std::string& error) {
    skip_blanks();
    if (rest_.empty()) return std::nullopt;
    std::string token;
    // Quotes are special only at the start of a token. In a"b the quote is an ordinary character.
    if (rest_.front() != '"') {
      std::size_t n = 0;
      while (n < rest_.size() && !is_blank(rest_[n])) ++n;
      token.assign(rest_.substr(0, n));
      rest_.remove_prefix(n);
      return token;
    }
    rest_.remove_prefix(1);
    while (!rest_.empty()) {
      const char ch = rest_.front();
      rest_.remove_prefix(1);
      // An empty pair of quotes gives an empty token, which is not the same as no token; callers
      // that cannot use one ask through need_nonempty. Text straight after the closing quote, as
      // in "a"b, is refused rather than split in two.
      if (ch == '"') {
        if (!rest_.empty() && !is_blank(rest_.front())) {
          error = "a closing quote must end the token";
          return std::nullopt;
        }
        return token;
      }
      if (ch == '\\' && !rest_.empty() && (rest_.front() == '"' || rest_.front() == '\\')) {
        token.push_back(rest_.front());
        rest_.remove_prefix(1);
        continue;
      }
      token.push_back(ch);
    }
    error = "a quote is not closed";
    return std::nullopt;
  }

  /// Everything after the tokens read so far, as written (blanks at both ends dropped).
  std::string rest_of_line() {
    skip_blanks();
    // Quotes and backslashes are not interpreted here, so expect-text P "Hi" compares against the
    // text with its quotes. Blanks inside the text are kept.
    std::string out(trim(rest_));
    rest_ = {};
    return out;
  }

 private:
  void skip_blanks() {
    while (!rest_.empty() && is_blank(rest_.front())) rest_.remove_prefix(1);
  }
  std::string_view rest_;
};

struct CommandName {
  std::string_view word;
  CommandKind kind;
};
// Maps the first word of a line to its kind. A new command needs an entry here, a case in
// parse_arguments for its arguments and a case in ScriptRunner::execute for its action.
constexpr CommandName kCommands[] = {
    {"wait", CommandKind::Wait},
    {"wait-frames", CommandKind::WaitFrames},
    {"wait-until", CommandKind::WaitUntilScene},  // refined by its first argument
    {"click", CommandKind::Click},
    {"key", CommandKind::Key},
    {"axis", CommandKind::Axis},
    {"touch", CommandKind::Touch},
    {"set-int", CommandKind::SetInt},
    {"set-float", CommandKind::SetFloat},
    {"set-string", CommandKind::SetString},
    {"expect-int", CommandKind::ExpectInt},
    {"expect-float", CommandKind::ExpectFloat},
    {"expect-string", CommandKind::ExpectString},
    {"expect-active", CommandKind::ExpectActive},
    {"expect-inactive", CommandKind::ExpectInactive},
    {"expect-text", CommandKind::ExpectText},
    {"dump", CommandKind::Dump},
    {"screenshot", CommandKind::Screenshot},
    {"load-scene", CommandKind::LoadScene},
    {"quit", CommandKind::Quit},
    {"ad-close", CommandKind::AdClose},
    {"ad-watch", CommandKind::AdWatch},
    {"consent", CommandKind::Consent},
    {"app-state", CommandKind::AppState},
};

// Reads one line's arguments, with a reason for the first thing that is wrong.
class LineParser {
 public:
  explicit LineParser(std::string_view line) : tokens_(line) {}

  std::optional<std::string> word() { return take(); }

  /// The next token, which must be there; `what` names it in the message.
  bool need(std::string_view what, std::string& out) {
    if (!error_.empty()) return false;
    auto t = take();
    if (!t) {
      // A malformed token has already set its own message; "missing" is meant only for a line that
      // ended too early.
      if (error_.empty()) error_ = fmt::format("missing {}", what);
      return false;
    }
    out = std::move(*t);
    return true;
  }
  bool need_nonempty(std::string_view what, std::string& out) {
    if (!need(what, out)) return false;
    if (out.empty()) return fail(fmt::format("the {} is empty", what));
    return true;
  }
  /// An optional token; false only on a malformed one.
  bool maybe(std::optional<std::string>& out) {
    // Nothing in `out` has two meanings, the end of the line or a malformed token, and only the
    // error tells them apart.
    out = take();
    return error_.empty();
  }
  bool seconds(std::string_view what, double& out, bool allow_zero) {
    std::string t;
    if (!need(what, t)) return false;
    return seconds_value(what, t, out, allow_zero);
  }
  /// Seconds of a wait or a timeout: finite, and at most kMaxWaitSeconds, so no line waits for ever.
  bool seconds_value(std::string_view what, const std::string& t, double& out, bool allow_zero) {
    const auto v = numbers::parse_double(t);
    if (!v || *v < 0.0 || (!allow_zero && *v == 0.0) || *v > kMaxWaitSeconds)
      return fail(fmt::format("expected {} ({} and at most {}), got '{}'", what,
                              allow_zero ? "0 or more" : "more than 0", kMaxWaitSeconds, t));
    out = *v;
    return true;
  }
  bool real(std::string_view what, double& out) {
    std::string t;
    if (!need(what, t)) return false;
    const auto v = numbers::parse_double(t);
    if (!v) return fail(fmt::format("expected {} as a number, got '{}'", what, t));
    out = *v;
    return true;
  }
  bool int32(std::string_view what, std::int64_t& out) {
    std::string t;
    if (!need(what, t)) return false;
    // Parsed as 64 bits and then checked against the 32-bit range, so 3000000000 is read correctly
    // and refused instead of wrapping.
    const auto v = numbers::parse_int64(t);
    if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
      return fail(fmt::format("expected {} as a 32-bit whole number, got '{}'", what, t));
    out = *v;
    return true;
  }
  std::string rest() { return tokens_.rest_of_line(); }
  /// Nothing may follow the arguments.
  bool end() {
    if (!error_.empty()) return false;
    // A leftover token that is itself malformed, such as an unclosed quote, returns nothing but
    // sets the error, so the error is tested once more afterwards.
    if (auto t = take()) return fail(fmt::format("unexpected '{}' after the command", *t));
    return error_.empty();
  }
  // The first error wins, and later ones are dropped. It returns false so that a parser can report
  // and leave in one statement.
  bool fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
  }
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  std::optional<std::string> take() {
    // Once an error is set no further token is read, so a chain of calls cannot carry on past a
    // bad one.
    if (!error_.empty()) return std::nullopt;
    return tokens_.next(error_);
  }
  Tokens tokens_;
  std::string error_;
};

// ad-close [S], ad-watch [S], consent accept|decline [S], app-state background|foreground.
bool parse_ad_arguments(LineParser& p, Command& c) {
  // These two take a choice word first, stored as 1 for accept or foreground and 0 for decline or
  // background; run_ad_command tests it against 0. Only consent goes on to the optional timeout,
  // as app-state waits for nothing.
  if (c.kind == CommandKind::Consent || c.kind == CommandKind::AppState) {
    const bool consent = c.kind == CommandKind::Consent;
    std::string choice;
    if (!p.need(consent ? "accept or decline" : "background or foreground", choice)) return false;
    if (choice == (consent ? "accept" : "foreground"))
      c.integer = 1;
    else if (choice == (consent ? "decline" : "background"))
      c.integer = 0;
    else
      return p.fail(consent ? fmt::format("expected accept or decline, got '{}'", choice)
                            : fmt::format("expected background or foreground, got '{}'", choice));
    c.target = choice;
    if (!consent) return p.end();
  }
  // The default stands unless a timeout is given. An explicit 0 is refused, because the timeout
  // must be more than 0.
  c.number = kDefaultTimeout;
  std::optional<std::string> timeout;
  if (!p.maybe(timeout)) return false;
  if (timeout && !p.seconds_value("a timeout in seconds", *timeout, c.number, false)) return false;
  return p.end();
}

// Fills the fields of `c` that its kind uses, and execute reads them back by the same convention:
// `target` holds a path, key, scene, axis or file, `number` seconds or a real value, `integer` a
// count, an index or a whole number, and `text` the rest of the line. Cases that do not take the
// rest of the line finish with end(), so stray arguments are errors.
bool parse_arguments(LineParser& p, Command& c) {
  switch (c.kind) {
    case CommandKind::Wait:
      return p.seconds("seconds", c.number, true) && p.end();
    case CommandKind::WaitFrames: {
      std::int64_t n = 0;
      if (!p.int32("a frame count", n)) return false;
      if (n < 0 || n > kMaxWaitFrames)
        return p.fail(fmt::format("expected a frame count from 0 to {}, got {}", kMaxWaitFrames, n));
      c.integer = n;
      return p.end();
    }
    case CommandKind::WaitUntilScene:
    case CommandKind::WaitUntilActive: {
      std::string what;
      if (!p.need("what to wait for ('scene' or 'active')", what)) return false;
      // The command table gives both forms the scene kind; the first argument decides the real
      // one, and execute relies on the kind written here.
      if (what == "scene") {
        c.kind = CommandKind::WaitUntilScene;
        if (!p.need_nonempty("scene name or index", c.target)) return false;
        const auto index = numbers::parse_int64(c.target);
        // A number is taken as a build index, and -1 marks a lookup by name. "3" gives 3, "Menu"
        // gives -1 and is looked up by name, and "-2" is refused on the next line because it is a
        // number but not a possible index. The upper limit lets execute cast the index to int
        // without loss.
        c.integer = index && *index >= 0 && *index <= std::numeric_limits<int>::max() ? *index : -1;
        if (index && c.integer < 0) return p.fail(fmt::format("no scene has the index {}", c.target));
      } else if (what == "active") {
        c.kind = CommandKind::WaitUntilActive;
        if (!p.need_nonempty("path", c.target)) return false;
      } else {
        return p.fail(fmt::format("expected 'scene' or 'active' after wait-until, got '{}'", what));
      }
      c.number = kDefaultTimeout;
      std::optional<std::string> timeout;
      if (!p.maybe(timeout)) return false;
      if (timeout && !p.seconds_value("a timeout in seconds", *timeout, c.number, false)) return false;
      return p.end();
    }
    case CommandKind::Click:
    case CommandKind::ExpectActive:
    case CommandKind::ExpectInactive:
      return p.need_nonempty("path", c.target) && p.end();
    case CommandKind::Key: {
      std::string name, action;
      if (!p.need("key name", name) || !p.need("down, up or tap", action)) return false;
      const auto key = key_from_name(name);
      // Key names are resolved while parsing, so a misspelt one is reported before any command has
      // run.
      if (!key) return p.fail(fmt::format("unknown key '{}'", name));
      c.key = *key;
      c.target = name;
      if (action == "down")
        c.key_action = KeyAction::Down;
      else if (action == "up")
        c.key_action = KeyAction::Up;
      else if (action == "tap")
        c.key_action = KeyAction::Tap;
      else
        return p.fail(fmt::format("expected down, up or tap, got '{}'", action));
      return p.end();
    }
    case CommandKind::Axis:
      if (!p.need_nonempty("axis name", c.target)) return false;
      // A misspelt axis would be held by nobody and the run would go on as if it were.
      if (!is_virtual_axis(c.target))
        return p.fail(
            fmt::format("unknown axis '{}' (the axes are {})", c.target, fmt::join(kVirtualAxes, ", ")));
      if (!p.real("the axis value", c.number)) return false;
      if (c.number < -1.0 || c.number > 1.0)
        return p.fail(fmt::format("an axis value goes from -1 to 1, got {}", c.number));
      return p.end();
    case CommandKind::Touch:
      // The pixel's x shares `number` with the other commands; y has a field of its own.
      if (!p.real("x", c.number) || !p.real("y", c.y)) return false;
      if (std::abs(c.number) > kMaxTouchPixels || std::abs(c.y) > kMaxTouchPixels)
        return p.fail(fmt::format("a touch is at pixels from -{0} to {0}, got {1} {2}", kMaxTouchPixels,
                                  c.number, c.y));
      return p.end();
    case CommandKind::SetInt:
    case CommandKind::ExpectInt:
      return p.need_nonempty("key", c.target) && p.int32("the value", c.integer) && p.end();
    case CommandKind::SetFloat:
    case CommandKind::ExpectFloat:
      if (!p.need_nonempty("key", c.target) || !p.real("the value", c.number)) return false;
      // execute casts this value to float, and casting a double beyond the float range is
      // undefined behaviour.
      if (std::abs(c.number) > std::numeric_limits<float>::max())
        return p.fail(fmt::format("the value {} does not fit a 32-bit float", c.number));
      return p.end();
    case CommandKind::SetString:
    case CommandKind::ExpectString:
      if (!p.need_nonempty("key", c.target)) return false;
      // The value may be empty: set-string KEY with nothing after it stores an empty string. No
      // end() is needed, since this takes all that is left.
      c.text = p.rest();
      return true;
    case CommandKind::ExpectText:
      if (!p.need_nonempty("path", c.target)) return false;
      c.text = p.rest();
      return true;
    case CommandKind::Dump: {
      std::optional<std::string> path;
      if (!p.maybe(path)) return false;
      // An empty target is how execute recognises a dump without a path, so an explicit "" must
      // not pass for one.
      if (path && path->empty()) return p.fail("the path is empty");
      c.target = path.value_or("");
      return p.end();
    }
    case CommandKind::Screenshot:
      return p.need_nonempty("file", c.target) && p.end();
    case CommandKind::LoadScene: {
      if (!p.need_nonempty("scene name or index", c.target)) return false;
      const auto index = numbers::parse_int64(c.target);
      // The same rule as for wait-until scene: an index from 0 up, or -1 to go by the name in
      // `target`.
      c.integer = index && *index >= 0 && *index <= std::numeric_limits<int>::max() ? *index : -1;
      if (index && c.integer < 0) return p.fail(fmt::format("no scene has the index {}", c.target));
      return p.end();
    }
    case CommandKind::Quit:
      return p.end();
    case CommandKind::AdClose:
    case CommandKind::AdWatch:
    case CommandKind::Consent:
    case CommandKind::AppState:
      return parse_ad_arguments(p, c);
  }
  return p.fail("unknown command");
}

const char* store_type_name(StoreType t) {
  switch (t) {
    case StoreType::Int:
      return "an int";
    case StoreType::Float:
      return "a float";
    case StoreType::String:
      return "a string";
  }
  return "a value";
}

// Why the saved game may read differently from what was expected: the key is absent or holds another type.
std::string store_note(const Store& store, const std::string& key, StoreType wanted) {
  // Added to a failed expectation, so that a missing key or a wrong type is not mistaken for a
  // wrong value. If expect-int meets a key that holds a string, the message ends with "(the key
  // holds a string)". It is empty when the type matches.
  const auto type = store.type_of(key);
  if (!type) return " (the key is absent)";
  if (*type != wanted) return fmt::format(" (the key holds {})", store_type_name(*type));
  return {};
}

// Meant for an object already known to be inactive in the hierarchy: if its own flag is on, the
// cause must lie further up.
std::string inactive_reason(const SceneObject& o, std::string_view path) {
  return fmt::format("{} is inactive ({})", path,
                     o.active_self() ? "a parent is inactive" : "it is switched off");
}

}  // namespace

std::optional<std::string> parse_command(std::string_view line, Command* out) {
  Command c;
  // The parser reads through a view of this string, so it has to be set before the parser is built
  // and left alone until parsing is done. It is moved out with the command only at the end.
  c.source = std::string(trim(line));
  LineParser p(c.source);
  const auto word = p.word();
  // No word and no error means a blank line; an unclosed quote in first place brings its own
  // message.
  if (!word) return p.error().empty() ? std::string("empty line") : p.error();
  const CommandName* found = nullptr;
  for (const auto& name : kCommands)
    if (name.word == *word) found = &name;
  if (!found) return fmt::format("unknown command '{}'", *word);
  c.kind = found->kind;
  if (!parse_arguments(p, c)) return p.error().empty() ? std::string("bad arguments") : p.error();
  // Written only on success, so a failed parse leaves the caller's command untouched. `out` may be
  // null to check a line only.
  if (out) *out = std::move(c);
  return std::nullopt;
}

std::optional<Script> Script::parse(std::string_view text, std::vector<std::string>* errors) {
  Script script;
  bool ok = true;
  int number = 0;
  std::size_t pos = 0;
  // The bound includes text.size() so that the empty piece after a final newline is visited as
  // well; it is blank and gets skipped. An empty text goes round once in the same way.
  while (pos <= text.size()) {
    const std::size_t nl = text.find('\n', pos);
    const std::string_view line =
        trim(text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos));
    // Blank and comment lines are counted too, so that the numbers in messages match the lines of
    // the script.
    ++number;
    if (!line.empty() && line.front() != '#') {
      Command c;
      if (auto why = parse_command(line, &c)) {
        // Parsing goes on after a bad line, so one pass reports all of them; the result is dropped
        // at the end.
        ok = false;
        if (errors) errors->push_back(fmt::format("script line {}: {}: {}", number, *why, line));
      } else {
        c.line = number;
        script.commands_.push_back(std::move(c));
      }
    }
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  if (!ok) return std::nullopt;
  return script;
}

// --------------------------------------------------------------------------------------------- runner

ScriptRunner::ScriptRunner(Engine& engine, const Script& script, RunOptions options)
    : engine_(engine), script_(script), options_(std::move(options)) {}

int ScriptRunner::run() {
  failure_.clear();
  for (const Command& c : script_.commands()) {
    // Starts empty for each command. The waits depend on this, since they tell a game that quit
    // from a failure by whether the reason is still empty.
    std::string reason;
    if (execute(c, reason)) continue;
    engine_.trace().emit("expect_failed", {{"line", c.line}, {"command", c.source}, {"reason", reason}});
    failure_ = fmt::format("script line {}: {}", c.line, reason);
    return kExitFailed;
  }
  return kExitOk;
}

bool ScriptRunner::out_of_time() const {
  // Without a budget this is never true. With one of 10 s, the time is up from 10 - 1e-9 s, so
  // rounding in the sum of frame lengths does not buy an extra frame.
  return options_.max_seconds && engine_.time().real_time() >= *options_.max_seconds - kTimeSlack;
}

// Fails in two ways that callers must tell apart: the reason stays empty when the game has
// finished and is set when the budget has run out. Hence the `return reason.empty()` after a
// failed step, which accepts the first and reports the second.
bool ScriptRunner::step(std::string& reason) {
  if (engine_.finished()) return false;
  if (out_of_time()) {
    reason =
        fmt::format("the run reached its time limit of {} s before the script ended", *options_.max_seconds);
    return false;
  }
  engine_.frame();
  return true;
}

bool ScriptRunner::wait_seconds(double seconds, std::string& reason) {
  // The end is fixed once from the current time. With frames of 0.25 s, a wait of 1 s begun at
  // 10.0 ends at 11.0 after four frames, and a wait of 0 runs none.
  const double end = engine_.time().real_time() + seconds;
  while (engine_.time().real_time() < end - kTimeSlack)
    if (!step(reason)) return reason.empty();  // the game quitting ends a wait early, and that is fine
  return true;
}

bool ScriptRunner::wait_until(const std::function<bool()>& done, double timeout, const std::string& what,
                              std::string& reason) {
  const double end = engine_.time().real_time() + timeout;
  // The condition is tested before the quit and the timeout, so a condition that already holds
  // costs no frame, and one met by the very last frame still counts.
  while (!done()) {
    if (engine_.finished()) {
      reason = "the game quit while waiting for " + what;
      return false;
    }
    if (engine_.time().real_time() >= end - kTimeSlack) {
      reason = fmt::format("timed out after {} s waiting for {}", timeout, what);
      return false;
    }
    // The loop has just ruled out a finished game, so only the time budget can stop this step, and
    // that sets the reason.
    if (!step(reason)) return false;
  }
  return true;
}

bool ScriptRunner::execute(const Command& c, std::string& reason) {
  Engine& e = engine_;
  Store& store = e.store();
  // Named for its most common use; for other commands it is a store key, a scene, an axis or a
  // file.
  const std::string& path = c.target;
  // Commands on objects share their lookups and their reasons.
  auto find = [&](SceneObject*& out) {
    out = e.find_path(path);
    if (!out) reason = "no object at " + path;
    return out != nullptr;
  };

  switch (c.kind) {
    case CommandKind::Wait:
      return wait_seconds(c.number, reason);

    case CommandKind::WaitFrames:
      for (std::int64_t i = 0; i < c.integer; ++i)
        if (!step(reason)) return reason.empty();
      return true;

    case CommandKind::WaitUntilScene: {
      const std::int64_t index = c.integer;
      // A scene that is not in the build never comes; say so now rather than after the timeout.
      if (index >= 0 ? !e.scenes().has_scene(static_cast<int>(index)) : !e.scenes().has_scene(path)) {
        reason = "there is no scene " + path + " in the build";
        return false;
      }
      const bool ok = wait_until(
          [&] {
            // Asked for again on each check, since running frames can change the active scene or
            // leave none.
            const Scene* s = e.scenes().active();
            return s && (index >= 0 ? s->build_index() == index : s->name() == path);
          },
          c.number, "scene " + path, reason);
      // The scene that is active instead is added to the message, whether the wait timed out, the
      // game quit or the budget ran out.
      if (!ok) {
        const Scene* s = e.scenes().active();
        reason += s ? fmt::format(" (the active scene is {}, index {})", s->name(), s->build_index())
                    : std::string(" (no scene is active)");
      }
      return ok;
    }

    case CommandKind::WaitUntilActive: {
      const bool ok = wait_until(
          [&] {
            // Looked up by path each time, because an object may be created or destroyed while
            // frames run. One that does not exist yet counts as not active, so the wait can also
            // cover its creation.
            const SceneObject* o = e.find_path(path);
            return o && o->active_in_hierarchy();
          },
          c.number, path + " to be active", reason);
      if (!ok && !e.find_path(path)) reason += " (there is no such object)";
      return ok;
    }

    case CommandKind::Click: {
      SceneObject* o = nullptr;
      if (!find(o)) return false;
      if (!o->active_in_hierarchy()) {
        reason = inactive_reason(*o, path);
        return false;
      }
      Button* b = o->get_component<Button>();
      if (!b) {
        reason = path + " has no button";
        return false;
      }
      // Tested before the click, so that a button under an ad or a form is not pressed.
      if (std::string covered = ad_cover_reason(e, *o, path); !covered.empty()) {
        reason = std::move(covered);
        return false;
      }
      if (b->click()) return true;
      // These tests only explain a refusal and run after the click was turned down. They go from
      // the button outwards to the groups around it, ending in a general message when none
      // applies.
      if (!b->enabled())
        reason = "the button at " + path + " is disabled";
      else if (!b->interactable)
        reason = "the button at " + path + " is not interactable";
      else if (!effective_interactable(*o))
        reason = "the button at " + path + " is in a widget group that is not interactable";
      else
        reason = "the button at " + path + " did not take the click";
      return false;
    }

    case CommandKind::Key:
      // A tap passes both conditions and feeds the press and the release with no frame between
      // them. A lone down feeds no release, so the script has to send the up itself.
      if (c.key_action != KeyAction::Up) e.input().feed_key(c.key, true);
      if (c.key_action != KeyAction::Down) e.input().feed_key(c.key, false);
      return true;

    case CommandKind::Axis:
      e.input().feed_axis(path, "automation", static_cast<float>(c.number));
      return true;

    case CommandKind::Touch: {
      // Down and up in one frame would reach the game as a release without a press; give each its frame.
      const glm::vec2 at{static_cast<float>(c.number), static_cast<float>(c.y)};
      e.input().feed_touch(kAutomationFinger, at, TouchPhase::Began);
      // If the game quits during this frame the touch ends here as a success, and the release is
      // not sent.
      if (!step(reason)) return reason.empty();
      e.input().feed_touch(kAutomationFinger, at, TouchPhase::Ended);
      if (!step(reason)) return reason.empty();
      return true;
    }

    case CommandKind::SetInt:
      // The cast loses nothing, as the parser has already held the value to 32 bits.
      store.set_int(path, static_cast<std::int32_t>(c.integer));
      return true;
    case CommandKind::SetFloat:
      store.set_float(path, static_cast<float>(c.number));
      return true;
    case CommandKind::SetString:
      store.set_string(path, c.text);
      return true;

    case CommandKind::ExpectInt: {
      const std::int32_t found = store.get_int(path);
      if (found == c.integer) return true;
      reason = fmt::format("expected {} = {}, found {}{}", path, c.integer, found,
                           store_note(store, path, StoreType::Int));
      return false;
    }
    case CommandKind::ExpectFloat: {
      const float found = store.get_float(path);
      // The subtraction is done in double, so the script's value is not rounded to float first.
      // With 1.5 expected, 1.50005 passes and 1.501 fails.
      if (std::abs(static_cast<double>(found) - c.number) <= kFloatTolerance) return true;
      reason = fmt::format("expected {} = {}, found {}{}", path, c.number, found,
                           store_note(store, path, StoreType::Float));
      return false;
    }
    case CommandKind::ExpectString: {
      const std::string found = store.get_string(path);
      if (found == c.text) return true;
      reason = fmt::format("expected {} = \"{}\", found \"{}\"{}", path, c.text, found,
                           store_note(store, path, StoreType::String));
      return false;
    }

    case CommandKind::ExpectActive: {
      SceneObject* o = nullptr;
      if (!find(o)) return false;
      if (o->active_in_hierarchy()) return true;
      reason = inactive_reason(*o, path);
      return false;
    }
    case CommandKind::ExpectInactive: {
      SceneObject* o = nullptr;
      // The object must exist: a wrong path fails here rather than passing as inactive.
      if (!find(o)) return false;
      if (!o->active_in_hierarchy()) return true;
      reason = path + " is active";
      return false;
    }
    case CommandKind::ExpectText: {
      SceneObject* o = nullptr;
      if (!find(o)) return false;
      const Text* t = o->get_component<Text>();
      if (!t) {
        reason = path + " has no text";
        return false;
      }
      if (t->text() == c.text) return true;
      reason = fmt::format("expected the text at {} to be \"{}\", found \"{}\"", path, c.text, t->text());
      return false;
    }

    case CommandKind::Dump: {
      // Stays null when no path is given, which asks dump_tree for everything instead of one
      // object.
      SceneObject* o = nullptr;
      if (!path.empty() && !find(o)) return false;
      nlohmann::json tree = dump_tree(e, o);
      // Printing has to come before the trace call, which moves the tree away. The trace records a
      // null path for a dump of everything.
      if (options_.print_dumps) std::fprintf(stdout, "%s\n", pretty_json(tree).c_str());
      e.trace().emit("dump", {{"path", path.empty() ? nlohmann::json(nullptr) : nlohmann::json(path)},
                              {"tree", std::move(tree)}});
      return true;
    }

    case CommandKind::Screenshot:
      return take_screenshot(e, options_.screenshot, path, &reason);

    case CommandKind::LoadScene: {
      const std::int64_t index = c.integer;
      // Asked before loading, so an unknown scene fails with a clear reason and no load is
      // requested.
      const bool known =
          index >= 0 ? e.scenes().has_scene(static_cast<int>(index)) : e.scenes().has_scene(path);
      if (!known) {
        reason = "there is no scene " + path + " in the build";
        return false;
      }
      if (index >= 0)
        e.scenes().load(static_cast<int>(index));
      else
        e.scenes().load(path);
      // The load is carried out at the end of a frame, and the new scene's components start in the next:
      // the next command sees the scene as its first frame left it.
      for (int i = 0; i < 2; ++i)
        if (!step(reason)) return reason.empty();
      return true;
    }

    case CommandKind::AdClose:
    case CommandKind::AdWatch:
    case CommandKind::Consent:
    case CommandKind::AppState:
      // Lends the ad commands the runner's own wait, so they obey the same time budget and the
      // same rule for a game that quits.
      return run_ad_command(
          e, c,
          [this](const std::function<bool()>& done, double timeout, const std::string& what,
                 std::string& why) { return wait_until(done, timeout, what, why); },
          reason);

    case CommandKind::Quit:
      e.quit();
      // The quit is carried out at the end of the next frame; the time budget does not hold it back.
      for (int i = 0; i < 8 && !e.finished(); ++i) e.frame();
      if (!e.finished()) reason = "the game did not quit";
      return e.finished();
  }
  reason = "unknown command";
  return false;
}

std::vector<std::string> unknown_scenes(const Script& script, Engine& engine) {
  std::vector<std::string> out;
  for (const Command& c : script.commands()) {
    // Only load-scene lines are looked at. A wait-until for a scene that is not in the build fails
    // when it is executed.
    if (c.kind != CommandKind::LoadScene) continue;
    const bool known = c.integer >= 0 ? engine.scenes().has_scene(static_cast<int>(c.integer))
                                      : engine.scenes().has_scene(c.target);
    if (!known)
      out.push_back(
          fmt::format("script line {}: there is no scene {} in the build: {}", c.line, c.target, c.source));
  }
  return out;
}

int run_script(Engine& engine, const Script& script, std::string* failure) {
  // Default options mean no time budget, no printed dumps and no screenshot hook.
  return run_script(engine, script, RunOptions{}, failure);
}

int run_script(Engine& engine, const Script& script, const RunOptions& options, std::string* failure) {
  ScriptRunner runner(engine, script, options);
  const int code = runner.run();
  // Also written after a successful run, when it is empty, so an old message in the caller's
  // string does not linger.
  if (failure) *failure = runner.failure();
  return code;
}

bool take_screenshot(Engine& engine, const ScreenshotHook& hook, const std::filesystem::path& file,
                     std::string* error) {
  if (!hook) {
    // The renderer plugs its capture in through the hook; until then a script goes on without pictures.
    std::fprintf(stderr, "kickstand: screenshot needs the renderer (%s not written)\n", file.c_str());
    return true;
  }
  // The hook's own message is wrapped with the file name; if it gave none, a general one takes its
  // place, so a failure is not reported blank.
  std::string why;
  if (hook(engine, file, &why)) return true;
  if (error)
    *error = fmt::format("screenshot {}: {}", file.string(), why.empty() ? "could not be taken" : why);
  return false;
}

}  // namespace ks
