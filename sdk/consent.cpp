/*
 * Decides whether the player must be asked for consent and records the answer. The state lives in
 * the shared AdsCore, so ConsentModule itself holds just a reference to it. update() settles the
 * region and derives the status and the privacy requirement, and both form calls then depend on
 * what it left there. An open form ends in AdsCore::answer(), which writes the choice to the saved
 * game, moves the status to Obtained and closes the form. Results are delivered through the core's
 * timer queue or the form, not from inside the call.
 */
#include "sdk/consent.h"

#include "engine/runtime/runtime.h"
#include "sdk/ads_core.h"

namespace ks {
namespace {

// The module's own record in the saved game: 1 consented, 2 declined, 0 or absent no answer.
constexpr std::string_view kAnswerKey = "KerbsideConsent.Answer";

AdError consent_error(ConsentError code, std::string message) {
  return AdError{static_cast<int>(code), std::string(to_string(code)), std::move(message)};
}

}  // namespace

std::string_view to_string(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::Unknown:
      return "Unknown";
    case ConsentStatus::NotRequired:
      return "NotRequired";
    case ConsentStatus::Required:
      return "Required";
    case ConsentStatus::Obtained:
      return "Obtained";
  }
  // Reached when the value matches none of the enumerators, for example after a cast from a stray
  // integer.
  return "Unknown";
}

std::string_view to_string(PrivacyOptionsRequirement requirement) {
  switch (requirement) {
    case PrivacyOptionsRequirement::Unknown:
      return "Unknown";
    case PrivacyOptionsRequirement::NotRequired:
      return "NotRequired";
    case PrivacyOptionsRequirement::Required:
      return "Required";
  }
  return "Unknown";
}

std::string_view to_string(ConsentError code) {
  switch (code) {
    case ConsentError::InternalError:
      return "InternalError";
    case ConsentError::NetworkError:
      return "NetworkError";
    case ConsentError::FormUnavailable:
      return "FormUnavailable";
    case ConsentError::FormNotRequired:
      return "FormNotRequired";
    case ConsentError::FormAlreadyShowing:
      return "FormAlreadyShowing";
    case ConsentError::NotUpdated:
      return "NotUpdated";
  }
  return "InternalError";
}

void ConsentModule::update(const ConsentRequestParameters& parameters, const Object* owner,
                           std::function<void(const AdError*)> done) {
  detail::AdsCore& c = core_;
  c.trace_consent("update");
  // The region is settled when the call is made and captured by value. The two debug values
  // override the profile in either direction, and Disabled leaves it as it is.
  bool region = c.profile.consent.consent_region;
  if (parameters.debug_geography == DebugGeography::Eea) region = true;
  if (parameters.debug_geography == DebugGeography::NotEea) region = false;
  c.after(c.profile.consent.latency, detail::Owner::of(owner), [&c, region, done = std::move(done)] {
    // This return comes before any state is written, so a failed update keeps the earlier status,
    // requirement and consent_updated flag.
    if (!c.profile.consent.update_error.empty()) {
      const AdError e = consent_error(ConsentError::NetworkError, c.profile.consent.update_error);
      c.trace_consent("update_failed", "code", e.name);
      if (done) done(&e);
      return;
    }
    c.consent_updated = true;
    c.consent_in_region = region;
    c.privacy = region ? PrivacyOptionsRequirement::Required : PrivacyOptionsRequirement::NotRequired;
    // Outside the region a stored answer is not looked at. Inside it, any nonzero answer counts,
    // so a stored 2 (declined) gives Obtained just as 1 does, and 0 gives Required.
    if (!region)
      c.consent_status = ConsentStatus::NotRequired;
    else
      c.consent_status = c.stored_answer() != 0 ? ConsentStatus::Obtained : ConsentStatus::Required;
    c.trace_consent("updated", "status", to_string(c.consent_status));
    if (done) done(nullptr);
  });
}

void ConsentModule::load_and_show_consent_form_if_required(const Object* owner,
                                                           std::function<void(const AdError*)> done) {
  detail::AdsCore& c = core_;
  const detail::Owner who = detail::Owner::of(owner);
  std::optional<AdError> fail;
  // A missing update is reported before a busy screen, so a caller that breaks both rules sees
  // NotUpdated.
  if (!c.consent_updated)
    fail = consent_error(ConsentError::NotUpdated, "Consent information has not been updated.");
  else if (c.form != detail::FormKind::None || c.showing.active)
    fail = consent_error(ConsentError::FormAlreadyShowing, "A form is already showing.");
  if (fail) {
    // The error is copied into the closure because `fail` is gone by the time the callback runs.
    // The pointer given to `done` is valid just during that call.
    c.after(0.0, who, [done = std::move(done), e = *fail] {
      if (done) done(&e);
    });
    return;
  }
  // NotRequired and Obtained both end here with a null error, so success does not mean that a form
  // was shown.
  if (c.consent_status != ConsentStatus::Required) {
    c.after(0.0, who, [done = std::move(done)] {
      if (done) done(nullptr);
    });
    return;
  }
  // Loading the form takes as long as an update.
  c.after(c.profile.consent.latency, who, [&c, who, done = std::move(done)]() mutable {
    if (!c.profile.consent.form_error.empty()) {
      const AdError e = consent_error(ConsentError::FormUnavailable, c.profile.consent.form_error);
      c.trace_consent("form_failed", "code", e.name);
      if (done) done(&e);
      return;
    }
    // The screen was free when the call was made, but another form or ad may have opened during
    // the loading delay, so it is tested again.
    if (c.form != detail::FormKind::None || c.showing.active) {
      const AdError e = consent_error(ConsentError::FormAlreadyShowing, "A form is already showing.");
      if (done) done(&e);
      return;
    }
    c.trace_consent("form_shown");
    // Moving `done` out of the closure is what requires the lambda to be mutable. From here the
    // form holds the callback.
    c.open_form(detail::FormKind::Consent, who, std::move(done));
  });
}

void ConsentModule::show_privacy_options_form(const Object* owner, std::function<void(const AdError*)> done) {
  detail::AdsCore& c = core_;
  const detail::Owner who = detail::Owner::of(owner);
  std::optional<AdError> fail;
  // Unknown is refused too, so after reset() this gives FormNotRequired until an update finds the
  // player inside a consent region.
  if (c.privacy != PrivacyOptionsRequirement::Required)
    fail = consent_error(ConsentError::FormNotRequired, "Privacy options are not required here.");
  else if (c.form != detail::FormKind::None || c.showing.active)
    fail = consent_error(ConsentError::FormAlreadyShowing, "A form is already showing.");
  if (fail) {
    c.after(0.0, who, [done = std::move(done), e = *fail] {
      if (done) done(&e);
    });
    return;
  }
  c.trace_consent("privacy_form_shown");
  c.open_form(detail::FormKind::PrivacyOptions, who, std::move(done));
}

bool ConsentModule::can_request_ads() const {
  return core_.consent_status == ConsentStatus::NotRequired ||
         core_.consent_status == ConsentStatus::Obtained;
}
ConsentStatus ConsentModule::status() const { return core_.consent_status; }
PrivacyOptionsRequirement ConsentModule::privacy_options_requirement() const { return core_.privacy; }
// Narrower than can_request_ads(): with status Obtained and a stored 2, ads may be requested but
// this returns false.
bool ConsentModule::consented() const {
  if (core_.consent_status == ConsentStatus::NotRequired) return true;
  return core_.consent_status == ConsentStatus::Obtained && core_.stored_answer() == 1;
}
bool ConsentModule::form_showing() const {
  return core_.form == detail::FormKind::Consent || core_.form == detail::FormKind::PrivacyOptions;
}

void ConsentModule::reset() {
  detail::AdsCore& c = core_;
  // The write is skipped when there is no answer to forget. Zero reads the same as an absent key
  // in stored_answer().
  if (c.stored_answer() != 0) c.engine.store().set_int(kAnswerKey, 0);
  c.consent_status = ConsentStatus::Unknown;
  c.privacy = PrivacyOptionsRequirement::Unknown;
  c.consent_updated = false;
  c.trace_consent("reset");
}

namespace detail {

int AdsCore::stored_answer() const { return engine.store().get_int(kAnswerKey, 0); }

// Ignored unless one of the two consent forms is open, so an inspector form cannot change the
// stored answer.
void AdsCore::answer(bool accept) {
  if (form != FormKind::Consent && form != FormKind::PrivacyOptions) return;
  engine.store().set_int(kAnswerKey, accept ? 1 : 2);
  if (consent_in_region) consent_status = ConsentStatus::Obtained;
  trace_consent("answer", "choice", accept ? "consent" : "do_not_consent");
  // The answer and the status are written before the form closes, so code that runs on closing
  // already reads the new choice.
  close_form(nullptr);
}

}  // namespace detail
}  // namespace ks
