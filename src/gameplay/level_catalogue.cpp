#include "src/gameplay/level_catalogue.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

namespace levels {

namespace {

std::filesystem::path file_of(int level) { return folder() / ("level" + std::to_string(level) + ".json"); }

// Only the top-level "coin_target" is kept: the rest of a dressed level file (most of its size) is
// thrown away as it is read.
bool has_coin_target(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  using json = nlohmann::json;
  const json::parser_callback_t keep = [](int depth, json::parse_event_t event, json& parsed) {
    if (depth == 1 && event == json::parse_event_t::key) return parsed == "coin_target";
    return true;
  };
  const json doc = json::parse(text, keep, /*allow_exceptions=*/false);
  return doc.is_object() && doc.contains("coin_target");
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
