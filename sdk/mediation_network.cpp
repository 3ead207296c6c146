/*
 * Simulates a mediated ad network: the public methods forward to a shared core, which draws an
 * outcome for each load or show and reports it later through timers and events. Full-screen ads
 * live in one table keyed by unit, moving from idle to loading to ready and back to idle when
 * shown. Banners and medium rectangles live in two further tables, which load on creation and
 * retry after a failure. Failures travel as code names, with an empty name meaning success, and
 * become error objects through a lookup table just before they are reported. Loads fail until
 * initialisation has completed, so it has to come first.
 */
#include "sdk/mediation_network.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "engine/runtime/runtime.h"
#include "sdk/ads_core.h"

namespace ks {
namespace {

// One row of the table that ties a code to its name and default message. The names must match the
// strings that paddock_load and show_unit produce, because error_named finds the code by that
// text.
struct NamedCode {
  MediationErrorCode code;
  std::string_view name;
  std::string_view message;
};
constexpr NamedCode kCodes[] = {
    {MediationErrorCode::Unspecified, "Unspecified", "Something went wrong."},
    {MediationErrorCode::NoFill, "NoFill", "No mediated network had an ad."},
    {MediationErrorCode::AdLoadFailed, "AdLoadFailed", "The ad failed to load."},
    {MediationErrorCode::NetworkError, "NetworkError", "The request failed on the network."},
    {MediationErrorCode::NetworkTimeout, "NetworkTimeout", "The request timed out."},
    {MediationErrorCode::NoNetwork, "NoNetwork", "The device is offline."},
    {MediationErrorCode::NotInitialized, "NotInitialized", "The network has not finished starting."},
    {MediationErrorCode::InvalidSdkKey, "InvalidSdkKey", "The SDK key is not valid."},
    {MediationErrorCode::InvalidAdUnit, "InvalidAdUnit", "The ad unit identifier is not valid."},
    {MediationErrorCode::FullscreenAdAlreadyShowing, "FullscreenAdAlreadyShowing",
     "Another full-screen ad is showing."},
    {MediationErrorCode::FullscreenAdNotReady, "FullscreenAdNotReady", "The unit has no ad ready."},
    {MediationErrorCode::DisplayFailed, "DisplayFailed", "The ad could not be displayed."},
};

// An empty string passes, so both callers test the length first. The unsigned char parameter
// matters because std::isdigit is undefined for negative values, which a plain char may hold.
bool lower_hex(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](unsigned char c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); });
}

// A code without a row keeps its numeric value and gets the generic message.
MediationError error_of(MediationErrorCode code) {
  for (const auto& c : kCodes)
    if (c.code == code) return MediationError{code, std::string(c.message)};
  return MediationError{code, "Something went wrong."};
}

// The lookup result can be ignored because a miss leaves the code untouched, so an unknown name
// ends up as Unspecified.
MediationError error_named(std::string_view name) {
  MediationErrorCode code = MediationErrorCode::Unspecified;
  mediation_error_from_name(name, &code);
  return error_of(code);
}

// Seconds before a failed banner load is tried again (banners look after themselves).
constexpr double kBannerRetry = 30.0;

}  // namespace

// The view points at a string literal, so it stays valid for the whole run.
std::string_view to_string(MediationErrorCode code) {
  for (const auto& c : kCodes)
    if (c.code == code) return c.name;
  return "Unspecified";
}

// The match is exact and case-sensitive. The output is written only on a match, which error_named
// relies on for its fallback, and it may be null when the caller just wants to know whether the
// name exists.
bool mediation_error_from_name(std::string_view name, MediationErrorCode* out) {
  for (const auto& c : kCodes)
    if (c.name == name) {
      if (out) *out = c.code;
      return true;
    }
  return false;
}

// "7e57000000000001" passes; the same text with a capital E, or one digit shorter, does not.
bool MediationNetwork::well_formed_unit(std::string_view unit) {
  return unit.size() == 16 && lower_hex(unit);
}
// The total of 44 is 4 characters of prefix plus 40 digits. Testing the size first also keeps
// substr(4) in range.
bool MediationNetwork::well_formed_key(std::string_view key) {
  return key.size() == 44 && key.starts_with("pdk-") && lower_hex(key.substr(4));
}

void MediationNetwork::set_sdk_key(std::string key) {
  // Redaction must come before the move, since the string's contents are unspecified once it has
  // been moved from.
  core_.redact(key);
  core_.sdk_key = std::move(key);
}
void MediationNetwork::set_has_user_consent(bool consent) { core_.user_consent = consent; }
void MediationNetwork::set_is_age_restricted_user(bool restricted) { core_.age_restricted = restricted; }
bool MediationNetwork::has_user_consent() const { return core_.user_consent; }

void MediationNetwork::initialize() {
  detail::AdsCore& c = core_;
  if (c.second_started) return;
  // Set before the wait rather than after it, so a second call during the start latency cannot
  // schedule another completion.
  c.second_started = true;
  c.after(c.profile.paddock.init_latency, {}, [&c] {
    // Raised before on_initialized fires, so a handler can start loading at once without being
    // refused as NotInitialized.
    c.second_ready = true;
    // The key is read when the latency has passed, so one set after initialize but before this
    // point still counts. A bad key is only logged here; paddock_load checks it again for each
    // load.
    if (!well_formed_key(c.sdk_key))
      c.engine.log().error("Paddock: the SDK key is not valid; no ad will load.");
    MediationSdkConfiguration config;
    c.second.on_initialized(config);
  });
}

bool MediationNetwork::is_initialized() const { return core_.second_ready; }

void MediationNetwork::load_interstitial(const std::string& unit) {
  core_.load_unit(AdFormat::Interstitial, unit);
}
void MediationNetwork::load_rewarded(const std::string& unit) { core_.load_unit(AdFormat::Rewarded, unit); }
void MediationNetwork::load_rewarded_interstitial(const std::string& unit) {
  core_.load_unit(AdFormat::RewardedInterstitial, unit);
}
void MediationNetwork::load_app_open(const std::string& unit) { core_.load_unit(AdFormat::AppOpen, unit); }

bool MediationNetwork::is_interstitial_ready(const std::string& unit) const {
  return core_.unit_ready(AdFormat::Interstitial, unit);
}
bool MediationNetwork::is_rewarded_ready(const std::string& unit) const {
  return core_.unit_ready(AdFormat::Rewarded, unit);
}
bool MediationNetwork::is_rewarded_interstitial_ready(const std::string& unit) const {
  return core_.unit_ready(AdFormat::RewardedInterstitial, unit);
}
bool MediationNetwork::is_app_open_ready(const std::string& unit) const {
  return core_.unit_ready(AdFormat::AppOpen, unit);
}

void MediationNetwork::show_interstitial(const std::string& unit, const std::string& placement,
                                         const std::string&) {
  core_.show_unit(AdFormat::Interstitial, unit, placement);
}
void MediationNetwork::show_rewarded(const std::string& unit, const std::string& placement,
                                     const std::string&) {
  core_.show_unit(AdFormat::Rewarded, unit, placement);
}
void MediationNetwork::show_rewarded_interstitial(const std::string& unit, const std::string& placement,
                                                  const std::string&) {
  core_.show_unit(AdFormat::RewardedInterstitial, unit, placement);
}
void MediationNetwork::show_app_open(const std::string& unit, const std::string& placement,
                                     const std::string&) {
  core_.show_unit(AdFormat::AppOpen, unit, placement);
}

MediationFullScreenEvents& MediationNetwork::interstitial_events() {
  return core_.events_for(AdFormat::Interstitial);
}
MediationFullScreenEvents& MediationNetwork::rewarded_events() {
  return core_.events_for(AdFormat::Rewarded);
}
MediationFullScreenEvents& MediationNetwork::rewarded_interstitial_events() {
  return core_.events_for(AdFormat::RewardedInterstitial);
}
MediationFullScreenEvents& MediationNetwork::app_open_events() { return core_.events_for(AdFormat::AppOpen); }

// The false passed here and in the banner methods below selects the banner table; the medium
// rectangle methods pass true. The tables are separate, so one unit may have an entry in each.
void MediationNetwork::create_banner(const std::string& unit, BannerAnchor anchor) {
  core_.create_med_banner(false, unit, anchor);
}
// Keys other than "adaptive_banner" are ignored, as is a unit that has not been created. Only the
// exact text "true" turns the flag on; any other value turns it off.
void MediationNetwork::set_banner_extra_parameter(const std::string& unit, const std::string& key,
                                                  const std::string& value) {
  if (detail::MedBanner* b = core_.med_banner(false, unit); b && key == "adaptive_banner")
    b->adaptive = value == "true";
}
void MediationNetwork::set_banner_background_color(const std::string& unit, AdColor color) {
  if (detail::MedBanner* b = core_.med_banner(false, unit)) b->background = color;
}
void MediationNetwork::update_banner_position(const std::string& unit, BannerAnchor anchor) {
  if (detail::MedBanner* b = core_.med_banner(false, unit)) b->anchor = anchor;
}
// Being shown is kept apart from being loaded, so this may be called while the load is still
// pending; banner_visible then turns true when the load succeeds.
void MediationNetwork::show_banner(const std::string& unit) {
  if (detail::MedBanner* b = core_.med_banner(false, unit)) b->shown = true;
}
void MediationNetwork::hide_banner(const std::string& unit) {
  if (detail::MedBanner* b = core_.med_banner(false, unit)) b->shown = false;
}
// Timers still pending for the banner are not cancelled. They look the unit up again when they
// fire and stop if it is gone or has been created anew.
void MediationNetwork::destroy_banner(const std::string& unit) {
  if (auto it = core_.med_banners.find(unit); it != core_.med_banners.end()) core_.med_banners.erase(it);
}
MediationBannerEvents& MediationNetwork::banner_events() { return core_.med_banner_events; }

void MediationNetwork::create_mrec(const std::string& unit, BannerAnchor anchor) {
  core_.create_med_banner(true, unit, anchor);
}
void MediationNetwork::update_mrec_position(const std::string& unit, BannerAnchor anchor) {
  if (detail::MedBanner* b = core_.med_banner(true, unit)) b->anchor = anchor;
}
void MediationNetwork::show_mrec(const std::string& unit) {
  if (detail::MedBanner* b = core_.med_banner(true, unit)) b->shown = true;
}
void MediationNetwork::hide_mrec(const std::string& unit) {
  if (detail::MedBanner* b = core_.med_banner(true, unit)) b->shown = false;
}
void MediationNetwork::destroy_mrec(const std::string& unit) {
  if (auto it = core_.med_mrecs.find(unit); it != core_.med_mrecs.end()) core_.med_mrecs.erase(it);
}
MediationBannerEvents& MediationNetwork::mrec_events() { return core_.med_mrec_events; }

bool MediationNetwork::banner_visible(const std::string& unit) const {
  const detail::MedBanner* b = core_.med_banner(false, unit);
  return b && b->shown && b->loaded;
}
bool MediationNetwork::mrec_visible(const std::string& unit) const {
  const detail::MedBanner* b = core_.med_banner(true, unit);
  return b && b->shown && b->loaded;
}
// Banners are searched first, so a unit present in both tables reports its banner's anchor.
BannerAnchor MediationNetwork::banner_anchor(const std::string& unit) const {
  if (const detail::MedBanner* b = core_.med_banner(false, unit)) return b->anchor;
  if (const detail::MedBanner* b = core_.med_banner(true, unit)) return b->anchor;
  return BannerAnchor::TopCenter;
}

namespace detail {

// Interstitial uses slot 0 through the default branch. Banner and medium rectangle events do not
// come through here; load_med_banner picks their sources itself.
MediationFullScreenEvents& AdsCore::events_for(AdFormat format) {
  switch (format) {
    case AdFormat::Rewarded:
      return med_events[1];
    case AdFormat::RewardedInterstitial:
      return med_events[2];
    case AdFormat::AppOpen:
      return med_events[3];
    default:
      return med_events[0];
  }
}

// Decides a load's result at the moment of the request; the callers deliver it after the returned
// latency. The first failing check wins, so a bad unit requested before start-up reports
// NotInitialized. An empty code means success, and a refusal has zero latency.
Outcome AdsCore::paddock_load(AdFormat format, const std::string& unit) {
  trace_ad(AdNetworkId::Paddock, format, "load");
  // Refused before it reaches an ad server: no scripted outcome is used up.
  Outcome o{0.0, {}};
  if (!second_ready)
    o.code = "NotInitialized";
  else if (!MediationNetwork::well_formed_key(sdk_key))
    o.code = "InvalidSdkKey";
  else if (!MediationNetwork::well_formed_unit(unit))
    o.code = "InvalidAdUnit";
  else
    o = draw_load(AdNetworkId::Paddock, format);
  // A drawn code spelled "null" is turned into a name the table knows.
  if (o.code == "null") o.code = "Unspecified";
  return o;
}

// Units are keyed without their format, so a unit holding an interstitial also ignores a rewarded
// load. An expired ad may be replaced: with expires at 100, a load at exactly 100 goes ahead,
// which agrees with unit_ready already returning false at that time.
void AdsCore::load_unit(AdFormat format, const std::string& unit) {
  redact(unit);
  MedUnit& u = units[unit];
  // One ad per unit: a unit already loading or holding an ad is left alone.
  if (u.state != MedUnit::State::Idle && !(u.state == MedUnit::State::Ready && now() >= u.expires)) return;
  u.format = format;
  u.state = MedUnit::State::Loading;
  const Outcome o = paddock_load(format, unit);
  after(o.latency, {}, [this, format, unit, o] {
    // Looked up again by key instead of keeping the earlier reference, as the table may have
    // changed during the wait. A unit no longer in the loading state drops the result.
    auto it = units.find(unit);
    if (it == units.end() || it->second.state != MedUnit::State::Loading) return;
    MedUnit& mu = it->second;
    if (o.code.empty()) {
      mu.state = MedUnit::State::Ready;
      // The serial is padded to six digits, so 42 gives "pdk-creative-000042". Latency is
      // converted from seconds to milliseconds: 0.5 becomes 500.
      mu.info = MediationAdInfo{format, "PaddockTestNetwork", fmt::format("pdk-creative-{:06}", ++serial), {},
                                0.0,    o.latency * 1000.0};
      // The lifetime runs from the end of the load, not from the request.
      mu.expires = now() + profile.paddock.format(format).expiry;
      trace_ad(AdNetworkId::Paddock, format, "loaded");
      events_for(format).loaded(unit, mu.info);
    } else {
      // Back to idle before the event, so a load_failed handler can request the unit again
      // straight away.
      mu.state = MedUnit::State::Idle;
      const MediationError e = error_named(o.code);
      trace_ad(AdNetworkId::Paddock, format, "failed", e.name());
      events_for(format).load_failed(unit, e);
    }
  });
}

// Uses find so that a query does not add an entry. The format must match too: a unit loaded as an
// interstitial is not ready as rewarded.
bool AdsCore::unit_ready(AdFormat format, std::string_view unit) const {
  auto it = units.find(unit);
  return it != units.end() && it->second.format == format && it->second.state == MedUnit::State::Ready &&
         now() < it->second.expires;
}

// An empty fail string means the show goes ahead. The first two refusals report an info that
// carries just the format, while a failed draw reports the ad's own details and placement.
void AdsCore::show_unit(AdFormat format, const std::string& unit, const std::string& placement) {
  trace_ad(AdNetworkId::Paddock, format, "show");
  MediationAdInfo info;
  info.format = format;
  std::string fail;
  if (!unit_ready(format, unit)) {
    fail = "FullscreenAdNotReady";
  } else if (showing.active || form != FormKind::None) {
    // An open form blocks a show just as a running ad does. The unit is not touched on this path,
    // so its ad stays ready for a later attempt.
    fail = "FullscreenAdAlreadyShowing";
  } else {
    MedUnit& u = units[unit];
    info = u.info;
    info.placement = placement;
    u.state = MedUnit::State::Idle;  // used up, shown or not
    fail = draw_show(AdNetworkId::Paddock, format);
  }
  if (!fail.empty()) {
    const MediationError e = error_named(fail);
    // Even a zero delay goes through the timer, so the handler does not run inside the show call.
    // Everything it needs is captured by value.
    after(0.0, {}, [this, format, unit, e, info] {
      trace_ad(AdNetworkId::Paddock, format, "display_failed", e.name());
      events_for(format).display_failed(unit, e, info);
    });
    return;
  }
  Showing s;
  s.network = AdNetworkId::Paddock;
  s.format = format;
  s.unit = unit;
  s.info = info;
  const AdFormatBehaviour& b = profile.paddock.format(format);
  s.close_after = b.close_after;
  s.rewarded = format == AdFormat::Rewarded || format == AdFormat::RewardedInterstitial;
  s.duration = b.duration;
  // Shows and creative identifiers draw on the same counter, so a show between two loads leaves a
  // gap in the creative numbers.
  s.serial = ++serial;
  begin_show(std::move(s));
  after(0.0, {}, [this, format, unit, info] {
    events_for(format).displayed(unit, info);
    // Revenue goes on a copy after displayed has fired, so that event reports 0 and only
    // revenue_paid carries the amount. Micros are millionths: 12500 becomes 0.0125 dollars.
    MediationAdInfo paid = info;
    paid.revenue = static_cast<double>(profile.paddock.format(format).revenue_micros) / 1e6;
    trace_ad(AdNetworkId::Paddock, format, "revenue");
    events_for(format).revenue_paid(unit, paid);
  });
}

// Returns null for an unknown unit. The pointer leads into the table and dies with the entry, so
// delayed callbacks call this again instead of holding on to it.
MedBanner* AdsCore::med_banner(bool mrec, std::string_view unit) {
  auto& map = mrec ? med_mrecs : med_banners;
  auto it = map.find(unit);
  return it == map.end() ? nullptr : &it->second;
}

// Creating an existing unit changes its anchor but keeps its loaded ad, shown flag and generation,
// and starts no new load.
void AdsCore::create_med_banner(bool mrec, const std::string& unit, BannerAnchor anchor) {
  redact(unit);
  auto& map = mrec ? med_mrecs : med_banners;
  auto [it, fresh] = map.try_emplace(unit);
  it->second.mrec = mrec;
  it->second.anchor = anchor;
  if (fresh) {
    // Must be set before the load starts, because load_med_banner copies it into its callback.
    // Both tables share the counter, so a unit destroyed and created again gets a different
    // number.
    it->second.generation = ++banner_generation;
    load_med_banner(mrec, unit);
  }
  touch();
}

void AdsCore::load_med_banner(bool mrec, const std::string& unit) {
  MedBanner* b = med_banner(mrec, unit);
  if (!b || b->loading) return;
  const AdFormat format = mrec ? AdFormat::MRec : AdFormat::Banner;
  b->loading = true;
  const Outcome o = paddock_load(format, unit);
  const std::uint64_t generation = b->generation;
  after(o.latency, {}, [this, mrec, unit, o, format, generation] {
    MedBanner* mb = med_banner(mrec, unit);
    // Rejects results meant for an earlier banner. If generation 1 is destroyed mid-load and the
    // unit is created again as generation 2, the first callback finds an entry but 1 differs from
    // 2, so it leaves the new banner alone.
    if (!mb || mb->generation != generation) return;
    // Cleared on success and failure alike; otherwise the retry would be turned away by the
    // loading check at the top.
    mb->loading = false;
    MediationBannerEvents& events = mrec ? med_mrec_events : med_banner_events;
    if (o.code.empty()) {
      mb->loaded = true;
      mb->info =
          MediationAdInfo{format, "PaddockTestNetwork", fmt::format("pdk-creative-{:06}", ++serial), {},
                          0.0,    o.latency * 1000.0};
      trace_ad(AdNetworkId::Paddock, format, "loaded");
      events.loaded(unit, mb->info);
    } else {
      const MediationError e = error_named(o.code);
      trace_ad(AdNetworkId::Paddock, format, "failed", e.name());
      events.load_failed(unit, e);
      // A load that fails at 10 seconds is tried again at 40, and each further failure schedules
      // another try, with no limit. The chain ends when a load succeeds or the banner is destroyed
      // or replaced.
      after(kBannerRetry, {}, [this, mrec, unit, generation] {
        MedBanner* again = med_banner(mrec, unit);
        if (again && again->generation == generation && !again->loaded) load_med_banner(mrec, unit);
      });
    }
  });
}

}  // namespace detail
}  // namespace ks
