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
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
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

/// Documents nested deeper than this are refused before parsing (the records are at most four deep).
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

/// One serialised member of a record R.
template <class R>
struct Field {
  std::string_view name;
  /// Writes the document's value into the member; false (member untouched) with `why` on a wrong value.
  bool (*load)(R& record, const nlohmann::json& value, std::string& why, ApplyReport& report,
               std::string_view path);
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

template <class T>
bool overwrite_members(T& record, const nlohmann::json& doc, ApplyReport& report, std::string_view path);
template <class T>
void dump_members(const T& record, Ordered& out, bool redact);

template <class T>
struct Codec {
  static bool load(T& out, const nlohmann::json& v, std::string& why, ApplyReport& report, std::string_view path) {
    if constexpr (std::is_same_v<T, bool>) {
      if (!v.is_boolean()) return fail(why, "expected true or false", v);
      out = v.get<bool>();
      return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!v.is_string()) return fail(why, "expected a string", v);
      out = v.get_ref<const std::string&>();
      return true;
    } else if constexpr (std::is_same_v<T, int>) {
      if (!v.is_number()) return fail(why, "expected a whole number", v);
      if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return range(why);
        out = static_cast<int>(u);
        return true;
      }
      if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return range(why);
        out = static_cast<int>(i);
        return true;
      }
      const double d = v.get<double>();
      if (!std::isfinite(d) || d != std::floor(d)) return fail(why, "expected a whole number", v);
      if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) return range(why);
      out = static_cast<int>(d);
      return true;
    } else if constexpr (std::is_floating_point_v<T>) {
      if (!v.is_number()) return fail(why, "expected a number", v);
      const double d = v.get<double>();
      if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
        return range(why);
      out = static_cast<T>(d);
      return true;
    } else if constexpr (std::is_enum_v<T>) {
      static_assert(has_enum_range<T>::value, "declare ks::json::EnumRange<E> for this enumeration");
      int code = 0;
      if (!Codec<int>::load(code, v, why, report, path)) return false;
      if (code < EnumRange<T>::min || code > EnumRange<T>::max) {
        why = "code " + std::to_string(code) + " is not one of " + std::to_string(EnumRange<T>::min) + " to " +
              std::to_string(EnumRange<T>::max);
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
      T next = out;
      for (int i = 0; i < n; ++i) {
        const char* key = n == 2 ? kNames[i] : kColour[i];
        auto it = v.find(key);
        if (it == v.end()) continue;
        float f = next[i];
        std::string inner;
        if (!Codec<float>::load(f, *it, inner, report, path)) {
          why = std::string(key) + ": " + inner;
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
      // Lists are replaced whole, and only when every element is right.
      using E = typename T::value_type;
      if (!v.is_array()) return fail(why, "expected an array", v);
      T next;
      next.reserve(v.size());
      for (std::size_t i = 0; i < v.size(); ++i) {
        E element{};
        std::string inner;
        if constexpr (has_schema<E>::value) {
          if (!v[i].is_object()) {
            why = "element " + std::to_string(i) + ": expected an object, got " + type_name_of(v[i]);
            return false;
          }
          overwrite_members(element, v[i], report, std::string(path) + "[" + std::to_string(i) + "]");
        } else if (!Codec<E>::load(element, v[i], inner, report, path)) {
          why = "element " + std::to_string(i) + ": " + inner;
          return false;
        }
        next.push_back(std::move(element));
      }
      out = std::move(next);
      return true;
    } else if constexpr (has_schema<T>::value) {
      if (!v.is_object()) return fail(why, "expected an object", v);
      overwrite_members(out, v, report, path);
      return true;
    } else {
      static_assert(sizeof(T) == 0, "no JSON codec for this member type");
    }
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
  static bool fail(std::string& why, const char* expected, const nlohmann::json& got) {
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
  return Field<R>{
      name,
      [](R& r, const nlohmann::json& v, std::string& why, ApplyReport& report, std::string_view path) {
        return Codec<T>::load(r.*M, v, why, report, path);
      },
      [](const R& r, Ordered& out, bool redact) { Codec<T>::dump(r.*M, out, redact); },
      secret};
}

template <class T>
bool overwrite_members(T& record, const nlohmann::json& doc, ApplyReport& report, std::string_view path) {
  for (const Field<T>& field : T::json_schema()) {
    auto it = doc.find(field.name);
    if (it == doc.end()) continue;
    std::string why;
    std::string where = path.empty() ? std::string(field.name) : std::string(path) + "." + std::string(field.name);
    if (field.load(record, *it, why, report, where)) {
      ++report.applied;
    } else {
      report.skipped.push_back(where + " (" + why + ")");
    }
  }
  return true;
}

template <class T>
void dump_members(const T& record, Ordered& out, bool redact) {
  out = Ordered::object();
  for (const Field<T>& field : T::json_schema()) {
    Ordered value;
    field.dump(record, value, redact);
    if (redact && field.secret && value.is_string()) value = redacted(value.get_ref<const std::string&>());
    out[std::string(field.name)] = std::move(value);
  }
}

/// Overwrites `record` from an already parsed document. `doc` must be an object.
template <class T>
ApplyReport overwrite_parsed(T& record, const nlohmann::json& doc) {
  ApplyReport report;
  if (!doc.is_object()) {
    report.error = std::string("expected a JSON object, got ") + type_name_of(doc);
    return report;
  }
  report.parsed = true;
  overwrite_members(record, doc, report, {});
  return report;
}

/// Overwrites `record` from a JSON text by the rule above. An empty text leaves the record unchanged and
/// reports parsed with nothing applied. Never throws, whatever the text.
template <class T>
ApplyReport overwrite(T& record, std::string_view text) {
  ApplyReport report;
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    report.parsed = true;
    return report;
  }
  nlohmann::json doc;
  if (!parse_object(text, doc, report.error)) return report;
  return overwrite_parsed(record, doc);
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
