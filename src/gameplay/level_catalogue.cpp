#include "src/gameplay/level_catalogue.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace levels {

namespace {

std::filesystem::path file_of(int level) { return folder() / ("level" + std::to_string(level) + ".json"); }

// Whether the top-level object of a level file has a "coin_target": read from the text as it stands, without
// building any of it (a dressed level is large, and every level is asked at the gameplay scene's start).
// Strings are stepped over whole, escapes included, so braces and commas inside them do not count; only a
// string at the top level where a member's name goes, followed by a colon, is a key.
bool has_coin_target(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  constexpr std::string_view kKey = "coin_target";
  int depth = 0;
  bool object = false;  // the top level is an object
  bool name_next = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      std::size_t end = i + 1;
      while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
      if (end >= text.size()) return false;
      if (depth == 1 && object && name_next) {
        std::size_t after = end + 1;
        while (after < text.size() && std::isspace(static_cast<unsigned char>(text[after]))) ++after;
        if (after < text.size() && text[after] == ':' &&
            std::string_view(text).substr(i + 1, end - i - 1) == kKey)
          return true;
      }
      name_next = false;
      i = end;
    } else if (c == '{' || c == '[') {
      if (++depth == 1) object = name_next = c == '{';
    } else if (c == '}' || c == ']') {
      if (--depth <= 0) return false;
    } else if (c == ',' && depth == 1) {
      name_next = object;
    }
  }
  return false;
}

// The count needs only the files' names, so the command line and the menu do not read any level; the
// coin levels are read at their first question (the gameplay scene, which reads every level anyway).
const std::vector<int>& coin_levels() {
  static const std::vector<int> coins = [] {
    std::vector<int> out;
    for (int level = 1; level <= count(); ++level)
      if (has_coin_target(file_of(level))) out.push_back(level);
    return out;
  }();
  return coins;
}

}  // namespace

std::filesystem::path folder() { return std::filesystem::path(KS_ASSET_DIR) / "levels"; }

int count() {
  static const int n = [] {
    int last = 0;
    std::error_code ec;
    while (std::filesystem::is_regular_file(file_of(last + 1), ec)) ++last;
    return last;
  }();
  return n;
}

bool is_coin_level(int level) { return coin_index(level) >= 0; }

int coin_index(int level) {
  const auto& coins = coin_levels();
  for (std::size_t k = 0; k < coins.size(); ++k)
    if (coins[k] == level) return static_cast<int>(k);
  return -1;
}

int max_level_passed() { return count() + 1; }

}  // namespace levels
