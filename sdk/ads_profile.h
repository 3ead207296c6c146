#pragma once
// How our test-mode ad networks behave: a profile (JSON) of fill rates, load latencies, failure
// sequences, display failures, expiry, watch lengths, the consent region and a random seed. The same
// profile and run seed give the same run, event for event. assets/ads/ ships "default", "no-fill",
// "flaky", "slow" and "consent-required"; --ads-profile FILE picks one, --no-ads makes both networks
// never fill.
//
// The file (every member optional; unknown members are an error, so a typo never goes unnoticed):
//   { "name": "flaky", "seed": 7,
//     "consent": { "region": "eea" | "other", "latency": 0.4, "update_error": "", "form_error": "" },
//     "kerbside": { "init_latency": 0.8, "init_failures": 0,
//                   "adapters": [ { "name": "KerbsideTestAdapter", "state": "Ready", "latency": 0.12 } ],
//                   "formats": { "interstitial": { ...format... }, "banner": {...}, ... } },
//     "paddock":  { "init_latency": 1.0, "formats": { ... } } }
// A format ("banner", "interstitial", "rewarded", "rewarded_interstitial", "app_open", "mrec"):
//   { "fill": 0.9,               chance that a load without a scripted failure fills (0..1)
//     "latency": [0.4, 1.2],     seconds of real time a load takes, uniform in [min, max] (or one number)
//     "failures": ["NoFill", "NetworkError", "ok", ...],  the first loads' outcomes, in order ("ok"
//                                fills; "null" answers with neither ad nor error); after the list, "fill"
//     "display_failures": ["AdAlreadyUsed", "ok"],  the first shows' outcomes, in order
//     "expiry": 3600,            seconds a loaded ad stays showable (app-open: 14400)
//     "close_after": 5,          seconds before the close control of a full-screen ad appears
//     "duration": 15,            seconds a rewarded ad must be watched to pay out
//     "revenue_micros": 2500 }   what one impression pays
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "sdk/ad_types.h"

namespace ks {

struct AdFormatBehaviour {
  double fill = 1.0;
  double latency_min = 0.5;
  double latency_max = 1.5;
  /// Scripted outcomes of the first loads: an error code name of the network, "ok" or "null".
  std::vector<std::string> failures;
  std::vector<std::string> display_failures;
  double expiry = 3600.0;
  double close_after = 5.0;
  double duration = 15.0;
  std::int64_t revenue_micros = 2500;
};

struct AdapterBehaviour {
  std::string name;
  bool ready = true;
  double latency = 0.1;
};

struct AdNetworkBehaviour {
  double init_latency = 0.8;
  /// The first this-many starts fail (the first network reports no status; the second still starts).
  int init_failures = 0;
  std::vector<AdapterBehaviour> adapters;
  std::array<AdFormatBehaviour, kAdFormatCount> formats{};
  [[nodiscard]] const AdFormatBehaviour& format(AdFormat f) const {
    return formats[static_cast<std::size_t>(f)];
  }
  AdFormatBehaviour& format(AdFormat f) { return formats[static_cast<std::size_t>(f)]; }
};

struct ConsentBehaviour {
  /// "eea": consent is required (and privacy options); "other": not.
  bool consent_region = false;
  double latency = 0.4;
  /// Non-empty: every update fails with this message (NetworkError).
  std::string update_error;
  /// Non-empty: the consent form fails to load with this message (FormUnavailable).
  std::string form_error;
};

struct AdsProfile {
  std::string name = "default";
  std::uint64_t seed = 0;
  ConsentBehaviour consent;
  AdNetworkBehaviour kerbside;
  AdNetworkBehaviour paddock;

  /// The built-in default (the same as assets/ads/default.json): everything fills after about a second.
  [[nodiscard]] static AdsProfile defaults();
  /// Reads a profile over the defaults. Nothing on an error, with `error` saying where.
  [[nodiscard]] static std::optional<AdsProfile> parse(std::string_view json_text, std::string* error);
  [[nodiscard]] static std::optional<AdsProfile> load(const std::filesystem::path& file, std::string* error);
  /// Both networks never fill (every load fails with NoFill after its latency): --no-ads.
  void never_fill();
};

}  // namespace ks
