#pragma once
// Strict number reading for flags and script lines: the whole text must be the number, in plain decimal,
// and floating values must be finite. Anything else reads as nothing, so a typo is reported, never guessed.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

namespace ks::numbers {

[[nodiscard]] inline std::optional<double> parse_double(std::string_view text) {
  // from_chars takes no leading '+'; accept it, people write "+0.5".
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0.0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

[[nodiscard]] inline std::optional<std::int64_t> parse_int64(std::string_view text) {
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

[[nodiscard]] inline std::optional<std::uint64_t> parse_uint64(std::string_view text) {
  if (text.size() > 1 && text.front() == '+') text.remove_prefix(1);
  // from_chars on an unsigned type refuses a '-', so "-1" never wraps around to a huge value.
  if (text.empty() || text.front() == '-') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace ks::numbers
