#pragma once
// Paddock: the second ad network, a mediation network (test mode only). What the game's second-network
// adapter calls: the SDK key, user consent and the age-restricted flag, start-up with a completion event,
// and, by unit identifier, loads, ready tests and shows of interstitial, rewarded, rewarded-interstitial
// and app-open ads; banners and the medium rectangle created at anchors, with extra parameters and a
// background colour, moved, shown and hidden. Events are network-wide, per format, and carry the unit:
//
//   ks::MediationNetwork* max = ks::AdsSdk::second_network(engine());   // null when no SDK is installed
//   max->on_initialized.subscribe(this, [this](const ks::MediationSdkConfiguration&) { ... });
//   max->interstitial_events().loaded.subscribe(this, [this](const std::string& unit, const
//   ks::MediationAdInfo&) {...}); max->set_sdk_key(MaxSdkKey);
//   max->set_has_user_consent(consent->consented());
//   max->initialize();
//   max->load_interstitial(InterstitialAdUnitId);
//   if (max->is_interstitial_ready(InterstitialAdUnitId)) max->show_interstitial(InterstitialAdUnitId);
//
// Main thread only; every event comes in a later frame than its cause, on real time, and a subscription
// ends with its owner. One unit holds at most one loaded ad: loading a unit that is loading or loaded does
// nothing (as a mediation network does). A shown ad is used up; the unit must be loaded again.
//
// Identifiers: a unit is 16 lower-case hexadecimal digits; the key is "pdk-" and 40 lower-case
// hexadecimal digits. A key or unit that is not well formed (empty, a placeholder "ENTER_...") makes every
// load fail with InvalidSdkKey / InvalidAdUnit. Keys and units are redacted from the log and the trace.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/event.h"
#include "sdk/ad_types.h"

namespace ks {

namespace detail {
struct AdsCore;
}

/// The second network's error codes (MediationError::name is what the game logs).
enum class MediationErrorCode : int {
  Unspecified = -1,
  NoFill = 204,
  AdLoadFailed = 1000,
  NetworkError = 1001,
  NetworkTimeout = 1002,
  NoNetwork = 1003,
  NotInitialized = 1004,
  InvalidSdkKey = 1005,
  InvalidAdUnit = 1006,
  FullscreenAdAlreadyShowing = 1100,
  FullscreenAdNotReady = 1101,
  DisplayFailed = 1102,
};
[[nodiscard]] std::string_view to_string(MediationErrorCode code);
bool mediation_error_from_name(std::string_view name, MediationErrorCode* out);

struct MediationError {
  MediationErrorCode code = MediationErrorCode::Unspecified;
  std::string message{};
  [[nodiscard]] std::string_view name() const { return to_string(code); }
};

/// What the events say about an ad. Never holds the unit identifier in a form worth logging: the unit is
/// passed to the handler separately and is redacted from the log anyway.
struct MediationAdInfo {
  AdFormat format = AdFormat::Interstitial;
  std::string network_name = "PaddockTestNetwork";  // the mediated network that served it
  std::string creative_id{};
  std::string placement{};
  double revenue = 0.0;  // in US dollars, for the revenue-paid event
  double latency_ms = 0.0;
};

struct MediationSdkConfiguration {
  std::string country_code = "ZZ";
  bool test_mode = true;
};

/// The events of one full-screen format. Each carries the unit it is about.
struct MediationFullScreenEvents {
  Event<const std::string&, const MediationAdInfo&> loaded;
  Event<const std::string&, const MediationError&> load_failed;
  Event<const std::string&, const MediationError&, const MediationAdInfo&> display_failed;
  Event<const std::string&, const MediationAdInfo&> displayed;
  Event<const std::string&, const MediationAdInfo&> clicked;
  Event<const std::string&, const MediationAdInfo&> hidden;
  /// Rewarded formats only: the player watched to the end. Comes before `hidden`.
  Event<const std::string&, const AdReward&, const MediationAdInfo&> reward_received;
  Event<const std::string&, const MediationAdInfo&> revenue_paid;
};

/// The events of banners or of medium rectangles (one source for all banner units).
struct MediationBannerEvents {
  Event<const std::string&, const MediationAdInfo&> loaded;
  Event<const std::string&, const MediationError&> load_failed;
  Event<const std::string&, const MediationAdInfo&> clicked;
  Event<const std::string&, const MediationAdInfo&> revenue_paid;
};

/// A banner's background colour, 0..1 per channel.
struct AdColor {
  float r = 1, g = 1, b = 1, a = 0;
};

class MediationNetwork {
 public:
  static constexpr std::string_view kTestSdkKey = "pdk-7e5700000000000000000000000000000000c0de";
  static constexpr std::string_view kTestInterstitialUnit = "7e57000000000002";
  static constexpr std::string_view kTestRewardedUnit = "7e57000000000003";
  static constexpr std::string_view kTestRewardedInterstitialUnit = "7e57000000000004";
  static constexpr std::string_view kTestAppOpenUnit = "7e57000000000006";
  static constexpr std::string_view kTestBannerUnit = "7e57000000000001";
  static constexpr std::string_view kTestMRecUnit = "7e57000000000007";

  [[nodiscard]] static bool well_formed_unit(std::string_view unit);
  [[nodiscard]] static bool well_formed_key(std::string_view key);

  // --- before initialize ---
  void set_sdk_key(std::string key);
  void set_has_user_consent(bool consent);
  void set_is_age_restricted_user(bool restricted);
  [[nodiscard]] bool has_user_consent() const;

  /// Starts the network once; on_initialized fires after the profile's start latency. An invalid key
  /// still initialises (as a mediation network does) but no load will succeed.
  void initialize();
  [[nodiscard]] bool is_initialized() const;
  Event<const MediationSdkConfiguration&> on_initialized;

  // --- full-screen formats, by unit ---
  void load_interstitial(const std::string& unit);
  [[nodiscard]] bool is_interstitial_ready(const std::string& unit) const;
  /// Shows the unit's ad; a unit with nothing ready fires display_failed (FullscreenAdNotReady).
  void show_interstitial(const std::string& unit, const std::string& placement = {},
                         const std::string& custom_data = {});
  void load_rewarded(const std::string& unit);
  [[nodiscard]] bool is_rewarded_ready(const std::string& unit) const;
  void show_rewarded(const std::string& unit, const std::string& placement = {},
                     const std::string& custom_data = {});
  void load_rewarded_interstitial(const std::string& unit);
  [[nodiscard]] bool is_rewarded_interstitial_ready(const std::string& unit) const;
  void show_rewarded_interstitial(const std::string& unit, const std::string& placement = {},
                                  const std::string& custom_data = {});
  void load_app_open(const std::string& unit);
  [[nodiscard]] bool is_app_open_ready(const std::string& unit) const;
  void show_app_open(const std::string& unit, const std::string& placement = {},
                     const std::string& custom_data = {});

  [[nodiscard]] MediationFullScreenEvents& interstitial_events();
  [[nodiscard]] MediationFullScreenEvents& rewarded_events();
  [[nodiscard]] MediationFullScreenEvents& rewarded_interstitial_events();
  [[nodiscard]] MediationFullScreenEvents& app_open_events();

  // --- banners (320 x 50, or full width x 60 with the extra parameter "adaptive_banner" = "true") ---
  /// Creates the unit's banner at `anchor`, hidden, and starts loading it (it refreshes on its own).
  /// Creating a unit that exists moves it.
  void create_banner(const std::string& unit, BannerAnchor anchor);
  void set_banner_extra_parameter(const std::string& unit, const std::string& key, const std::string& value);
  void set_banner_background_color(const std::string& unit, AdColor color);
  void update_banner_position(const std::string& unit, BannerAnchor anchor);
  void show_banner(const std::string& unit);
  void hide_banner(const std::string& unit);
  void destroy_banner(const std::string& unit);
  [[nodiscard]] MediationBannerEvents& banner_events();

  // --- medium rectangle (300 x 250) ---
  void create_mrec(const std::string& unit, BannerAnchor anchor);
  void update_mrec_position(const std::string& unit, BannerAnchor anchor);
  void show_mrec(const std::string& unit);
  void hide_mrec(const std::string& unit);
  void destroy_mrec(const std::string& unit);
  [[nodiscard]] MediationBannerEvents& mrec_events();

  /// For tests and dumps: the unit's banner or medium rectangle is on screen (loaded and shown).
  [[nodiscard]] bool banner_visible(const std::string& unit) const;
  [[nodiscard]] bool mrec_visible(const std::string& unit) const;
  /// The anchor the unit's banner or medium rectangle was last placed at (TopCenter when unknown).
  [[nodiscard]] BannerAnchor banner_anchor(const std::string& unit) const;

 private:
  friend class AdsSdk;
  friend struct detail::AdsCore;
  explicit MediationNetwork(detail::AdsCore& core) : core_(core) {}
  detail::AdsCore& core_;
};

}  // namespace ks
