#pragma once
// Kerbside Consent: the first ad network's user-consent module (test mode). It decides from the profile's
// consent region (or the request's debug geography) whether the law asks for consent, shows the consent
// form and the privacy-options form over the game (real forms, drawn by the SDK: "Consent" and "Do not
// consent"), and keeps the answer in the saved game, so a player asked once is not asked again.
//
//   ks::ConsentModule* consent = ks::AdsSdk::consent(engine());
//   consent->update({}, this, [this](const ks::AdError* error) {
//     if (error) { ... error->message ...; return; }
//     if (consent->can_request_ads()) { ...start the network... return; }
//     engine().time().set_time_scale(0);     // the game freezes itself while the form is up
//     consent->load_and_show_consent_form_if_required(this, [this](const ks::AdError* form_error) { ... });
//   });
//
// States: status() is Unknown until the first update answers; then NotRequired (outside a consent
// region), Required (inside one, no answer yet) or Obtained (the player answered the form, either way).
// can_request_ads() is true for NotRequired and Obtained (a player who declined gets non-personalised
// ads: consented() tells the networks which). A stored answer from an earlier run makes status() Obtained
// from the first update on, without a form. Callbacks come in a later frame, on the main thread, on real
// time, and never after their owner is gone.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/ad_types.h"

namespace ks {

class Object;
namespace detail {
struct AdsCore;
}

enum class ConsentStatus : std::uint8_t { Unknown, NotRequired, Required, Obtained };
[[nodiscard]] std::string_view to_string(ConsentStatus status);  // "Unknown", "NotRequired", ...

enum class PrivacyOptionsRequirement : std::uint8_t { Unknown, NotRequired, Required };
[[nodiscard]] std::string_view to_string(PrivacyOptionsRequirement requirement);

/// Where the module believes the player is. Disabled: the profile's consent region decides.
enum class DebugGeography : std::uint8_t { Disabled, Eea, NotEea };

struct ConsentRequestParameters {
  bool tag_for_under_age_of_consent = false;
  DebugGeography debug_geography = DebugGeography::Disabled;
  /// Test devices for the debug geography (as FirstNetwork::device_id()); ignored otherwise.
  std::vector<std::string> test_device_ids{};
};

/// The consent module's error codes (AdError::code / name).
enum class ConsentError : int {
  InternalError = 1,
  NetworkError = 2,     // the update could not reach the consent service (profile: update_error)
  FormUnavailable = 3,  // the form could not be loaded (profile: form_error)
  FormNotRequired = 4,  // privacy options asked for where none are required
  FormAlreadyShowing = 5,
  NotUpdated = 6,  // a form asked for before any update answered
};
[[nodiscard]] std::string_view to_string(ConsentError code);

class ConsentModule {
 public:
  /// Updates the consent information (after the profile's consent latency). `done` gets null on
  /// success, or the error (the status then stays as it was).
  void update(const ConsentRequestParameters& parameters, const Object* owner,
              std::function<void(const AdError* error)> done);

  /// Shows the consent form when status() is Required; answers at once (next frame, null error) when it
  /// is not. `done` comes when the player answered (null error) or the form failed to load (error).
  void load_and_show_consent_form_if_required(const Object* owner,
                                              std::function<void(const AdError* error)> done);
  /// Shows the privacy-options form (the player may change the answer) when the requirement is
  /// Required; otherwise `done` gets FormNotRequired.
  void show_privacy_options_form(const Object* owner, std::function<void(const AdError* error)> done);

  [[nodiscard]] bool can_request_ads() const;
  [[nodiscard]] ConsentStatus status() const;
  [[nodiscard]] PrivacyOptionsRequirement privacy_options_requirement() const;
  /// The player's answer: true only when they chose "Consent" (or no consent is required). What the
  /// second network's user-consent setting should be told.
  [[nodiscard]] bool consented() const;
  /// A consent form or privacy-options form is on screen.
  [[nodiscard]] bool form_showing() const;

  /// Forgets the stored answer and the consent information (status() Unknown until the next update).
  void reset();

 private:
  friend class AdsSdk;
  friend struct detail::AdsCore;
  explicit ConsentModule(detail::AdsCore& core) : core_(core) {}
  detail::AdsCore& core_;
};

}  // namespace ks
