#pragma once
// JSON overwrite of records. A record lists its serialised members once, in declared order:
//
//   const ks::json::Schema<GameTunner>& GameTunner::json_schema() {
//     static const ks::json::Schema<GameTunner> schema{KS_JSON_FIELD(GameTunner, completeAdFrequency), ...};
//     return schema;
//   }
//
// and that one table serves the overwrite from a document, the compact JSON of the current values and the
// trace. The overwrite rule: members the document names take its value, the others keep theirs, unknown
// keys are ignored, lists are replaced whole, nested records are overwritten member by member. A member
// whose value has the wrong type (or is out of range) is skipped and reported; the document's other members
// still apply. Nothing here throws.
//
// Depends on nlohmann/json and glm only.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

namespace ks::json {

/// The dumps keep the members in declared order.
using Ordered = nlohmann::ordered_json;

/// Documents nested deeper than this are refused (the records are at most four deep).
inline constexpr int kMaxDepth = 64;

/// What an overwrite did.
struct ApplyReport {
  /// False when the text was not a JSON object (then nothing changed and `error` says why).
  bool parsed = false;
  std::string error;
  /// Members named by the document that were left as they were, each as "name (why)".
  std::vector<std::string> skipped;
  /// Members that took the document's value.
  int applied = 0;
  /// One line for the log when something was wrong, empty otherwise.
  [[nodiscard]] std::string summary() const;
};

// ------------------------------------------------------------------------------------------ the tape
//
// A document is parsed once, by the parser's event interface, into a flat list of tokens (no tree of
// values), and the overwrite then walks that list. Nothing reaches a record unless the whole text parsed,
// so a truncated document changes nothing. The list and its text buffer are kept between parses.

/// One token: a value, or an object member's key. Containers know where their last token ends.
struct Token {
  enum class Kind : std::uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Key, Object, Array };
  Kind kind = Kind::Null;
  bool boolean = false;
  /// Elements of an array, members of an object.
  std::uint32_t count = 0;
  /// One past the last token of this value (the next sibling).
  std::uint32_t end = 0;
  struct Span {
    std::uint32_t offset, length;
  };
  union {
    std::int64_t integer = 0;
    std::uint64_t unsigned_integer;
    double number;
    Span text;  // String and Key: a piece of the tape's text buffer
  };
};

class Tape;

/// A value inside a parsed document. Cheap to copy; valid while its tape is not parsed again.
class Value {
 public:
  Value(const Tape& tape, std::uint32_t at) : tape_(&tape), at_(at) {}
  [[nodiscard]] Token::Kind kind() const;
  [[nodiscard]] bool is_object() const { return kind() == Token::Kind::Object; }
  [[nodiscard]] bool is_array() const { return kind() == Token::Kind::Array; }
  [[nodiscard]] bool is_number() const {
    const Token::Kind k = kind();
    return k == Token::Kind::Integer || k == Token::Kind::Unsigned || k == Token::Kind::Float;
  }
  [[nodiscard]] const Token& token() const;
  /// A number as a double, whatever its kind.
  [[nodiscard]] double as_double() const;
  /// The text of a string or a key.
  [[nodiscard]] std::string_view text() const;
  /// Elements of an array, members of an object.
  [[nodiscard]] std::uint32_t size() const { return token().count; }
  [[nodiscard]] const Tape& tape() const { return *tape_; }
  [[nodiscard]] std::uint32_t index() const { return at_; }

  /// Visits an object's members in document order: f(std::string_view key, Value value).
  template <class F>
  void for_each_member(F&& f) const;
  /// Visits an array's elements in order: f(std::size_t index, Value value); stops early when f returns
  /// false. Returns false when it stopped early.
  template <class F>
  bool for_each_element(F&& f) const;

 private:
  const Tape* tape_;
  std::uint32_t at_;
};

class Tape {
 public:
  /// Parses `text` as one JSON object; false with `error` when it is empty, not JSON, nested deeper than
  /// `max_depth` or not an object. Never throws.
  bool parse(std::string_view text, std::string& error, int max_depth);
  [[nodiscard]] Value root() const { return Value(*this, 0); }
  [[nodiscard]] const Token& at(std::uint32_t i) const { return tokens_[i]; }
  [[nodiscard]] std::string_view text(const Token& t) const {
    return {chars_.data() + t.text.offset, t.text.length};
  }

  /// The calling thread's tape, reused by every overwrite on it (the overwrite calls out to nothing).
  static Tape& scratch();

 private:
  friend struct TapeBuilder;
  std::vector<Token> tokens_;
  std::string chars_;
  std::vector<std::uint32_t> open_;  // the containers being parsed
};

inline const Token& Value::token() const { return tape_->at(at_); }
inline Token::Kind Value::kind() const { return token().kind; }
inline std::string_view Value::text() const { return tape_->text(token()); }
inline double Value::as_double() const {
  const Token& t = token();
  switch (t.kind) {
    case Token::Kind::Integer:
      return static_cast<double>(t.integer);
    case Token::Kind::Unsigned:
      return static_cast<double>(t.unsigned_integer);
    case Token::Kind::Float:
      return t.number;
    default:
      return 0.0;
  }
}

template <class F>
void Value::for_each_member(F&& f) const {
  const std::uint32_t end = token().end;
  // Members are a key token followed by the value's tokens.
  for (std::uint32_t k = at_ + 1; k < end; k = tape_->at(k + 1).end)
    f(tape_->text(tape_->at(k)), Value(*tape_, k + 1));
}

template <class F>
bool Value::for_each_element(F&& f) const {
  const std::uint32_t end = token().end;
  std::size_t i = 0;
  for (std::uint32_t e = at_ + 1; e < end; e = tape_->at(e).end)
    if (!f(i++, Value(*tape_, e))) return false;
  return true;
}

/// Where a member sits in the document, for the report ("cross_Promotion_Data[0].gameName"); only spelled
/// out when something is skipped.
struct Path {
  const Path* parent = nullptr;
  std::string_view name;
  /// An element of the parent list when >= 0.
  std::ptrdiff_t index = -1;
  [[nodiscard]] std::string str() const;
};

/// One serialised member of a record R.
template <class R>
struct Field {
  std::string_view name;
  /// Writes the document's value into the member; false (member untouched) with `why` on a wrong value.
  bool (*load)(R& record, Value value, std::string& why, ApplyReport& report, const Path& path);
  void (*dump)(const R& record, Ordered& out, bool redact);
  /// A key or anything that acts as one: dumped as "<redacted>" with its length when redacting.
  bool secret = false;
};

template <class R>
using Schema = std::vector<Field<R>>;

/// The text that stands for a secret in dumps, logs and the trace.
[[nodiscard]] std::string redacted(std::string_view secret);

/// Refuses texts nested deeper than kMaxDepth without building anything (strings are skipped properly).
[[nodiscard]] bool depth_within(std::string_view text, int max_depth = kMaxDepth);

/// Parses `text` as a JSON object; false with `error` when it is empty, not JSON, too deep or not an
/// object.
bool parse_object(std::string_view text, nlohmann::json& out, std::string& error);

/// Finds a member of a schema by name: built once per record type.
class NameIndex {
 public:
  template <class R>
  static const NameIndex& of() {
    static const NameIndex index = [] {
      std::vector<std::string_view> names;
      for (const Field<R>& f : R::json_schema()) names.push_back(f.name);
      return NameIndex(std::move(names));
    }();
    return index;
  }
  /// The member's position in the schema, or -1. `hint` is tried first (documents usually follow the
  /// declared order).
  [[nodiscard]] int find(std::string_view name, std::size_t hint) const;
  [[nodiscard]] std::size_t size() const { return names_.size(); }

 private:
  explicit NameIndex(std::vector<std::string_view> names);
  std::vector<std::string_view> names_;
  std::vector<std::int32_t> slots_;  // open addressing: schema position + 1, 0 for empty
};

// ------------------------------------------------------------------------------------------- codecs

/// Enumerations travel as their integer codes; a record's enum type declares its range with this.
template <class E>
struct EnumRange;  // { static constexpr int min = 0, max = N; }

template <class T, class = void>
struct has_schema : std::false_type {};
template <class T>
struct has_schema<T, std::void_t<decltype(T::json_schema())>> : std::true_type {};

template <class T, class = void>
struct has_enum_range : std::false_type {};
template <class T>
struct has_enum_range<T, std::void_t<decltype(EnumRange<T>::max)>> : std::true_type {};

template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};

const char* type_name_of(const nlohmann::json& v);
const char* type_name_of(Value v);

template <class T>
void overwrite_members(T& record, Value doc, ApplyReport& report, const Path& path);
template <class T>
void dump_members(const T& record, Ordered& out, bool redact);

template <class T>
struct Codec {
  static bool load(T& out, Value v, std::string& why, ApplyReport& report, const Path& path) {
    using K = Token::Kind;
    if constexpr (std::is_same_v<T, bool>) {
      if (v.kind() != K::Boolean) return fail(why, "expected true or false", v);
      out = v.token().boolean;
      return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (v.kind() != K::String) return fail(why, "expected a string", v);
      out.assign(v.text());  // keeps the member's buffer when it is large enough
      return true;
    } else if constexpr (std::is_same_v<T, int>) {
      switch (v.kind()) {
        case K::Unsigned: {
          const std::uint64_t u = v.token().unsigned_integer;
          if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return range(why);
          out = static_cast<int>(u);
          return true;
        }
        case K::Integer: {
          const std::int64_t i = v.token().integer;
          if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return range(why);
          out = static_cast<int>(i);
          return true;
        }
        case K::Float: {
          const double d = v.token().number;
          if (!std::isfinite(d) || d != std::floor(d)) return fail(why, "expected a whole number", v);
          if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) return range(why);
          out = static_cast<int>(d);
          return true;
        }
        default:
          return fail(why, "expected a whole number", v);
      }
    } else if constexpr (std::is_floating_point_v<T>) {
      if (!v.is_number()) return fail(why, "expected a number", v);
      const double d = v.as_double();
      if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
        return range(why);
      out = static_cast<T>(d);
      return true;
    } else if constexpr (std::is_enum_v<T>) {
      static_assert(has_enum_range<T>::value, "declare ks::json::EnumRange<E> for this enumeration");
      int code = 0;
      if (!Codec<int>::load(code, v, why, report, path)) return false;
      if (code < EnumRange<T>::min || code > EnumRange<T>::max) {
        why = "code " + std::to_string(code) + " is not one of " + std::to_string(EnumRange<T>::min) +
              " to " + std::to_string(EnumRange<T>::max);
        return false;
      }
      out = static_cast<T>(code);
      return true;
    } else if constexpr (std::is_same_v<T, glm::vec2> || std::is_same_v<T, glm::vec4>) {
      // Member by member, like any nested record: {"x": 5} moves only x.
      if (!v.is_object()) return fail(why, "expected an object", v);
      static constexpr const char* kNames[] = {"x", "y"};
      static constexpr const char* kColour[] = {"r", "g", "b", "a"};
      constexpr int n = std::is_same_v<T, glm::vec2> ? 2 : 4;
      // The last occurrence of a repeated key counts, as in any JSON object.
      std::optional<Value> given[n];
      v.for_each_member([&](std::string_view key, Value value) {
        for (int i = 0; i < n; ++i)
          if (key == (n == 2 ? kNames[i] : kColour[i])) given[i] = value;
      });
      T next = out;
      for (int i = 0; i < n; ++i) {
        if (!given[i]) continue;
        float f = next[i];
        std::string inner;
        if (!Codec<float>::load(f, *given[i], inner, report, path)) {
          why = std::string(n == 2 ? kNames[i] : kColour[i]) + ": " + inner;
          return false;
        }
        next[i] = f;
      }
      out = next;
      return true;
    } else if constexpr (std::is_same_v<T, std::shared_ptr<void>>) {
      // A picture reference: a document cannot carry one, so whatever it says is left alone.
      (void)out, (void)v, (void)why;
      return true;
    } else if constexpr (is_vector<T>::value) {
      // Lists are replaced whole, and only when every element is right: checked first, then written over
      // the old elements in place (their buffers are reused).
      using E = typename T::value_type;
      if (!v.is_array()) return fail(why, "expected an array", v);
      const bool all_right = v.for_each_element([&](std::size_t i, Value e) {
        std::string inner;
        bool ok = true;
        if constexpr (has_schema<E>::value) {
          if (!e.is_object()) {
            why = "element " + std::to_string(i) + ": expected an object, got " + type_name_of(e);
            return false;
          }
        } else if constexpr (std::is_same_v<E, std::string>) {
          ok = Codec<E>::check_string(e, inner);
        } else {
          E probe{};
          ok = Codec<E>::load(probe, e, inner, report, path);
        }
        if (!ok) why = "element " + std::to_string(i) + ": " + inner;
        return ok;
      });
      if (!all_right) return false;
      out.resize(v.size());
      v.for_each_element([&](std::size_t i, Value e) {
        std::string unused;
        if constexpr (has_schema<E>::value) {
          // Each entry starts fresh, then takes the members its object names.
          out[i] = E{};
          overwrite_members(out[i], e, report, Path{&path, {}, static_cast<std::ptrdiff_t>(i)});
        } else {
          Codec<E>::load(out[i], e, unused, report, path);
        }
        return true;
      });
      return true;
    } else if constexpr (has_schema<T>::value) {
      if (!v.is_object()) return fail(why, "expected an object", v);
      overwrite_members(out, v, report, path);
      return true;
    } else {
      static_assert(sizeof(T) == 0, "no JSON codec for this member type");
    }
  }

  /// Whether a list element can be a string, without copying it.
  static bool check_string(Value v, std::string& why) {
    if (v.kind() == Token::Kind::String) return true;
    return fail(why, "expected a string", v);
  }

  static void dump(const T& in, Ordered& out, bool redact) {
    if constexpr (std::is_enum_v<T>) {
      out = static_cast<int>(in);
    } else if constexpr (std::is_same_v<T, glm::vec2>) {
      out = Ordered::object();
      out["x"] = in.x;
      out["y"] = in.y;
    } else if constexpr (std::is_same_v<T, glm::vec4>) {
      out = Ordered::object();
      out["r"] = in.r;
      out["g"] = in.g;
      out["b"] = in.b;
      out["a"] = in.a;
    } else if constexpr (std::is_same_v<T, std::shared_ptr<void>>) {
      out = nullptr;
    } else if constexpr (is_vector<T>::value) {
      out = Ordered::array();
      for (const auto& e : in) {
        Ordered item;
        Codec<typename T::value_type>::dump(e, item, redact);
        out.push_back(std::move(item));
      }
    } else if constexpr (has_schema<T>::value) {
      dump_members(in, out, redact);
    } else {
      out = in;
    }
  }

 private:
  static bool fail(std::string& why, const char* expected, Value got) {
    why = std::string(expected) + ", got " + type_name_of(got);
    return false;
  }
  static bool range(std::string& why) {
    why = "out of range";
    return false;
  }
};

/// A field entry for member `M` of its record. Use through KS_JSON_FIELD / KS_JSON_SECRET.
template <auto M>
struct MemberTraits;
template <class R, class T, T R::*M>
struct MemberTraits<M> {
  using Record = R;
  using Type = T;
};

template <auto M>
Field<typename MemberTraits<M>::Record> make_field(std::string_view name, bool secret) {
  using R = typename MemberTraits<M>::Record;
  using T = typename MemberTraits<M>::Type;
  return Field<R>{name,
                  [](R& r, Value v, std::string& why, ApplyReport& report, const Path& path) {
                    return Codec<T>::load(r.*M, v, why, report, path);
                  },
                  [](const R& r, Ordered& out, bool redact) { Codec<T>::dump(r.*M, out, redact); }, secret};
}

template <class T>
void overwrite_members(T& record, Value doc, ApplyReport& report, const Path& path) {
  const Schema<T>& schema = T::json_schema();
  const NameIndex& index = NameIndex::of<T>();
  // Where each member's value sits in the document, the last occurrence of a repeated key winning; then
  // the members are written in declared order.
  constexpr std::size_t kOnStack = 128;
  std::uint32_t on_stack[kOnStack];
  std::vector<std::uint32_t> on_heap;
  std::uint32_t* at = on_stack;
  if (schema.size() > kOnStack) {
    on_heap.resize(schema.size());
    at = on_heap.data();
  }
  std::fill(at, at + schema.size(), 0u);  // 0: not named (the root is the only value at 0)
  std::size_t hint = 0;
  doc.for_each_member([&](std::string_view key, Value value) {
    const int i = index.find(key, hint);
    if (i < 0) return;  // unknown keys are ignored
    at[i] = value.index();
    hint = static_cast<std::size_t>(i) + 1;
  });
  for (std::size_t i = 0; i < schema.size(); ++i) {
    if (at[i] == 0) continue;
    const Field<T>& field = schema[i];
    const Value value(doc.tape(), at[i]);
    std::string why;
    const Path where{&path, field.name};
    if (field.load(record, value, why, report, where)) {
      ++report.applied;
    } else {
      report.skipped.push_back(where.str() + " (" + why + ")");
    }
  }
}

template <class T>
void dump_members(const T& record, Ordered& out, bool redact) {
  out = Ordered::object();
  for (const Field<T>& field : T::json_schema()) {
    Ordered value;
    field.dump(record, value, redact);
    // An empty secret hides nothing and says that none is set.
    if (redact && field.secret && value.is_string() && !value.get_ref<const std::string&>().empty())
      value = redacted(value.get_ref<const std::string&>());
    out[std::string(field.name)] = std::move(value);
  }
}

/// Overwrites `record` from a JSON text by the rule above. An empty text leaves the record unchanged and
/// reports parsed with nothing applied; a text that is not one JSON object changes nothing. Never throws,
/// whatever the text.
template <class T>
ApplyReport overwrite(T& record, std::string_view text) {
  ApplyReport report;
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    report.parsed = true;
    return report;
  }
  Tape& tape = Tape::scratch();
  if (!tape.parse(text, report.error, kMaxDepth)) return report;
  report.parsed = true;
  overwrite_members(record, tape.root(), report, Path{});
  return report;
}

/// The record's current values in declared order; secrets as "<redacted>" with their length unless
/// `redact` is false.
template <class T>
Ordered to_json(const T& record, bool redact = true) {
  Ordered out;
  dump_members(record, out, redact);
  return out;
}

/// The values of every secret member of `record` (for the log's redaction list).
template <class T>
std::vector<std::string> secrets_of(const T& record) {
  std::vector<std::string> out;
  for (const Field<T>& field : T::json_schema()) {
    if (!field.secret) continue;
    Ordered value;
    field.dump(record, value, false);
    if (value.is_string() && !value.get_ref<const std::string&>().empty())
      out.push_back(value.get<std::string>());
  }
  return out;
}

}  // namespace ks::json

/// One serialised member of `Type`, named as it is spelled in the record.
#define KS_JSON_FIELD(Type, member) ::ks::json::make_field<&Type::member>(#member, false)
/// A member that is a key or acts as one: never dumped in the clear.
#define KS_JSON_SECRET(Type, member) ::ks::json::make_field<&Type::member>(#member, true)
