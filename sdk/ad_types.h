#pragma once
// Values shared by our two ad networks (Kerbside Ads with its consent module, and Paddock, the mediation
// network): formats, screen positions, banner sizes, paid values, rewards, errors and request settings.
// Depends on nothing but the standard library.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ks {

/// Which of our networks an event came from. In the trace: "kerbside" and "paddock".
enum class AdNetworkId : std::uint8_t { Kerbside, Paddock };
[[nodiscard]] std::string_view to_string(AdNetworkId network);

/// Ad formats. In the trace: "banner", "interstitial", "rewarded", "rewarded_interstitial", "app_open",
/// "mrec" (the second network's medium rectangle; the first network's 300x250 banner is a "banner").
enum class AdFormat : std::uint8_t { Banner, Interstitial, Rewarded, RewardedInterstitial, AppOpen, MRec };
[[nodiscard]] std::string_view to_string(AdFormat format);
inline constexpr int kAdFormatCount = 6;

/// The application's state, as the first network's application-state notification reports it.
enum class AppState : std::uint8_t { Background = 0, Foreground = 1 };
[[nodiscard]] std::string_view to_string(AppState state);  // "Background", "Foreground"

/// Screen orientation an app-open ad is loaded for.
enum class ScreenOrientation : std::uint8_t { Landscape, Portrait };

/// The first network's banner positions (the ad's edge sits on the screen's edge, centred across).
enum class BannerPosition : std::uint8_t {
  Top = 0,
  Bottom = 1,
  TopLeft = 2,
  TopRight = 3,
  BottomLeft = 4,
  BottomRight = 5,
  Center = 6
};
[[nodiscard]] std::string_view to_string(BannerPosition position);

/// The second network's nine screen anchors, for its banners and its medium rectangle.
enum class BannerAnchor : std::uint8_t {
  TopLeft = 0,
  TopCenter = 1,
  TopRight = 2,
  Centered = 3,
  CenterLeft = 4,
  CenterRight = 5,
  BottomLeft = 6,
  BottomCenter = 7,
  BottomRight = 8
};
[[nodiscard]] std::string_view to_string(BannerAnchor anchor);

/// A banner size in density-independent units (dp: 1 dp is one pixel at 160 dpi; pixels = dp * dpi / 160).
struct BannerSize {
  int width_dp = 320;
  int height_dp = 50;
  /// Anchored adaptive: as wide as the screen, kAdaptiveHeightDp high; width_dp is then ignored.
  bool adaptive = false;

  /// The standard banner, 320 x 50.
  static constexpr BannerSize standard() { return {320, 50, false}; }
  /// The medium rectangle, 300 x 250.
  static constexpr BannerSize medium_rectangle() { return {300, 250, false}; }
  /// Any fixed size (the game's "medium" banner is custom(320, 100)).
  static constexpr BannerSize custom(int width_dp, int height_dp) { return {width_dp, height_dp, false}; }
  /// Full screen width in the current orientation, kAdaptiveHeightDp high.
  static constexpr BannerSize anchored_adaptive() { return {0, kAdaptiveHeightDp, true}; }

  static constexpr int kAdaptiveHeightDp = 60;
  friend bool operator==(const BannerSize&, const BannerSize&) = default;
};

/// What an ad earned, as the networks report it: micro-units of `currency_code` (1 000 000 = 1.00).
struct AdValue {
  std::int64_t value_micros = 0;
  std::string currency_code = "USD";
  enum class Precision : std::uint8_t { Unknown, Estimated, PublisherProvided, Precise };
  Precision precision = Precision::Estimated;
};

/// A reward a rewarded format paid out.
struct AdReward {
  std::string type = "coins";
  double amount = 1.0;
};

/// A failure: a load that found no ad, a show that could not open, a form that could not be shown.
/// `name` is the code's name ("NoFill"), what the game logs; `message` says it for people.
struct AdError {
  int code = 0;
  std::string name{};
  std::string message{};
  /// "NoFill (3): No ad to show." — what the first network's adapters log as the error text.
  [[nodiscard]] std::string text() const;
};

/// Settings of one ad request (the game sends "a new empty ad request").
struct AdRequest {
  std::vector<std::string> keywords{};
  std::map<std::string, std::string> extras{};
};

/// Settings that apply to every request of the first network.
struct RequestConfiguration {
  /// Devices that get test ads whatever unit is asked for ("SIMULATOR" or the 32-digit upper-case
  /// hexadecimal identifier FirstNetwork::device_id() reports).
  std::vector<std::string> test_device_ids{};
  /// -1: unspecified, 0: no, 1: yes.
  int tag_for_child_directed_treatment = -1;
  int tag_for_under_age_of_consent = -1;
};

/// Who served a loaded ad, for the game's "loaded with response" log lines. Never holds a unit identifier.
struct ResponseInfo {
  std::string response_id{};  // unique per served ad: "kerb-resp-000017"
  std::string adapter{};      // the adapter that served it: "KerbsideTestAdapter"
  double latency_ms = 0.0;    // how long the load took
  bool test_ad = true;
  /// { ResponseId: kerb-resp-000017, Adapter: KerbsideTestAdapter, Latency: 640 ms, TestAd: true }
  [[nodiscard]] std::string to_string() const;
};

}  // namespace ks
