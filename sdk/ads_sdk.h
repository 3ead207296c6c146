#pragma once
// The ad SDKs of the game process: our two test-mode ad networks and the consent module, installed once
// as an engine service, and what a player sees of them. Depends on the engine (log, trace, store, UI).
//
//   ks::AdsSdk::install(engine, {.profile = *ks::AdsProfile::load(file, &error), .seed = seed});
//   ks::FirstNetwork* first = ks::AdsSdk::first_network(engine);   // null when not installed
//
// Drawing: the SDK keeps one scene object, "AdsSdk", that survives scene loads, made the first time a
// network is used. On its canvas (above every game canvas) it draws the full-screen ads (the network, the
// format, a generated test creative, a countdown for rewarded ads and a close control that appears after
// the profile's close_after seconds), the banners at their places and sizes, and the consent,
// privacy-options and inspector forms. A full-screen ad or a form covers the whole screen and takes
// every tap, so the game behind it gets no pointer input (the game keeps running; it freezes itself
// where it wants to). Its objects show in `dump` like any other.
//
// Trace: {"ev":"ad","network","format","what","code"} for every load, loaded, failed, show,
// display_failed, click, close, reward and revenue ("code" is the error's name, or null), and
// {"ev":"consent","what",...} for update, updated, update_failed, form_shown, answer, form_closed,
// privacy_form_shown, reset. Units and keys are never written.
//
// Automation (app/automation.cpp) and tests act as the player through close_ad(), click_ad(),
// answer_consent() and set_app_state() (watching a rewarded ad is running frames until
// screen().reward_earned); the window's focus loss and gain reach set_app_state() too.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sdk/ad_types.h"
#include "sdk/ads_profile.h"

namespace ks {

class ConsentModule;
class Engine;
class FirstNetwork;
class MediationNetwork;
namespace detail {
struct AdsCore;
}

struct AdsSdkOptions {
  AdsProfile profile = AdsProfile::defaults();
  /// Mixed with the profile's own seed (--seed).
  std::uint64_t seed = 0;
};

/// What is on screen in front of the game, for checks and messages.
struct AdsScreen {
  /// A full-screen ad is up: "Kerbside Ads interstitial" (network and format, for people).
  std::optional<std::string> full_screen_ad;
  AdNetworkId network = AdNetworkId::Kerbside;
  AdFormat format = AdFormat::Interstitial;
  /// Seconds until the close control appears (0 once it is there).
  double close_in = 0.0;
  /// Rewarded formats: seconds still to watch before the reward (0 once earned).
  double reward_in = 0.0;
  bool reward_earned = false;
  /// A consent, privacy-options or inspector form is up: "consent form", "privacy options form",
  /// "ad inspector".
  std::optional<std::string> form;
  /// Banners drawn now (both networks).
  int banners_visible = 0;
};

class AdsSdk {
 public:
  /// Installs the SDK on `engine` (once; a second call is a programmer's mistake). The engine owns it.
  static AdsSdk& install(Engine& engine, AdsSdkOptions options);
  /// The installed SDK, or null.
  [[nodiscard]] static AdsSdk* get(Engine& engine);
  [[nodiscard]] static FirstNetwork* first_network(Engine& engine);
  [[nodiscard]] static MediationNetwork* second_network(Engine& engine);
  [[nodiscard]] static ConsentModule* consent(Engine& engine);

  explicit AdsSdk(Engine& engine, AdsSdkOptions options);
  ~AdsSdk();
  AdsSdk(const AdsSdk&) = delete;
  AdsSdk& operator=(const AdsSdk&) = delete;

  [[nodiscard]] FirstNetwork& first();
  [[nodiscard]] MediationNetwork& second();
  [[nodiscard]] ConsentModule& consent();
  [[nodiscard]] const AdsProfile& profile() const;

  /// Runs the SDK for one frame: due callbacks, latencies, countdowns, the drawing. Called by the SDK's own
  /// scene object each frame; tests without scenes may call it themselves.
  void update();

  [[nodiscard]] AdsScreen screen() const;

  // --- the player, for automation and tests; each returns false with `why` when it cannot ---
  /// Presses the close control of the full-screen ad, or closes the ad inspector. Fails when neither is
  /// up, or when the close control has not appeared yet ("the close control appears in 3.2 s").
  bool close_ad(std::string* why);
  /// Taps the creative of the full-screen ad (a click; opens nothing).
  bool click_ad(std::string* why);
  /// Presses "Consent" (true) or "Do not consent" (false) on the consent or privacy-options form.
  bool answer_consent(bool accept, std::string* why);
  /// The application goes to the background or comes back (the window's focus does the same).
  void set_app_state(AppState state);
  /// Moves the networks' wall clock on by `seconds` (a device that slept): expiries come due.
  void skip_time(double seconds);

  /// Whether the full-screen ad or form covers the screen point (pixels, origin top left): always true
  /// while one is up (they cover the whole screen).
  [[nodiscard]] bool covers_screen() const;

 private:
  std::unique_ptr<detail::AdsCore> core_;
  int focus_listener_ = 0;
};

}  // namespace ks
