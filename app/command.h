#pragma once
// One parsed line of an automation script (the commands are listed in automation.h): what the script
// parser makes and the runners carry out.
#include <cstdint>
#include <string>

#include "engine/input/input.h"

namespace ks {

enum class CommandKind : std::uint8_t {
  Wait,
  WaitFrames,
  WaitUntilScene,
  WaitUntilActive,
  Click,
  Key,
  Axis,
  Touch,
  SetInt,
  SetFloat,
  SetString,
  ExpectInt,
  ExpectFloat,
  ExpectString,
  ExpectActive,
  ExpectInactive,
  ExpectText,
  Dump,
  Screenshot,
  Quit,
  AdClose,
  AdWatch,
  Consent,
  AppState,
  LoadScene
};

enum class KeyAction : std::uint8_t { Down, Up, Tap };

/// One parsed line. Which fields mean something depends on the kind (see the comments).
struct Command {
  CommandKind kind = CommandKind::Quit;
  int line = 0;        // 1-based line number in the script
  std::string source;  // the line as written, without surrounding blanks
  /// Object path, store key, axis name, scene name, or file, by kind. Empty `dump` means everything.
  std::string target;
  /// String values and texts (set-string, expect-string, expect-text).
  std::string text;
  /// Seconds (wait, wait-until and ad command timeouts), float values, the axis value, touch x.
  double number = 0.0;
  double y = 0.0;  // touch y
  /// Frames (wait-frames), int values (set-int, expect-int), the scene index (wait-until scene, load-scene;
  /// -1: by name), 1 for consent accept and app-state foreground, 0 for decline and background.
  std::int64_t integer = 0;
  Key key = Key::Unknown;
  KeyAction key_action = KeyAction::Tap;
};

}  // namespace ks
