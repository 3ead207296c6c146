/*
 * Turns a JSON text into an AdsProfile, the settings that decide how the two simulated ad networks
 * and the consent flow behave. parse() starts from defaults() and hands the JSON down through
 * read_network() and read_format(), which overwrite just the members the text contains. A Reader
 * wraps one JSON object at a time, checks names, types and ranges, and writes the first problem
 * with its path into the caller's error string. That failure travels back up as false until
 * parse() returns nothing. load() adds the file reading and puts the file name in front of the
 * message.
 */
#include "sdk/ads_profile.h"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sdk/first_network.h"
#include "sdk/mediation_network.h"

namespace ks {
namespace {

using nlohmann::json;

// read_network() matches format names against this list and network_defaults() fills in the
// formats it holds, so a format left out would be refused as unknown and keep the plain struct
// defaults.
constexpr AdFormat kFormats[] = {AdFormat::Banner,   AdFormat::Interstitial,
                                 AdFormat::Rewarded, AdFormat::RewardedInterstitial,
                                 AdFormat::AppOpen,  AdFormat::MRec};

// Sets everything that differs from the struct's own initialisers or varies by format. fill is not
// touched, so it stays at 1.0 and loads succeed unless a profile says otherwise.
AdNetworkBehaviour network_defaults(bool first) {
  AdNetworkBehaviour n;
  n.init_latency = first ? 0.8 : 1.0;
  if (first) {
    n.adapters = {{"KerbsideTestAdapter", true, 0.12}, {"KerbsideMediationTestAdapter", false, 0.0}};
  } else {
    n.adapters = {{"PaddockTestNetwork", true, 0.2}};
  }
  for (AdFormat f : kFormats) {
    AdFormatBehaviour& b = n.format(f);
    b.latency_min = 0.4;
    b.latency_max = 1.2;
    // An app-open ad stays showable for 4 * 3600 = 14400 seconds, the other formats for 3600.
    b.expiry = f == AdFormat::AppOpen ? 4.0 * 3600.0 : 3600.0;
    b.close_after = f == AdFormat::AppOpen ? 3.0 : 5.0;
    b.duration = f == AdFormat::RewardedInterstitial ? 10.0 : 15.0;
    b.revenue_micros = f == AdFormat::Banner || f == AdFormat::MRec ? 400 : 2500;
  }
  return n;
}

// Reads members of one object, refusing those it does not know, so a misspelt member is reported.
class Reader {
 public:
  // Keeps a reference to the JSON value, so that value must outlive the Reader. In parse() the
  // root document lives until the function returns.
  Reader(const json& j, std::string where, std::string* error)
      : j_(j), where_(std::move(where)), error_(error) {}

  // Call this before the other readers: they use find() on the value and rely on it being an
  // object. A name outside the known list fails the whole read.
  bool object(std::initializer_list<std::string_view> known) {
    if (!j_.is_object()) return fail(fmt::format("{} must be an object", where_));
    for (const auto& [key, value] : j_.items()) {
      bool ok = false;
      for (std::string_view k : known) ok |= k == key;
      if (!ok) return fail(fmt::format("{}: unknown member \"{}\"", where_, key));
    }
    return true;
  }
  // An absent key counts as success and leaves out as it was, which is how defaults survive a
  // partial profile. Both bounds are inclusive.
  bool number(const char* key, double& out, double lo, double hi) {
    auto it = j_.find(key);
    if (it == j_.end()) return true;
    // is_number() has to come first, because get<double>() throws on a string or another
    // non-number.
    if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < lo ||
        it->get<double>() > hi)
      return fail(fmt::format("{}.{} must be a number from {} to {}", where_, key, lo, hi));
    out = it->get<double>();
    return true;
  }
  bool integer(const char* key, std::int64_t& out, std::int64_t lo, std::int64_t hi) {
    auto it = j_.find(key);
    if (it == j_.end()) return true;
    // A value such as 5.0 is stored as a float and is refused here. An unsigned value above
    // INT64_MAX turns negative in the conversion and so falls below the lower bound of 0 that the
    // callers pass.
    if (!it->is_number_integer() || it->get<std::int64_t>() < lo || it->get<std::int64_t>() > hi)
      return fail(fmt::format("{}.{} must be a whole number from {} to {}", where_, key, lo, hi));
    out = it->get<std::int64_t>();
    return true;
  }
  bool text(const char* key, std::string& out) {
    auto it = j_.find(key);
    if (it == j_.end()) return true;
    if (!it->is_string()) return fail(fmt::format("{}.{} must be a string", where_, key));
    out = it->get<std::string>();
    return true;
  }
  // Returns a pointer into the parsed document, or null when the key is absent. A key present with
  // a JSON null gives a non-null pointer, so the caller's type check then rejects it.
  [[nodiscard]] const json* child(const char* key) const {
    auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }
  // Returns false so that a caller can report and leave in one statement. A null error pointer
  // just drops the message.
  bool fail(std::string message) {
    if (error_) *error_ = std::move(message);
    return false;
  }
  [[nodiscard]] const std::string& where() const { return where_; }

 private:
  const json& j_;
  std::string where_;
  std::string* error_;
};

// Each network has its own set of error names, so a name that one accepts may be refused for the
// other. The decoded value is thrown away, since the profile stores names; "ok" and "null" are
// accepted for both.
bool valid_code(bool first, std::string_view name) {
  if (name == "ok" || name == "null") return true;
  if (first) {
    FirstNetworkError e{};
    return first_network_error_from_name(name, &e);
  }
  MediationErrorCode e{};
  return mediation_error_from_name(name, &e);
}

// A null list means the key was absent and keeps what out holds. An array replaces the old script,
// and an empty array clears it.
bool read_codes(Reader& r, const json* list, bool first, const char* key, std::vector<std::string>& out) {
  if (!list) return true;
  if (!list->is_array()) return r.fail(fmt::format("{}.{} must be an array of error names", r.where(), key));
  out.clear();
  for (const json& item : *list) {
    if (!item.is_string() || !valid_code(first, item.get<std::string>()))
      return r.fail(fmt::format("{}.{}: {} is not \"ok\", \"null\" or an error name of this network",
                                r.where(), key, item.dump()));
    out.push_back(item.get<std::string>());
  }
  return true;
}

bool read_format(const json& j, const std::string& where, bool first, AdFormatBehaviour& b,
                 std::string* error) {
  Reader r(j, where, error);
  if (!r.object({"fill", "latency", "failures", "display_failures", "expiry", "close_after", "duration",
                 "revenue_micros"}))
    return false;
  if (!r.number("fill", b.fill, 0.0, 1.0)) return false;
  if (const json* lat = r.child("latency")) {
    if (lat->is_number()) {
      // A single number fixes the latency: 0.5 sets both ends to 0.5.
      b.latency_min = b.latency_max = lat->get<double>();
    } else if (lat->is_array() && lat->size() == 2 && (*lat)[0].is_number() && (*lat)[1].is_number()) {
      b.latency_min = (*lat)[0].get<double>();
      b.latency_max = (*lat)[1].get<double>();
    } else {
      return r.fail(where + ".latency must be a number or [min, max]");
    }
    // Checked after the assignment so that both spellings share one test. Bad values may already
    // be in b by then, but the failure makes parse() discard the whole profile.
    if (!std::isfinite(b.latency_min) || !std::isfinite(b.latency_max) || b.latency_min < 0.0 ||
        b.latency_max < b.latency_min || b.latency_max > 600.0)
      return r.fail(where + ".latency must be 0 to 600 seconds, min before max");
  }
  if (!read_codes(r, r.child("failures"), first, "failures", b.failures)) return false;
  if (!read_codes(r, r.child("display_failures"), first, "display_failures", b.display_failures))
    return false;
  if (!r.number("expiry", b.expiry, 1.0, 1e9)) return false;
  if (!r.number("close_after", b.close_after, 0.0, 600.0)) return false;
  if (!r.number("duration", b.duration, 0.0, 600.0)) return false;
  return r.integer("revenue_micros", b.revenue_micros, 0, 1'000'000'000);
}

bool read_network(const json& j, const std::string& where, bool first, AdNetworkBehaviour& n,
                  std::string* error) {
  Reader r(j, where, error);
  if (!r.object({"init_latency", "init_failures", "adapters", "formats"})) return false;
  if (!r.number("init_latency", n.init_latency, 0.0, 600.0)) return false;
  // integer() writes 64 bits, so the value passes through a local. The 0 to 1000 range makes it
  // fit an int.
  std::int64_t failures = n.init_failures;
  if (!r.integer("init_failures", failures, 0, 1000)) return false;
  n.init_failures = static_cast<int>(failures);
  if (const json* adapters = r.child("adapters")) {
    if (!adapters->is_array()) return r.fail(where + ".adapters must be an array");
    // A given adapter list replaces the default one instead of adding to it, and an empty array
    // leaves the network without adapters. Formats below are merged member by member instead.
    n.adapters.clear();
    for (std::size_t i = 0; i < adapters->size(); ++i) {
      Reader a((*adapters)[i], fmt::format("{}.adapters[{}]", where, i), error);
      if (!a.object({"name", "state", "latency"})) return false;
      AdapterBehaviour ab;
      // An entry without a state counts as ready. The name has no such fallback and is refused
      // when empty.
      std::string state = "Ready";
      if (!a.text("name", ab.name) || !a.text("state", state) || !a.number("latency", ab.latency, 0.0, 600.0))
        return false;
      if (ab.name.empty()) return a.fail(a.where() + ".name must not be empty");
      if (state != "Ready" && state != "NotReady")
        return a.fail(a.where() + ".state must be \"Ready\" or \"NotReady\"");
      ab.ready = state == "Ready";
      n.adapters.push_back(std::move(ab));
    }
  }
  if (const json* formats = r.child("formats")) {
    if (!formats->is_object()) return r.fail(where + ".formats must be an object");
    for (const auto& [key, value] : formats->items()) {
      bool found = false;
      for (AdFormat f : kFormats) {
        if (to_string(f) != key) continue;
        found = true;
        // The reference from n.format(f) already holds the defaults, so {"banner": {"fill": 0.5}}
        // changes the fill and keeps the banner's latency and revenue.
        if (!read_format(value, fmt::format("{}.formats.{}", where, key), first, n.format(f), error))
          return false;
      }
      if (!found) return r.fail(fmt::format("{}.formats: unknown format \"{}\"", where, key));
    }
  }
  return true;
}

}  // namespace

AdsProfile AdsProfile::defaults() {
  AdsProfile p;
  p.kerbside = network_defaults(true);
  p.paddock = network_defaults(false);
  return p;
}

std::optional<AdsProfile> AdsProfile::parse(std::string_view json_text, std::string* error) {
  // With exceptions turned off, a syntax error gives a discarded value, which must be tested
  // before any other use.
  json j = json::parse(json_text, nullptr, false);
  if (j.is_discarded()) {
    if (error) *error = "not valid JSON";
    return std::nullopt;
  }
  // The readers write straight into this local copy. On an error it is dropped, so a caller does
  // not get a half-applied profile.
  AdsProfile p = defaults();
  Reader r(j, "profile", error);
  if (!r.object({"name", "seed", "consent", "kerbside", "paddock"})) return std::nullopt;
  if (!r.text("name", p.name)) return std::nullopt;
  std::int64_t seed = 0;
  // The upper limit is INT64_MAX because the value is read as signed. The cast to unsigned
  // therefore keeps it unchanged.
  if (!r.integer("seed", seed, 0, INT64_MAX)) return std::nullopt;
  p.seed = static_cast<std::uint64_t>(seed);
  if (const json* c = r.child("consent")) {
    Reader cr(*c, "profile.consent", error);
    if (!cr.object({"region", "latency", "update_error", "form_error"})) return std::nullopt;
    // Starts from the current setting written as text, so an absent region passes the check below
    // and maps back to the same value.
    std::string region = p.consent.consent_region ? "eea" : "other";
    if (!cr.text("region", region) || !cr.number("latency", p.consent.latency, 0.0, 600.0) ||
        !cr.text("update_error", p.consent.update_error) || !cr.text("form_error", p.consent.form_error))
      return std::nullopt;
    if (region != "eea" && region != "other") {
      cr.fail("profile.consent.region must be \"eea\" or \"other\"");
      return std::nullopt;
    }
    p.consent.consent_region = region == "eea";
  }
  if (const json* k = r.child("kerbside");
      k && !read_network(*k, "profile.kerbside", true, p.kerbside, error))
    return std::nullopt;
  if (const json* d = r.child("paddock"); d && !read_network(*d, "profile.paddock", false, p.paddock, error))
    return std::nullopt;
  return p;
}

std::optional<AdsProfile> AdsProfile::load(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = fmt::format("cannot read {}", file.string());
    return std::nullopt;
  }
  std::ostringstream all;
  all << in.rdbuf();
  // parse() gets its own string so that the file name can go in front of the message, even when
  // the caller passed no error pointer.
  std::string why;
  auto p = parse(all.str(), &why);
  if (!p && error) *error = fmt::format("{}: {}", file.string(), why);
  return p;
}

void AdsProfile::never_fill() {
  for (AdNetworkBehaviour* n : {&kerbside, &paddock}) {
    for (AdFormatBehaviour& f : n->formats) {
      f.fill = 0.0;
      // Scripted outcomes win over the fill rate in AdsCore::draw_load(), so an "ok" left in the
      // list would still fill an ad.
      f.failures.clear();
    }
  }
}

}  // namespace ks
