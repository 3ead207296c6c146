#pragma once
// Kerbside Ads: the first ad network (test mode only). What the game's first-network adapter calls:
// start-up with an adapter status map, the request configuration with test devices, loads of interstitial,
// rewarded, rewarded interstitial and app-open ads (each a FullScreenAd), banners (BannerView) at
// positions or pixel points, the ad inspector, the application-state notification and a main-thread queue.
// Its consent module is ConsentModule (consent.h); both are reached through AdsSdk (ads_sdk.h):
//
//   ks::FirstNetwork* net = ks::AdsSdk::first_network(engine());   // null when no SDK is installed
//   net->set_request_configuration({.test_device_ids = {"SIMULATOR", id}});
//   net->initialize(this, [this](const ks::InitializationStatus* status) { ... });
//   net->load_interstitial(unit, {}, this, [this](std::shared_ptr<ks::FullScreenAd> ad, const ks::AdError* e)
//   {
//     if (e) { /* log e->text() */ return; }
//     interstitialAd = ad;
//     ad->on_closed.subscribe(this, [this] { RequestAndLoadInterstitialAd(); });
//   });
//   if (interstitialAd && interstitialAd->can_show()) interstitialAd->show();
//
// Everything is called and answers on the main thread, from the frame loop: every callback and event
// comes in a later frame than the call that caused it (never from inside the call), in the order the
// profile's latencies give, and never after its `owner` (a component, usually `this`) is destroyed. The
// latencies and the network's own clock run on real time, so a game frozen at time scale 0 still gets
// its ads. Behaviour (fill, latency, failures, display failures, expiry) comes from the AdsProfile.
//
// Test identifiers: the network's publisher prefix "kerb-pub-", a 16-digit publisher number, then a slash
// and a 10-digit unit number (a tilde for the application). Any well-formed unit serves test ads here; a
// unit that is not well formed (empty, a placeholder text) fails every load with InvalidRequest. Units
// and keys handed to the network are registered with the log's redaction, so they never reach the log or
// the trace in the clear.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/event.h"
#include "sdk/ad_types.h"

namespace ks {

class AdsSdk;
class Object;
namespace detail {
struct AdsCore;
}

/// The first network's error codes: loads (InternalError .. InvalidRequest) and shows (AdAlreadyUsed ..).
enum class FirstNetworkError : int {
  InternalError = 0,
  InvalidRequest = 1,
  NetworkError = 2,
  NoFill = 3,
  Timeout = 4,
  AdAlreadyUsed = 10,     // show() on an ad that was shown before
  AdNotReady = 11,        // show() on a destroyed ad
  AdExpired = 12,         // show() after the ad's expiry
  AppNotForeground = 13,  // show() while the application is in the background
  FullScreenAlreadyShowing = 14,
  InspectorAlreadyOpen = 20,
};
[[nodiscard]] std::string_view to_string(FirstNetworkError code);
/// The code with this name ("NoFill"), or false.
bool first_network_error_from_name(std::string_view name, FirstNetworkError* out);
[[nodiscard]] AdError make_error(FirstNetworkError code);

enum class AdapterState : std::uint8_t { NotReady, Ready };
[[nodiscard]] std::string_view to_string(AdapterState state);  // "NotReady", "Ready"

struct AdapterStatus {
  AdapterState state = AdapterState::NotReady;
  std::string description{};
  double latency_ms = 0.0;
};

/// What initialize() reports: one entry per adapter, by adapter class name.
struct InitializationStatus {
  std::map<std::string, AdapterStatus> adapters{};
};

/// A loaded interstitial, rewarded, rewarded interstitial or app-open ad. Shared between the game (which
/// holds it until it destroys it) and the network (while it is on screen). An ad can be shown once.
///
/// Events, in order, for a show: on_opened, on_impression, on_paid, (on_clicked when the player taps the
/// creative), the reward (rewarded formats, only when watched to the end), on_closed. A show that cannot
/// open fires on_failed_to_show instead (and nothing else). Subscribe with an owner (usually `this`).
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
 public:
  ~FullScreenAd();
  FullScreenAd(const FullScreenAd&) = delete;
  FullScreenAd& operator=(const FullScreenAd&) = delete;

  [[nodiscard]] AdFormat format() const { return format_; }
  /// Loaded, not shown before, not destroyed, not expired. (The game may keep a stricter expiry of its
  /// own, e.g. the app-open ad's 4 hours, measured with FirstNetwork::now().)
  [[nodiscard]] bool can_show() const;
  /// FirstNetwork::now() when the load completed.
  [[nodiscard]] double loaded_at() const { return loaded_at_; }
  [[nodiscard]] const ResponseInfo& response_info() const { return response_; }

  /// Shows an interstitial or app-open ad full screen over the game. Calling it on a rewarded format
  /// shows it without anyone to pay (the reward is still traced).
  void show();
  /// Shows a rewarded or rewarded-interstitial ad; `on_reward` is called once, only when the player
  /// watched it to the end, before on_closed. Closed early: never.
  void show(const Object* owner, std::function<void(const AdReward&)> on_reward);
  /// Frees the ad: can_show() turns false; an ad on screen stays until it is closed. Idempotent.
  void destroy();
  [[nodiscard]] bool destroyed() const { return destroyed_; }

  Event<const AdValue&> on_paid;
  Event<> on_impression;
  Event<> on_clicked;
  Event<> on_opened;
  Event<> on_closed;
  Event<const AdError&> on_failed_to_show;

 private:
  friend struct detail::AdsCore;
  FullScreenAd(detail::AdsCore& core, AdFormat format);
  detail::AdsCore* core_;
  AdFormat format_;
  ResponseInfo response_;
  double loaded_at_ = 0.0;
  double expires_at_ = 0.0;
  std::uint64_t serial_ = 0;
  bool shown_ = false;
  bool destroyed_ = false;
  friend class FirstNetwork;
};

/// A banner of the first network. Created hidden-or-shown at a position; drawn by the SDK at its place on
/// screen at its size converted with the display's density. Shared between the game and the network.
///
/// Events: on_loaded / on_load_failed after load(); on_impression and on_paid the first time a loaded
/// banner is visible; on_clicked (then on_opened and on_closed) when the player taps it.
class BannerView : public std::enable_shared_from_this<BannerView> {
 public:
  ~BannerView();
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  /// Requests an ad for the banner (a banner that is already loaded reloads). A failed load leaves the
  /// banner without an ad; it is never retried by the network.
  void load(const AdRequest& request);
  /// Visible on screen (drawn only once loaded: an unloaded banner takes no room and no taps).
  void show();
  void hide();
  /// Frees the banner; it disappears and ignores every later call. Idempotent.
  void destroy();

  /// Moves it to a position of the screen.
  void set_position(BannerPosition position);
  /// Moves its top-left corner to the pixel (x, y) of the screen (origin top left).
  void set_position(int x, int y);

  [[nodiscard]] BannerSize size() const { return size_; }
  [[nodiscard]] bool loaded() const { return loaded_; }
  [[nodiscard]] bool visible() const { return visible_ && !destroyed_; }
  [[nodiscard]] bool destroyed() const { return destroyed_; }
  [[nodiscard]] const ResponseInfo& response_info() const { return response_; }
  /// Where it is drawn, in screen pixels: x, y (top left), width, height. Its size in pixels is the
  /// dp size times the display's dpi / 160.
  struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
  };
  [[nodiscard]] PixelRect screen_rect() const;

  Event<> on_loaded;
  Event<const AdError&> on_load_failed;
  Event<const AdValue&> on_paid;
  Event<> on_impression;
  Event<> on_clicked;
  Event<> on_opened;
  Event<> on_closed;

 private:
  friend struct detail::AdsCore;
  friend class FirstNetwork;
  BannerView(detail::AdsCore& core, std::string unit, BannerSize size, BannerPosition position);
  detail::AdsCore* core_;
  std::string unit_{};
  BannerSize size_;
  BannerPosition position_;
  bool custom_position_ = false;
  int x_ = 0, y_ = 0;
  bool loaded_ = false;
  bool visible_ = true;
  bool destroyed_ = false;
  bool impression_ = false;
  std::uint64_t load_serial_ = 0;
  ResponseInfo response_;
  int slot_ = -1;  // index of its drawn rect in the overlay
};

using LoadCallback = std::function<void(std::shared_ptr<FullScreenAd> ad, const AdError* error)>;

class FirstNetwork {
 public:
  /// Our own test identifiers (see the header comment for their shape).
  static constexpr std::string_view kTestAppId = "kerb-pub-7000100020003000~1000000000";
  static constexpr std::string_view kTestBannerUnit = "kerb-pub-7000100020003000/1000000001";
  static constexpr std::string_view kTestInterstitialUnit = "kerb-pub-7000100020003000/1000000002";
  static constexpr std::string_view kTestRewardedUnit = "kerb-pub-7000100020003000/1000000003";
  static constexpr std::string_view kTestRewardedInterstitialUnit = "kerb-pub-7000100020003000/1000000004";
  static constexpr std::string_view kTestNativeUnit = "kerb-pub-7000100020003000/1000000005";
  static constexpr std::string_view kTestAppOpenUnit = "kerb-pub-7000100020003000/1000000006";
  /// The test-device identifier of emulators and desktops.
  static constexpr std::string_view kSimulatorDevice = "SIMULATOR";

  /// Whether `unit` has the shape of a unit identifier ("kerb-pub-" 16 digits "/" 10 digits).
  [[nodiscard]] static bool well_formed_unit(std::string_view unit);

  /// This device's test-device identifier: 32 upper-case hexadecimal digits, stable for a data directory.
  [[nodiscard]] std::string device_id() const;

  // --- before initialize ---
  void set_request_configuration(RequestConfiguration configuration);
  [[nodiscard]] const RequestConfiguration& request_configuration() const;
  /// Pause the application while a full-screen ad shows (only some phone platforms honour it; recorded).
  void set_pause_app_while_showing(bool pause);
  /// Deliver events on the main thread. Ours always do (there is no other thread); recorded for dumps.
  void set_events_on_main_thread(bool on);

  /// Starts the network (at most once: later calls while it runs or after it finished only add their
  /// callback, which is answered with the same result). `done` gets the adapter status map, or null when
  /// the start failed (the profile's init_failures); after a failure a new call starts it again.
  void initialize(const Object* owner, std::function<void(const InitializationStatus* status)> done);
  [[nodiscard]] bool initialized() const;

  // --- full-screen formats: each load answers once, with an ad or an error ---
  void load_interstitial(std::string unit, const AdRequest& request, const Object* owner, LoadCallback done);
  void load_rewarded(std::string unit, const AdRequest& request, const Object* owner, LoadCallback done);
  void load_rewarded_interstitial(std::string unit, const AdRequest& request, const Object* owner,
                                  LoadCallback done);
  void load_app_open(std::string unit, ScreenOrientation orientation, const AdRequest& request,
                     const Object* owner, LoadCallback done);

  // --- banners ---
  /// A new banner for `unit` at `position`, shown (call hide() at once to keep it off screen until laid
  /// out). It loads nothing until load().
  [[nodiscard]] std::shared_ptr<BannerView> create_banner(std::string unit, BannerSize size,
                                                          BannerPosition position);

  // --- tools ---
  /// Opens the ad inspector over the game (adapters, loaded ads, banners). `done` is called when the
  /// player closes it (null error), or at once-in-a-later-frame with an error when it cannot open.
  void open_ad_inspector(const Object* owner, std::function<void(const AdError* error)> done);

  /// The application-state notification: Background when the window loses focus (or `app-state
  /// background`), Foreground when it comes back. The game subscribes its handler itself.
  Event<AppState> on_app_state_changed;
  [[nodiscard]] AppState app_state() const;

  /// Runs `fn` on the network's next main-thread update (the start of the next frame's SDK update).
  void run_on_main_thread(const Object* owner, std::function<void()> fn);

  /// The network's wall clock in seconds: the engine's real time plus any time skipped with
  /// AdsSdk::skip_time (a device asleep). Use it for expiry checks.
  [[nodiscard]] double now() const;

 private:
  friend class AdsSdk;
  friend struct detail::AdsCore;
  explicit FirstNetwork(detail::AdsCore& core) : core_(core) {}
  void load(AdFormat format, std::string unit, const Object* owner, LoadCallback done);
  detail::AdsCore& core_;
};

}  // namespace ks
