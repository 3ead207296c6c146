/*
 * Simulates an ad network whose loads and shows follow outcomes drawn from the profile.
 * FirstNetwork and the ad objects are thin fronts over the shared AdsCore, which supplies the
 * timer queue, the clock, the serial counter and the record of what is on screen. A load draws an
 * outcome, waits out its latency and then yields a FullScreenAd, fills a BannerView or reports an
 * error. FullScreenAd::show() passes the ad to AdsCore::show_first(), which checks it, takes the
 * screen at once and fires the opening events later. Outcome codes are plain strings: empty means
 * success, and others are looked up in the error table.
 */
#include "sdk/first_network.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <fmt/format.h>

#include "engine/runtime/runtime.h"
#include "sdk/ads_core.h"

namespace ks {
namespace {

struct NamedError {
  FirstNetworkError code;
  std::string_view name;
  std::string_view message;
};
// One table serves lookups in both directions, by code and by name, so the names here are also the
// spellings that a scripted outcome must use.
constexpr NamedError kErrors[] = {
    {FirstNetworkError::InternalError, "InternalError", "Something went wrong inside the network."},
    {FirstNetworkError::InvalidRequest, "InvalidRequest",
     "The ad request was not valid (check the unit identifier)."},
    {FirstNetworkError::NetworkError, "NetworkError", "The ad request failed on the network."},
    {FirstNetworkError::NoFill, "NoFill", "No ad to show."},
    {FirstNetworkError::Timeout, "Timeout", "The ad request timed out."},
    {FirstNetworkError::AdAlreadyUsed, "AdAlreadyUsed", "The ad has been shown already."},
    {FirstNetworkError::AdNotReady, "AdNotReady", "The ad is not ready (it was destroyed)."},
    {FirstNetworkError::AdExpired, "AdExpired", "The ad has expired."},
    {FirstNetworkError::AppNotForeground, "AppNotForeground", "The application is not in the foreground."},
    {FirstNetworkError::FullScreenAlreadyShowing, "FullScreenAlreadyShowing",
     "Another full-screen ad is showing."},
    {FirstNetworkError::InspectorAlreadyOpen, "InspectorAlreadyOpen", "The ad inspector cannot open now."},
};

// An empty string is refused explicitly, since all_of would accept it. The unsigned char parameter
// matters because isdigit is undefined for negative char values.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

std::string_view to_string(FirstNetworkError code) {
  for (const auto& e : kErrors)
    if (e.code == code) return e.name;
  return "InternalError";
}

// On an unknown name `out` keeps its value. Callers in this code rely on that: they preset a
// fallback code and ignore the result.
bool first_network_error_from_name(std::string_view name, FirstNetworkError* out) {
  for (const auto& e : kErrors)
    if (e.name == name) {
      if (out) *out = e.code;
      return true;
    }
  return false;
}

AdError make_error(FirstNetworkError code) {
  for (const auto& e : kErrors)
    if (e.code == code) return AdError{static_cast<int>(code), std::string(e.name), std::string(e.message)};
  // Fallback for a code that is missing from the table, with the same number and text as
  // InternalError.
  return AdError{0, "InternalError", "Something went wrong inside the network."};
}

std::string_view to_string(AdapterState state) { return state == AdapterState::Ready ? "Ready" : "NotReady"; }

// --- FullScreenAd ---

FullScreenAd::FullScreenAd(detail::AdsCore& core, AdFormat format) : core_(&core), format_(format) {}
FullScreenAd::~FullScreenAd() = default;

// True until the expiry moment, not at it, which matches the >= test in show_first(). The state of
// the screen and of the application is not examined, so show() can still fail after this returned
// true.
bool FullScreenAd::can_show() const { return core_ && !shown_ && !destroyed_ && core_->now() < expires_at_; }

void FullScreenAd::show() { show(nullptr, nullptr); }

void FullScreenAd::show(const Object* owner, std::function<void(const AdReward&)> on_reward) {
  if (!core_) return;
  // shared_from_this() needs the ad to be held by a shared_ptr already, which load() ensures when
  // it creates one. The core receives shared ownership, so the ad outlives a game that drops its
  // own pointer during the show.
  core_->show_first(shared_from_this(), detail::Owner::of(owner), std::move(on_reward));
}

// Sets a flag and releases nothing itself. The memory goes when the last shared_ptr does.
void FullScreenAd::destroy() { destroyed_ = true; }

// --- BannerView ---

BannerView::BannerView(detail::AdsCore& core, std::string unit, BannerSize size, BannerPosition position)
    : core_(&core), unit_(std::move(unit)), size_(size), position_(position) {}
BannerView::~BannerView() = default;

void BannerView::load(const AdRequest& /*request*/) {
  if (!core_ || destroyed_) return;
  detail::AdsCore& c = *core_;
  c.trace_ad(AdNetworkId::Kerbside, AdFormat::Banner, "load");
  // A malformed unit is refused before it reaches an ad server: no scripted outcome is used up.
  const detail::Outcome o = FirstNetwork::well_formed_unit(unit_)
                                ? c.draw_load(AdNetworkId::Kerbside, AdFormat::Banner)
                                : detail::Outcome{0.1, "InvalidRequest"};
  // Identifies the newest request. If load() is called twice before an answer, the serial is 2,
  // and the first answer, which carries 1, is dropped without an event.
  const std::uint64_t serial = ++load_serial_;
  // A weak pointer keeps a pending load from extending the banner's life. It also takes the place
  // of an owner, so the timer below is given an empty one.
  std::weak_ptr<BannerView> weak = weak_from_this();
  c.after(o.latency, {}, [&c, weak, serial, o] {
    auto b = weak.lock();
    if (!b || b->destroyed_ || b->load_serial_ != serial) return;
    if (o.code.empty()) {
      b->loaded_ = true;
      // A fresh ad has not been seen yet, so its impression may be counted again after a reload.
      b->impression_ = false;
      // The serial counter is shared with full-screen ads and padded to six digits, so 42 gives
      // kerb-resp-000042. Latency is kept in seconds and reported in milliseconds: 0.1 becomes
      // 100.
      b->response_ = ResponseInfo{fmt::format("kerb-resp-{:06}", ++c.serial), "KerbsideTestAdapter",
                                  o.latency * 1000.0, true};
      c.trace_ad(AdNetworkId::Kerbside, AdFormat::Banner, "loaded");
      b->on_loaded();
    } else {
      // A banner has no way to answer without an error, so the scripted "null" becomes NoFill, as
      // does a name that the table does not know.
      FirstNetworkError code = FirstNetworkError::NoFill;
      if (o.code != "null") first_network_error_from_name(o.code, &code);
      const AdError e = make_error(code);
      c.trace_ad(AdNetworkId::Kerbside, AdFormat::Banner, "failed", e.name);
      b->on_load_failed(e);
    }
  });
}

void BannerView::show() {
  if (destroyed_) return;
  visible_ = true;
  if (core_) core_->touch();
}
void BannerView::hide() { visible_ = false; }
void BannerView::destroy() {
  destroyed_ = true;
  visible_ = false;
}

// Clearing the custom flag makes the named position count again. The old pixel point stays stored
// but is no longer read.
void BannerView::set_position(BannerPosition position) {
  position_ = position;
  custom_position_ = false;
}

void BannerView::set_position(int x, int y) {
  custom_position_ = true;
  x_ = x;
  y_ = y;
}

// Computed on each call from the current screen size and density, so a resized window needs no
// update here. Without a core the result is an empty rectangle.
BannerView::PixelRect BannerView::screen_rect() const {
  if (!core_) return {};
  const float k = core_->dpi_scale();
  const float sw = static_cast<float>(core_->engine.app().screen_width());
  const float sh = static_cast<float>(core_->engine.app().screen_height());
  PixelRect r;
  // An adaptive banner spans the whole screen and ignores its dp width. Otherwise a 320 x 50 dp
  // banner at a scale of 1.5 becomes 480 x 75 pixels.
  r.w = size_.adaptive ? sw : std::round(static_cast<float>(size_.width_dp) * k);
  r.h = std::round(static_cast<float>(size_.height_dp) * k);
  if (custom_position_) {
    r.x = static_cast<float>(x_);
    r.y = static_cast<float>(y_);
    return r;
  }
  // Rounded down to stay on a whole pixel: a screen 1281 wide and a banner 480 wide give 400.5, so
  // x is 400.
  const float cx = std::floor((sw - r.w) * 0.5f);
  switch (position_) {
    case BannerPosition::Top:
      r.x = cx;
      r.y = 0;
      break;
    case BannerPosition::Bottom:
      r.x = cx;
      r.y = sh - r.h;
      break;
    case BannerPosition::TopLeft:
      r.x = 0;
      r.y = 0;
      break;
    case BannerPosition::TopRight:
      r.x = sw - r.w;
      r.y = 0;
      break;
    case BannerPosition::BottomLeft:
      r.x = 0;
      r.y = sh - r.h;
      break;
    case BannerPosition::BottomRight:
      r.x = sw - r.w;
      r.y = sh - r.h;
      break;
    case BannerPosition::Center:
      r.x = cx;
      r.y = std::floor((sh - r.h) * 0.5f);
      break;
  }
  return r;
}

// --- FirstNetwork ---

bool FirstNetwork::well_formed_unit(std::string_view unit) {
  constexpr std::string_view prefix = "kerb-pub-";
  if (!unit.starts_with(prefix)) return false;
  unit.remove_prefix(prefix.size());
  const std::size_t sep = unit.find_first_of("/~");
  // Counted after the prefix is removed. A missing separator gives npos, which also differs from
  // 16.
  if (sep != 16) return false;
  // The length 27 is 16 digits, one separator and 10 digits. A separator at index 16 means at
  // least 17 characters, so substr(17) cannot throw even on a short unit.
  return all_digits(unit.substr(0, 16)) && unit.size() == 27 && all_digits(unit.substr(17));
}

std::string FirstNetwork::device_id() const {
  // FNV-1a over the data directory, twice with different offsets: stable for a player's install.
  const std::string where = core_.engine.config().data_dir.string();
  std::uint64_t a = 0xcbf29ce484222325ULL, b = 0x84222325cbf29ce4ULL;
  // Reading the path as unsigned char keeps each byte in 0 to 255. A signed char would spread its
  // sign into the high bits for non-ASCII paths and change the identifier. The multiplications
  // wrap around in 64 bits, as the hash intends.
  for (unsigned char ch : where) {
    a = (a ^ ch) * 0x100000001b3ULL;
    b = (b ^ ch) * 0x100000001b3ULL + 0x9e37;
  }
  // Both halves are zero-padded to 16 digits, so the length is 32 even when a hash starts with
  // zeros.
  return fmt::format("{:016X}{:016X}", a, b);
}

void FirstNetwork::set_request_configuration(RequestConfiguration configuration) {
  core_.request_config = std::move(configuration);
}
const RequestConfiguration& FirstNetwork::request_configuration() const { return core_.request_config; }
void FirstNetwork::set_pause_app_while_showing(bool pause) { core_.pause_app = pause; }
void FirstNetwork::set_events_on_main_thread(bool on) { core_.main_thread_events = on; }

void FirstNetwork::initialize(const Object* owner, std::function<void(const InitializationStatus*)> done) {
  detail::AdsCore& c = core_;
  if (c.first_init == detail::AdsCore::InitState::Done) {
    // Even a finished start answers through the queue, so a caller never sees its callback run
    // inside initialize().
    c.after(0.0, detail::Owner::of(owner), [&c, done = std::move(done)] {
      if (done) done(&c.first_status);
    });
    return;
  }
  // The waiter is queued before the Running test, so a call made during the start shares its
  // result instead of beginning another.
  c.init_waiters.emplace_back(detail::Owner::of(owner), std::move(done));
  if (c.first_init == detail::AdsCore::InitState::Running) return;
  c.first_init = detail::AdsCore::InitState::Running;
  // The attempt count rises after the comparison: with init_failures at 2, attempts 0 and 1 fail
  // and the third call to start succeeds.
  const bool fails = c.first_init_attempts++ < c.profile.kerbside.init_failures;
  c.after(c.profile.kerbside.init_latency, {}, [&c, fails] {
    if (fails) {
      // Going back to None is what lets a later initialize() try again.
      c.first_init = detail::AdsCore::InitState::None;
    } else {
      c.first_init = detail::AdsCore::InitState::Done;
      c.first_status.adapters.clear();
      for (const auto& a : c.profile.kerbside.adapters)
        c.first_status.adapters[a.name] = AdapterStatus{
            a.ready ? AdapterState::Ready : AdapterState::NotReady,
            a.ready ? "Ready (test mode)" : "Adapter not present in this build", a.latency * 1000.0};
    }
    // The list is moved out before the callbacks run. A callback that calls initialize() again
    // after a failure then appends to the member list, not to the one being iterated. The clear()
    // gives the moved-from list a known empty state.
    auto waiters = std::move(c.init_waiters);
    c.init_waiters.clear();
    // The timer itself has no owner because it serves several callers, so each waiter's owner is
    // checked just before its callback. An earlier callback in this loop may have destroyed a
    // later owner.
    for (auto& [who, fn] : waiters)
      if (fn && who.alive()) fn(fails ? nullptr : &c.first_status);
  });
}

bool FirstNetwork::initialized() const { return core_.first_init == detail::AdsCore::InitState::Done; }

void FirstNetwork::load(AdFormat format, std::string unit, const Object* owner, LoadCallback done) {
  detail::AdsCore& c = core_;
  // Registered for redaction before anything is traced, so that the unit is already known to the
  // log when the first line is written.
  c.redact(unit);
  c.trace_ad(AdNetworkId::Kerbside, format, "load");
  const detail::Outcome o = well_formed_unit(unit) ? c.draw_load(AdNetworkId::Kerbside, format)
                                                   : detail::Outcome{0.1, "InvalidRequest"};
  c.after(o.latency, detail::Owner::of(owner), [&c, format, o, done = std::move(done)] {
    // The one outcome that gives the callback neither an ad nor an error. Callers must therefore
    // test the ad pointer and not take a null error as success.
    if (o.code == "null") {
      c.trace_ad(AdNetworkId::Kerbside, format, "failed", "null");
      if (done) done(nullptr, nullptr);
      return;
    }
    if (!o.code.empty()) {
      // The preset is the result for an outcome name that is not in the table.
      FirstNetworkError code = FirstNetworkError::NoFill;
      first_network_error_from_name(o.code, &code);
      const AdError e = make_error(code);
      c.trace_ad(AdNetworkId::Kerbside, format, "failed", e.name);
      if (done) done(nullptr, &e);
      return;
    }
    // Built with new because the constructor is private and open to this class as a friend, which
    // make_shared could not use.
    std::shared_ptr<FullScreenAd> ad(new FullScreenAd(c, format));
    ad->serial_ = ++c.serial;
    ad->response_ = ResponseInfo{fmt::format("kerb-resp-{:06}", ad->serial_), "KerbsideTestAdapter",
                                 o.latency * 1000.0, true};
    ad->loaded_at_ = c.now();
    ad->expires_at_ = ad->loaded_at_ + c.profile.kerbside.format(format).expiry;
    // Ads that the game has let go are dropped from the list here, so it does not grow with every
    // load.
    std::erase_if(c.first_ads, [](const std::weak_ptr<FullScreenAd>& w) { return w.expired(); });
    // The list does not keep the ad alive. If the callback stores no copy, the ad is freed once
    // this closure ends.
    c.first_ads.push_back(ad);
    c.trace_ad(AdNetworkId::Kerbside, format, "loaded");
    if (done) done(ad, nullptr);
  });
}

void FirstNetwork::load_interstitial(std::string unit, const AdRequest&, const Object* owner,
                                     LoadCallback done) {
  load(AdFormat::Interstitial, std::move(unit), owner, std::move(done));
}
void FirstNetwork::load_rewarded(std::string unit, const AdRequest&, const Object* owner, LoadCallback done) {
  load(AdFormat::Rewarded, std::move(unit), owner, std::move(done));
}
void FirstNetwork::load_rewarded_interstitial(std::string unit, const AdRequest&, const Object* owner,
                                              LoadCallback done) {
  load(AdFormat::RewardedInterstitial, std::move(unit), owner, std::move(done));
}
void FirstNetwork::load_app_open(std::string unit, ScreenOrientation, const AdRequest&, const Object* owner,
                                 LoadCallback done) {
  load(AdFormat::AppOpen, std::move(unit), owner, std::move(done));
}

std::shared_ptr<BannerView> FirstNetwork::create_banner(std::string unit, BannerSize size,
                                                        BannerPosition position) {
  core_.redact(unit);
  // The banner must live in a shared_ptr from the start, because load() calls weak_from_this().
  std::shared_ptr<BannerView> b(new BannerView(core_, std::move(unit), size, position));
  core_.first_banners.push_back(b);
  core_.touch();
  return b;
}

void FirstNetwork::open_ad_inspector(const Object* owner, std::function<void(const AdError*)> done) {
  detail::AdsCore& c = core_;
  // The inspector uses the same form slot as the consent forms, so it is refused while one of them
  // or a full-screen ad is up.
  if (c.form != detail::FormKind::None || c.showing.active) {
    c.after(0.0, detail::Owner::of(owner), [done = std::move(done)] {
      const AdError e = make_error(FirstNetworkError::InspectorAlreadyOpen);
      if (done) done(&e);
    });
    return;
  }
  c.open_form(detail::FormKind::Inspector, detail::Owner::of(owner), std::move(done));
}

AppState FirstNetwork::app_state() const { return core_.app_state; }

void FirstNetwork::run_on_main_thread(const Object* owner, std::function<void()> fn) {
  core_.after(0.0, detail::Owner::of(owner), std::move(fn));
}

double FirstNetwork::now() const { return core_.now(); }

namespace detail {

void AdsCore::show_first(const std::shared_ptr<FullScreenAd>& ad, Owner owner,
                         std::function<void(const AdReward&)> cb) {
  const AdFormat format = ad->format_;
  trace_ad(AdNetworkId::Kerbside, format, "show");
  // Checks run from the ad's own state to the application, then the screen, and the first failure
  // wins. The scripted result is drawn last, so a show refused for another reason does not use one
  // up.
  std::optional<FirstNetworkError> fail;
  if (ad->destroyed_)
    fail = FirstNetworkError::AdNotReady;
  else if (ad->shown_)
    fail = FirstNetworkError::AdAlreadyUsed;
  else if (now() >= ad->expires_at_)
    fail = FirstNetworkError::AdExpired;
  else if (app_state == AppState::Background)
    fail = FirstNetworkError::AppNotForeground;
  else if (showing.active || form != FormKind::None)
    fail = FirstNetworkError::FullScreenAlreadyShowing;
  else if (std::string scripted = draw_show(AdNetworkId::Kerbside, format); !scripted.empty()) {
    // Unlike a load, an unknown scripted name here becomes InternalError.
    FirstNetworkError code = FirstNetworkError::InternalError;
    first_network_error_from_name(scripted, &code);
    fail = code;
  }
  if (fail) {
    const AdError e = make_error(*fail);
    // Capturing the shared_ptr keeps the ad alive until its event has fired. shown_ is still false
    // on this path, so a show refused because the screen was busy can be tried again with the same
    // ad.
    after(0.0, {}, [this, ad, e, format] {
      trace_ad(AdNetworkId::Kerbside, format, "display_failed", e.name);
      ad->on_failed_to_show(e);
    });
    return;
  }
  // Set before the events fire, so a second show() in the same frame gets AdAlreadyUsed.
  ad->shown_ = true;
  Showing s;
  s.network = AdNetworkId::Kerbside;
  s.format = format;
  s.first_ad = ad;
  const AdFormatBehaviour& b = profile.kerbside.format(format);
  s.close_after = b.close_after;
  // Decided by format and not by whether a callback was given, so a rewarded ad shown through the
  // plain show() still counts as rewarded.
  s.rewarded = format == AdFormat::Rewarded || format == AdFormat::RewardedInterstitial;
  s.duration = b.duration;
  s.reward_owner = owner;
  s.on_reward = std::move(cb);
  s.serial = ad->serial_;
  // Taken at once, so a second show in the same frame sees the screen busy.
  begin_show(std::move(s));
  // Deferred so that handlers do not run inside show(). The three events fire together in this
  // order, and the captured pointer keeps the ad alive through them.
  after(0.0, {}, [this, ad, format] {
    ad->on_opened();
    ad->on_impression();
    AdValue v;
    v.value_micros = profile.kerbside.format(format).revenue_micros;
    trace_ad(AdNetworkId::Kerbside, format, "revenue");
    ad->on_paid(v);
  });
}

}  // namespace detail
}  // namespace ks
