// Feeds bytes to the level loader as the text of a level file: the JSON, every list and field of a level,
// the caps on counts. Whatever the bytes, it must come back with problems, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/gameplay/level_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> problems;
  // Level 1 is as good as any: the number only matters for the "says N, the file is level M" check.
  (void)parse_level_text(text, 1, problems);
  return 0;
}
