/*
 * Runs the simulated ad SDK on the game's frame loop, with AdsSdk as the engine service and
 * AdsCore holding the shared state. Work is queued with after() and run by update(), which then
 * handles the keys, advances the full-screen ad, queues banner impressions and passes the visible
 * banners to the overlay. A full-screen ad occupies the single showing slot from begin_show() to
 * end_show(), with pay_reward() in between for rewarded formats; a form goes through open_form()
 * and close_form() in the same way. Load and show outcomes come from the profile's scripts first
 * and then from seeded random streams. Handlers may call back into this code, so state is updated
 * or moved out before they run.
 */
#include "sdk/ads_sdk.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/assert.h"
#include "engine/runtime/runtime.h"
#include "sdk/ads_core.h"

namespace ks {
namespace detail {

namespace {
// The SplitMix64 step. It scatters neighbouring inputs, so seeds that differ by one give unrelated
// streams.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}
}  // namespace

// The seed is built from the profile member, because options.profile has been moved from by then.
// The + 1 keeps two equal seeds from cancelling out in the xor: with both at 0 the result is
// mix(0) ^ mix(1), not 0.
AdsCore::AdsCore(Engine& e, AdsSdkOptions options)
    : engine(e), profile(std::move(options.profile)), seed(mix(profile.seed) ^ mix(options.seed + 1)) {
  for (std::size_t n = 0; n < 2; ++n)
    for (std::size_t f = 0; f < static_cast<std::size_t>(kAdFormatCount); ++f)
      rng[n][f].seed(mix(seed + n * 16 + f));
  tasks.reserve(32);
  due.reserve(32);
  drawn.reserve(16);
  overlay = std::make_unique<AdsOverlay>(*this);
}

AdsCore::~AdsCore() {
  // The game may hold ads and banners longer than the SDK (tests): they go quiet.
  for (auto& w : first_banners)
    if (auto b = w.lock()) b->core_ = nullptr;
  for (auto& w : first_ads)
    if (auto a = w.lock()) a->core_ = nullptr;
}

// The clock for queued work: real time plus whatever skip_time() has added.
double AdsCore::now() const { return engine.time().real_time() + skipped; }

// Queues fn for a later update(). The frame number is stored so that even a delay of 0 waits for a
// later frame: queued in frame 10, it runs in frame 11 at the earliest. A negative delay counts as
// 0, and the sequence number keeps equal due times in queue order.
void AdsCore::after(double delay, Owner owner, std::function<void()> fn) {
  tasks.push_back(
      Task{now() + std::max(0.0, delay), next_seq++, engine.time().frame_count(), owner, std::move(fn)});
  touch();
}

Outcome AdsCore::draw_load(AdNetworkId network, AdFormat format) {
  const auto n = static_cast<std::size_t>(network);
  const auto f = static_cast<std::size_t>(format);
  const AdFormatBehaviour& b = behaviour(network).format(format);
  Random& r = rng[n][f];
  Outcome o;
  // Both draws every time, so a scripted outcome never shifts the ones after it.
  o.latency = b.latency_max > b.latency_min
                  ? r.range(static_cast<float>(b.latency_min), static_cast<float>(b.latency_max))
                  : b.latency_min;
  const bool fills = r.value() < b.fill;
  // Counts the loads of this network and format, and so walks through the script. With failures
  // ["NoFill", "ok"] and a fill of 0, load 0 fails, load 1 fills, and from load 2 on the fill rate
  // decides. An empty code means the ad fills; "null" is passed on as it stands.
  const std::size_t i = loads[n][f]++;
  if (i < b.failures.size()) {
    o.code = b.failures[i] == "ok" ? std::string{} : b.failures[i];
  } else if (!fills || b.fill <= 0.0) {
    o.code = network == AdNetworkId::Kerbside ? "NoFill" : "NoFill";
  }
  return o;
}

// Returns an empty string when the show succeeds, which covers "ok", "null" and shows past the end
// of the script. No random number is drawn, so shows do not disturb the load outcomes.
std::string AdsCore::draw_show(AdNetworkId network, AdFormat format) {
  const auto n = static_cast<std::size_t>(network);
  const auto f = static_cast<std::size_t>(format);
  const AdFormatBehaviour& b = behaviour(network).format(format);
  const std::size_t i = shows[n][f]++;
  if (i < b.display_failures.size() && b.display_failures[i] != "ok" && b.display_failures[i] != "null")
    return b.display_failures[i];
  return {};
}

void AdsCore::trace_ad(AdNetworkId network, AdFormat format, std::string_view what, std::string_view code) {
  Trace& t = engine.trace();
  if (!t.enabled()) return;
  nlohmann::json j = {{"network", to_string(network)}, {"format", to_string(format)}, {"what", what}};
  // Without a code the member is written as JSON null, so each "ad" event has the same members.
  j["code"] = code.empty() ? nlohmann::json() : nlohmann::json(code);
  t.emit("ad", std::move(j));
}

void AdsCore::trace_consent(std::string_view what, std::string_view key, std::string_view value) {
  Trace& t = engine.trace();
  if (!t.enabled()) return;
  nlohmann::json j = {{"what", what}};
  if (!key.empty()) j[std::string(key)] = value;
  t.emit("consent", std::move(j));
}

// The list remembers what was already handed over, so the log gets each string once.
void AdsCore::redact(const std::string& secret) {
  if (secret.empty() || std::find(redacted.begin(), redacted.end(), secret) != redacted.end()) return;
  redacted.push_back(secret);
  engine.log().redact(secret);
}

// Pixels per density-independent unit, where 160 dpi is the baseline of 1. At 320 dpi the scale is
// 2, so 50 dp takes 100 pixels. A display that reports no dpi gets 1.
float AdsCore::dpi_scale() const {
  const float dpi = 0.5f * (engine.app().display_dpi_x() + engine.app().display_dpi_y());
  return dpi > 0.0f ? dpi / 160.0f : 1.0f;
}

void AdsCore::touch() { overlay->host(); }

// There is one slot, and this overwrites it without sending a close event for an ad already there,
// so callers must make sure it is free. The active flag and the watch time are set here whatever
// the caller passed in.
void AdsCore::begin_show(Showing s) {
  showing = std::move(s);
  showing.active = true;
  showing.watched = 0.0;
  overlay->show_full_screen(showing);
}

void AdsCore::end_show() {
  if (!showing.active) return;
  // The slot is emptied before the handlers run, so a closed handler can show the next ad at once
  // without having it wiped afterwards. A second call finds nothing active and returns.
  Showing s = std::move(showing);
  showing = Showing{};
  overlay->hide_full_screen();
  trace_ad(s.network, s.format, "close");
  if (s.network == AdNetworkId::Kerbside) {
    if (s.first_ad) s.first_ad->on_closed();
  } else {
    events_for(s.format).hidden(s.unit, s.info);
  }
}

void AdsCore::pay_reward() {
  if (!showing.active || !showing.rewarded || showing.reward_paid) return;
  // Set before any handler runs, so a handler that leads back here cannot be paid twice.
  showing.reward_paid = true;
  trace_ad(showing.network, showing.format, "reward");
  AdReward reward;
  reward.amount = showing.format == AdFormat::Rewarded ? 10.0 : 5.0;
  if (showing.network == AdNetworkId::Kerbside) {
    // Moved out first: the handler may show the next ad.
    auto cb = std::move(showing.on_reward);
    const Owner owner = showing.reward_owner;
    showing.on_reward = nullptr;
    if (cb && owner.alive()) cb(reward);
  } else {
    // Copied because the handler may end or replace the ad, which would change showing while the
    // event is still using it.
    const std::string unit = showing.unit;
    const MediationAdInfo info = showing.info;
    events_for(showing.format).reward_received(unit, reward, info);
  }
  overlay->update_full_screen(showing);
}

// Keeps done until close_form() queues it. If the owner is gone when its turn comes, update()
// drops the call.
void AdsCore::open_form(FormKind kind, Owner owner, std::function<void(const AdError*)> done) {
  form = kind;
  form_owner = owner;
  form_done = std::move(done);
  overlay->show_form(kind);
}

void AdsCore::close_form(const AdError* error) {
  if (form == FormKind::None) return;
  const FormKind kind = form;
  // Cleared first, so a second close before another form opens does nothing and done is queued
  // once.
  form = FormKind::None;
  overlay->hide_form();
  auto done = std::move(form_done);
  form_done = nullptr;
  const Owner owner = form_owner;
  if (kind != FormKind::Inspector) trace_consent("form_closed");
  // The answer is delivered in a later frame, when the caller's error object may no longer exist,
  // so the queued call carries its own copy. A null pointer means the form closed without an
  // error.
  std::optional<AdError> copy;
  if (error) copy = *error;
  // The player's tap is inside the frame's input; the answer reaches the game on the main thread next.
  after(0.0, owner, [done = std::move(done), copy] {
    if (done) done(copy ? &*copy : nullptr);
  });
}

// Repeated reports of the same state are ignored, so the first network hears about real changes
// only. The stored state also stops the watch time in update() while the app is in the background.
void AdsCore::set_app_state(AppState state) {
  if (state == app_state) return;
  app_state = state;
  first.on_app_state_changed(state);
}

// Rebuilds the list of banners to draw, in pixels. Banners of the first network bring their own
// rectangle; those of the second are placed here from their anchor.
void AdsCore::collect_banners(std::vector<DrawnBanner>& out) {
  out.clear();
  const float sw = static_cast<float>(engine.app().screen_width());
  const float sh = static_cast<float>(engine.app().screen_height());
  const float k = dpi_scale();
  bool prune = false;
  for (const auto& weak : first_banners) {
    const std::shared_ptr<BannerView> b = weak.lock();
    if (!b || b->destroyed_) {
      prune = true;
      continue;
    }
    if (!b->visible() || !b->loaded_) continue;
    const auto r = b->screen_rect();
    DrawnBanner d;
    d.network = AdNetworkId::Kerbside;
    d.who = b.get();
    d.x = d.bx = r.x;
    d.y = r.y;
    d.w = d.bw = r.w;
    d.h = r.h;
    d.size = b->size_;
    out.push_back(d);
  }
  // Erased after the loop, because removing entries during it would invalidate the iteration.
  if (prune)
    std::erase_if(first_banners, [](const std::weak_ptr<BannerView>& w) {
      auto b = w.lock();
      return !b || b->destroyed_;
    });
  auto place = [&](const MedBanner& m, const std::string& unit, bool mrec) {
    if (!m.shown || !m.loaded) return;
    DrawnBanner d;
    d.network = AdNetworkId::Paddock;
    d.who = &unit;
    d.mrec = mrec;
    d.size = mrec ? BannerSize::medium_rectangle()
                  : (m.adaptive ? BannerSize::anchored_adaptive() : BannerSize::standard());
    d.w = m.adaptive && !mrec ? sw : static_cast<float>(d.size.width_dp) * k;
    d.h = static_cast<float>(d.size.height_dp) * k;
    // Relies on the numeric order of the anchor values: 0 to 2 are the first row, 3 to 5 the
    // middle and 6 to 8 the last. In the middle row 3 is the centre, 4 the left and 5 the right,
    // which is why the columns are not simply a % 3. Reordering the enum would move banners.
    const int a = static_cast<int>(m.anchor);
    const int col = (a == 0 || a == 4 || a == 6) ? 0 : (a == 2 || a == 5 || a == 8) ? 2 : 1;
    const int row = a <= 2 ? 0 : a >= 6 ? 2 : 1;
    // Rounded down so that a centred banner starts on a whole pixel: a width of 641 on a 1080
    // screen gives 219, not 219.5.
    d.x = col == 0 ? 0.0f : col == 2 ? sw - d.w : std::floor((sw - d.w) * 0.5f);
    d.y = row == 0 ? 0.0f : row == 2 ? sh - d.h : std::floor((sh - d.h) * 0.5f);
    d.background = m.background;
    // The network's background colour fills the banner view's strip across the screen.
    d.bx = mrec ? d.x : 0.0f;
    d.bw = mrec ? d.w : sw;
    out.push_back(d);
  };
  for (const auto& [unit, m] : med_banners) place(m, unit, false);
  for (const auto& [unit, m] : med_mrecs) place(m, unit, true);
}

void AdsCore::update() {
  const double real = engine.time().real_time();
  // last_real is negative until the first call, which therefore counts no time. Skipped time is
  // left out on purpose of this step: it makes queued work due but does not count as watching an
  // ad.
  const double dt = last_real < 0.0 ? 0.0 : std::max(0.0, real - last_real);
  last_real = real;

  // Due callbacks, in the order they fell due; ones added meanwhile wait for the next frame.
  const double t = now();
  const std::uint64_t frame = engine.time().frame_count();
  // Moves the tasks that are due to the back, keeping the rest in order. A task must have reached
  // its time and come from an earlier frame.
  const auto now_due = std::stable_partition(
      tasks.begin(), tasks.end(), [&](const Task& task) { return !(task.due <= t && task.frame < frame); });
  // The batch runs from its own vector, because callbacks may call after(), which appends to tasks
  // and could move its storage.
  std::move(now_due, tasks.end(), std::back_inserter(due));
  tasks.erase(now_due, tasks.end());
  if (!due.empty()) {
    std::sort(due.begin(), due.end(),
              [](const Task& a, const Task& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    for (auto& task : due)
      if (task.owner.alive() && task.fn) task.fn();
    due.clear();
  }

  // The keys belong to whatever covers the screen; let go of them a frame after it went, so the press
  // that closed it does not reach the game as well.
  Input& input = engine.input();
  // Worked out after the callbacks, so an ad or form that one of them opened takes the keys in
  // this same frame.
  const bool covered = showing.active || form != FormKind::None;
  if (covered) {
    input.set_keys_held_by_overlay(true);
    keys_held = true;
    keys_release_pending = false;
    if (input.overlay_key_down(Key::Escape)) {
      // Back closes a full-screen ad once its close control is up, and the inspector; a consent form must
      // be answered.
      if (showing.active && showing.watched >= showing.close_after)
        end_show();
      else if (form == FormKind::Inspector)
        close_form(nullptr);
    }
  } else if (keys_held) {
    // Release takes two updates: if the ad closes in frame N, frame N+1 sets the pending flag and
    // frame N+2 frees the keys. A new ad or form in between resets the flag and keeps them held.
    if (keys_release_pending) {
      input.set_keys_held_by_overlay(false);
      keys_held = keys_release_pending = false;
    } else {
      keys_release_pending = true;
    }
  }

  if (showing.active) {
    if (app_state == AppState::Foreground) showing.watched += dt;
    if (showing.rewarded && !showing.reward_paid && showing.watched >= showing.duration) pay_reward();
    // Tested again because the reward handler may have closed the ad.
    if (showing.active) overlay->update_full_screen(showing);
  }

  // Banner impressions: the first frame a loaded banner is visible.
  for (const auto& weak : first_banners) {
    auto b = weak.lock();
    if (!b || b->destroyed_ || !b->visible() || !b->loaded_ || b->impression_) continue;
    // Marked when queued, not when delivered, so the following frames do not queue it again. The
    // shared pointer in the callback keeps the banner alive until then, and the destroyed check
    // covers a banner the game gave up meanwhile.
    b->impression_ = true;
    after(0.0, Owner{}, [this, b] {
      if (b->destroyed_) return;
      b->on_impression();
      AdValue v;
      v.value_micros = profile.kerbside.format(AdFormat::Banner).revenue_micros;
      trace_ad(AdNetworkId::Kerbside, AdFormat::Banner, "revenue");
      b->on_paid(v);
    });
  }
  for (auto* map : {&med_banners, &med_mrecs}) {
    const bool mrec = map == &med_mrecs;
    for (auto& [unit, m] : *map) {
      if (!m.shown || !m.loaded || m.impression) continue;
      m.impression = true;
      // Captures a copy of the unit name instead of a reference to the map entry, which may be
      // removed before the callback runs. The banner is looked up again then, and a missing one is
      // skipped.
      after(0.0, Owner{}, [this, mrec, unit = unit] {
        MedBanner* mb = med_banner(mrec, unit);
        if (!mb) return;
        MediationAdInfo info = mb->info;
        // Micros are millionths, so 400 becomes 0.0004.
        info.revenue = static_cast<double>(
                           profile.paddock.format(mrec ? AdFormat::MRec : AdFormat::Banner).revenue_micros) /
                       1e6;
        trace_ad(AdNetworkId::Paddock, mrec ? AdFormat::MRec : AdFormat::Banner, "revenue");
        (mrec ? med_mrec_events : med_banner_events).revenue_paid(unit, info);
      });
    }
  }

  // The list stays in drawn after drawing, and screen() takes its count of visible banners from
  // it.
  collect_banners(drawn);
  overlay->draw_banners(drawn);
}

}  // namespace detail

// --- AdsSdk ---

AdsSdk& AdsSdk::install(Engine& engine, AdsSdkOptions options) {
  return engine.add_service(std::make_unique<AdsSdk>(engine, std::move(options)));
}

// Returns null when install() has not added the service to this engine; the three lookups below
// pass that null on.
AdsSdk* AdsSdk::get(Engine& engine) { return engine.service<AdsSdk>(); }
FirstNetwork* AdsSdk::first_network(Engine& engine) {
  AdsSdk* s = get(engine);
  return s ? &s->first() : nullptr;
}
MediationNetwork* AdsSdk::second_network(Engine& engine) {
  AdsSdk* s = get(engine);
  return s ? &s->second() : nullptr;
}
ConsentModule* AdsSdk::consent(Engine& engine) {
  AdsSdk* s = get(engine);
  return s ? &s->consent() : nullptr;
}

AdsSdk::AdsSdk(Engine& engine, AdsSdkOptions options)
    : core_(std::make_unique<detail::AdsCore>(engine, std::move(options))) {
  // The listener holds a plain pointer to the core, so the destructor has to remove it before
  // core_ is destroyed.
  focus_listener_ = engine.app().add_focus_listener([core = core_.get()](bool focused) {
    core->set_app_state(focused ? AppState::Foreground : AppState::Background);
  });
}

AdsSdk::~AdsSdk() {
  core_->engine.app().remove_focus_listener(focus_listener_);
  // update() will not run again to let go of the keys, so without this the game would stay cut off
  // from them if the SDK went away under an open ad.
  if (core_->keys_held) core_->engine.input().set_keys_held_by_overlay(false);
}

FirstNetwork& AdsSdk::first() { return core_->first; }
MediationNetwork& AdsSdk::second() { return core_->second; }
ConsentModule& AdsSdk::consent() { return core_->consent; }
const AdsProfile& AdsSdk::profile() const { return core_->profile; }
void AdsSdk::update() { core_->update(); }

AdsScreen AdsSdk::screen() const {
  AdsScreen s;
  const detail::Showing& sh = core_->showing;
  if (sh.active) {
    s.full_screen_ad = fmt::format("{} {}", sh.network == AdNetworkId::Kerbside ? "Kerbside Ads" : "Paddock",
                                   to_string(sh.format));
    s.network = sh.network;
    s.format = sh.format;
    s.close_in = std::max(0.0, sh.close_after - sh.watched);
    // Zero both for an ad without a reward and for one already paid; reward_earned tells them
    // apart. With a duration of 15 and 4 seconds watched it is 11.
    s.reward_in = sh.rewarded && !sh.reward_paid ? std::max(0.0, sh.duration - sh.watched) : 0.0;
    s.reward_earned = sh.reward_paid;
  }
  switch (core_->form) {
    case detail::FormKind::Consent:
      s.form = "consent form";
      break;
    case detail::FormKind::PrivacyOptions:
      s.form = "privacy options form";
      break;
    case detail::FormKind::Inspector:
      s.form = "ad inspector";
      break;
    case detail::FormKind::None:
      break;
  }
  s.banners_visible = static_cast<int>(core_->drawn.size());
  return s;
}

// Closes a full-screen ad or the inspector under the same conditions as the Escape key in
// update(). A consent form is refused, because it needs an answer.
bool AdsSdk::close_ad(std::string* why) {
  detail::AdsCore& c = *core_;
  if (c.showing.active) {
    const double left = c.showing.close_after - c.showing.watched;
    // The watch time is a sum of frame times, so the small tolerance accepts a remainder left by
    // rounding, such as 1e-12.
    if (left > 1e-9) {
      if (why) *why = fmt::format("the close control appears in {:.1f} s", left);
      return false;
    }
    c.end_show();
    return true;
  }
  if (c.form == detail::FormKind::Inspector) {
    c.close_form(nullptr);
    return true;
  }
  if (why)
    *why = c.form != detail::FormKind::None ? "a consent form is up, not an ad (use consent accept|decline)"
                                            : "no full-screen ad is showing";
  return false;
}

// Reports a click without closing the ad, and can be called repeatedly while the ad is up.
bool AdsSdk::click_ad(std::string* why) {
  detail::AdsCore& c = *core_;
  if (!c.showing.active) {
    if (why) *why = "no full-screen ad is showing";
    return false;
  }
  c.trace_ad(c.showing.network, c.showing.format, "click");
  if (c.showing.network == AdNetworkId::Kerbside) {
    if (c.showing.first_ad) c.showing.first_ad->on_clicked();
  } else {
    c.events_for(c.showing.format).clicked(c.showing.unit, c.showing.info);
  }
  return true;
}

// Serves both the consent form and the privacy options form. The inspector has nothing to answer
// and is refused.
bool AdsSdk::answer_consent(bool accept, std::string* why) {
  detail::AdsCore& c = *core_;
  if (c.form != detail::FormKind::Consent && c.form != detail::FormKind::PrivacyOptions) {
    if (why) *why = "no consent form is showing";
    return false;
  }
  c.answer(accept);
  return true;
}

void AdsSdk::set_app_state(AppState state) { core_->set_app_state(state); }
void AdsSdk::skip_time(double seconds) {
  // Zero, negative, NaN and infinite values are ignored, so the clock never runs backwards or gets
  // stuck. After skipping 3600 seconds, a callback due in 2 seconds runs in the next frame, while
  // the watch time of an open ad stays the same.
  if (seconds > 0.0 && std::isfinite(seconds)) core_->skipped += seconds;
}

// The same test as covered in update(), so it is true for the inspector too but not for banners.
bool AdsSdk::covers_screen() const { return core_->showing.active || core_->form != detail::FormKind::None; }

}  // namespace ks
