/*
 * Turns JSON text into a flat list of tokens that a record overwrite can walk, and builds the
 * lookup and report texts that go with it. `Tape::parse` screens the text, then the parser's
 * events go through `TapeBuilder`, which appends to the tape's own buffers and closes each
 * container by its index. `NameIndex` maps document keys to schema positions, and `Path` spells
 * out a member's place when one is skipped. `parse_object` is a separate route that yields a
 * library tree instead of a tape. Failures come back as false with a message.
 */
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

// Recurses to the root, whose empty name adds no leading dot. A member "list", its element 0 and
// that element's member "name" give "list", "list[0]" and "list[0].name".
std::string Path::str() const {
  if (!parent) return std::string(name);
  std::string out = parent->str();
  if (index >= 0) return out + "[" + std::to_string(index) + "]";
  if (!out.empty()) out += '.';
  return out += name;
}

namespace {

std::size_t hash_of(std::string_view s) {
  std::size_t h = 1469598103934665603ull;  // FNV-1a
  // The cast keeps bytes of 0x80 and above from being sign-extended where char is signed.
  for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

}  // namespace

NameIndex::NameIndex(std::vector<std::string_view> names) : names_(std::move(names)) {
  // A power of two, so `& (n - 1)` acts as the modulo, and at least twice the names: 4 names get 8
  // slots, 5 get 16. At least half the slots stay empty, which is what ends the probing in `find`.
  std::size_t n = 8;
  while (n < names_.size() * 2) n *= 2;
  slots_.assign(n, 0);
  for (std::size_t i = 0; i < names_.size(); ++i) {
    std::size_t s = hash_of(names_[i]) & (n - 1);
    while (slots_[s] != 0) s = (s + 1) & (n - 1);
    slots_[s] = static_cast<std::int32_t>(i) + 1;
  }
}

int NameIndex::find(std::string_view name, std::size_t hint) const {
  // The bound check matters: after the last member is matched, the caller's hint equals the schema
  // size.
  if (hint < names_.size() && names_[hint] == name) return static_cast<int>(hint);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = hash_of(name) & mask;; s = (s + 1) & mask) {
    const std::int32_t slot = slots_[s];
    if (slot == 0) return -1;
    if (names_[static_cast<std::size_t>(slot - 1)] == name) return slot - 1;
  }
}

// Builds a tape from the parser's events. Containers are closed through a stack of their token indices.
struct TapeBuilder {
  using json = nlohmann::json;
  std::vector<Token>& tokens;
  std::string& chars;
  // Indices rather than pointers, since `tokens` may reallocate while a container is still open.
  std::vector<std::uint32_t>& open;
  int max_depth;
  bool too_deep = false;

  void push(Token t) {
    const auto at = static_cast<std::uint32_t>(tokens.size());
    // Right for scalars and keys; `finish` replaces it for containers.
    t.end = at + 1;
    // Arrays count their elements here; objects count members in `push_text`, once per key, so a
    // repeated key counts twice.
    if (!open.empty() && t.kind != Token::Kind::Key) {
      Token& parent = tokens[open.back()];
      if (parent.kind == Token::Kind::Array) ++parent.count;
    }
    tokens.push_back(t);
  }
  void push_text(Token::Kind kind, const std::string& text) {
    Token t;
    t.kind = kind;
    // The offset must be taken before the text is appended. A view would dangle when `chars`
    // grows.
    t.text = {static_cast<std::uint32_t>(chars.size()), static_cast<std::uint32_t>(text.size())};
    chars += text;
    if (kind == Token::Kind::Key) ++tokens[open.back()].count;
    push(t);
  }
  bool start(Token::Kind kind) {
    // With a limit of 64 the 65th open container is refused. Returning false stops the parser, and
    // the flag tells this apart from a syntax error.
    if (static_cast<int>(open.size()) >= max_depth) {
      too_deep = true;
      return false;
    }
    Token t;
    t.kind = kind;
    // Pushed before it is opened, so a container counts as an element of its parent and not of
    // itself.
    push(t);
    open.push_back(static_cast<std::uint32_t>(tokens.size() - 1));
    return true;
  }
  bool finish() {
    // For {"a":[1,2]} the tokens are object 0, key 1, array 2 and numbers 3 and 4; both containers
    // end at 5.
    tokens[open.back()].end = static_cast<std::uint32_t>(tokens.size());
    open.pop_back();
    return true;
  }

  bool null() {
    push(Token{});
    return true;
  }
  bool boolean(bool v) {
    Token t;
    t.kind = Token::Kind::Boolean;
    t.boolean = v;
    push(t);
    return true;
  }
  // The parser sends negative whole numbers here and the others to `number_unsigned`; one too
  // large for 64 bits arrives as a float.
  bool number_integer(json::number_integer_t v) {
    Token t;
    t.kind = Token::Kind::Integer;
    t.integer = v;
    push(t);
    return true;
  }
  bool number_unsigned(json::number_unsigned_t v) {
    Token t;
    t.kind = Token::Kind::Unsigned;
    t.unsigned_integer = v;
    push(t);
    return true;
  }
  bool number_float(json::number_float_t v, const json::string_t& /*text*/) {
    Token t;
    t.kind = Token::Kind::Float;
    t.number = v;
    push(t);
    return true;
  }
  bool string(json::string_t& v) {
    push_text(Token::Kind::String, v);
    return true;
  }
  bool binary(json::binary_t& /*v*/) { return false; }  // never in a JSON text
  bool start_object(std::size_t /*elements*/) { return start(Token::Kind::Object); }
  bool key(json::string_t& v) {
    push_text(Token::Kind::Key, v);
    return true;
  }
  bool end_object() { return finish(); }
  bool start_array(std::size_t /*elements*/) { return start(Token::Kind::Array); }
  bool end_array() { return finish(); }
  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                   const json::exception& /*ex*/) {
    return false;
  }
};

// Clearing keeps the buffers' capacity but invalidates every `Value` from the previous parse.
// After a failure the tape may hold a partial list, which must not be walked.
bool Tape::parse(std::string_view text, std::string& error, int max_depth) {
  tokens_.clear();
  chars_.clear();
  open_.clear();
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    error = "the text is empty";
    return false;
  }
  // The parser stops at a NUL byte as if the text ended there; a text that holds one is not JSON.
  if (text.find('\0') != std::string_view::npos) {
    error = "the text is not JSON";
    return false;
  }
  TapeBuilder builder{tokens_, chars_, open_, max_depth};
  const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
  // Tested first because a depth stop also makes `ok` false and would be reported as bad JSON.
  if (builder.too_deep) {
    error = fmt::format("the text is nested deeper than {} levels", max_depth);
    return false;
  }
  if (!ok || tokens_.empty()) {
    error = "the text is not JSON";
    return false;
  }
  if (tokens_[0].kind != Token::Kind::Object) {
    error = fmt::format("expected a JSON object, got {}", type_name_of(root()));
    return false;
  }
  return true;
}

// One tape per thread, so threads don't disturb each other; a second parse on the same thread,
// made during a walk, would.
Tape& Tape::scratch() {
  thread_local Tape tape;
  return tape;
}

const char* type_name_of(Value v) {
  switch (v.kind()) {
    case Token::Kind::Null:
      return "null";
    case Token::Kind::Object:
      return "an object";
    case Token::Kind::Array:
      return "an array";
    case Token::Kind::String:
    case Token::Kind::Key:
      return "a string";
    case Token::Kind::Boolean:
      return "a boolean";
    case Token::Kind::Integer:
    case Token::Kind::Unsigned:
      return "a whole number";
    case Token::Kind::Float:
      return "a number with a fraction";
  }
  return "something else";
}

std::string redacted(std::string_view secret) { return fmt::format("<redacted> ({} chars)", secret.size()); }

// Only counts brackets, without matching their kinds; malformed text can pass and is left to the
// parser.
bool depth_within(std::string_view text, int max_depth) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // Skips the escaped character, so \" does not end the string.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > max_depth) return false;
        break;
      case ']':
      case '}':
        --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

// The early refusals leave `out` untouched; once the parser has run, `out` is replaced even when
// the result is false.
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
  // With exceptions off, a syntax error yields a discarded value, tested next.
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
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::object:
      return "an object";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "a whole number";
    case nlohmann::json::value_t::number_float:
      return "a number with a fraction";
    case nlohmann::json::value_t::binary:
      return "binary data";
    case nlohmann::json::value_t::discarded:
      return "nothing";
  }
  return "something else";
}

}  // namespace ks::json
