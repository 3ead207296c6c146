#include "engine/net/json_record.h"

#include <fmt/format.h>

namespace ks::json {

std::string ApplyReport::summary() const {
  if (!parsed) return error;
  if (skipped.empty()) return {};
  std::string out = "skipped ";
  for (std::size_t i = 0; i < skipped.size(); ++i) {
    if (i) out += ", ";
    out += skipped[i];
  }
  return out;
}

std::string redacted(std::string_view secret) { return fmt::format("<redacted> ({} chars)", secret.size()); }

bool depth_within(std::string_view text, int max_depth) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        if (++depth > max_depth) return false;
        break;
      case ']':
      case '}': --depth; break;
      default: break;
    }
  }
  return true;
}

bool parse_object(std::string_view text, nlohmann::json& out, std::string& error) {
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    error = "the text is empty";
    return false;
  }
  if (!depth_within(text)) {
    error = fmt::format("the text is nested deeper than {} levels", kMaxDepth);
    return false;
  }
  // The parser stops at a NUL byte as if the text ended there; a text that holds one is not JSON.
  if (text.find('\0') != std::string_view::npos) {
    error = "the text is not JSON";
    return false;
  }
  out = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (out.is_discarded()) {
    error = "the text is not JSON";
    return false;
  }
  if (!out.is_object()) {
    error = fmt::format("expected a JSON object, got {}", type_name_of(out));
    return false;
  }
  return true;
}

const char* type_name_of(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "a whole number";
    case nlohmann::json::value_t::number_float: return "a number with a fraction";
    case nlohmann::json::value_t::binary: return "binary data";
    case nlohmann::json::value_t::discarded: return "nothing";
  }
  return "something else";
}

}  // namespace ks::json
