// Feeds bytes to the automation script parser as the text of a --script file: lines, tokens, quotes,
// numbers and every command's arguments. A script either parses or comes back with one message per bad
// line; it never crashes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/automation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> errors;
  const auto script = ks::Script::parse(text, &errors);
  // Parsed commands hold what the runner relies on: a line number inside the script, checked numbers.
  if (script) {
    for (const ks::Command& c : script->commands())
      if (c.line < 1 || c.source.empty()) __builtin_trap();
  } else if (errors.empty()) {
    __builtin_trap();  // a refused script always says why
  }
  return 0;
}
