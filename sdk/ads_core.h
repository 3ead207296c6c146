#pragma once
// Internal to sdk/: the state both networks and the consent module share (clock, timed callbacks, random
// streams, trace, what is on screen) and the drawing of it. Nothing outside sdk/ includes this.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/random.h"
#include "sdk/ads_sdk.h"
#include "sdk/consent.h"
#include "sdk/first_network.h"
#include "sdk/mediation_network.h"

namespace ks {
class Engine;
class SceneObject;
class Texture;
}  // namespace ks

namespace ks::detail {

class AdsOverlay;

/// A callback's owner: the callback is dropped once the owner is destroyed.
struct Owner {
  ObjectId id;
  bool owned = false;
  static Owner of(const Object* o) { return o ? Owner{o->id(), true} : Owner{}; }
  [[nodiscard]] bool alive() const { return !owned || detail::registry().get(id) != nullptr; }
};

struct Task {
  double due = 0.0;
  std::uint64_t seq = 0;
  std::uint64_t frame = 0;  // runs in a later frame than this one
  Owner owner;
  std::function<void()> fn;
};

/// What a load or show will come to, drawn from the profile.
struct Outcome {
  double latency = 0.0;
  std::string code;  // empty: fills; "null": neither ad nor error; else an error name
};

enum class FormKind : std::uint8_t { None, Consent, PrivacyOptions, Inspector };

/// The full-screen ad on screen.
struct Showing {
  bool active = false;
  AdNetworkId network = AdNetworkId::Kerbside;
  AdFormat format = AdFormat::Interstitial;
  std::shared_ptr<FullScreenAd> first_ad;
  std::string unit;
  MediationAdInfo info;
  double watched = 0.0;  // real seconds on screen while the app was in the foreground
  double close_after = 0.0;
  double duration = 0.0;
  bool rewarded = false;
  bool reward_paid = false;
  Owner reward_owner;
  std::function<void(const AdReward&)> on_reward;
  std::uint64_t serial = 0;
};

struct MedUnit {
  AdFormat format = AdFormat::Interstitial;
  enum class State : std::uint8_t { Idle, Loading, Ready } state = State::Idle;
  MediationAdInfo info;
  double expires = 0.0;
};

struct MedBanner {
  bool mrec = false;
  BannerAnchor anchor = BannerAnchor::TopCenter;
  bool shown = false;
  bool loaded = false;
  bool loading = false;
  bool adaptive = false;
  bool impression = false;
  AdColor background;
  std::uint64_t generation = 0;
  MediationAdInfo info;
};

/// A banner of either network as drawn this frame.
struct DrawnBanner {
  AdNetworkId network = AdNetworkId::Kerbside;
  const void* who = nullptr;         // identity, so labels are rebuilt only when the banner in a slot changes
  float x = 0, y = 0, w = 0, h = 0;  // the ad, in pixels
  float bx = 0, bw = 0;              // its background strip (the second network's colour), in pixels
  AdColor background;
  BannerSize size;
  bool mrec = false;
};

struct AdsCore {
  AdsCore(Engine& engine, AdsSdkOptions options);
  ~AdsCore();

  Engine& engine;
  AdsProfile profile;
  std::uint64_t seed;
  FirstNetwork first{*this};
  MediationNetwork second{*this};
  ConsentModule consent{*this};

  // --- clock and timed callbacks (real time) ---
  double skipped = 0.0;
  [[nodiscard]] double now() const;
  void after(double delay, Owner owner, std::function<void()> fn);
  std::vector<Task> tasks;
  std::vector<Task> due;  // reused every frame
  std::uint64_t next_seq = 1;
  double last_real = -1.0;

  // --- randomness and scripted outcomes, one stream per network and format ---
  std::array<std::array<Random, kAdFormatCount>, 2> rng;
  std::array<std::array<std::size_t, kAdFormatCount>, 2> loads{};
  std::array<std::array<std::size_t, kAdFormatCount>, 2> shows{};
  std::uint64_t serial = 0;
  [[nodiscard]] const AdNetworkBehaviour& behaviour(AdNetworkId network) const {
    return network == AdNetworkId::Kerbside ? profile.kerbside : profile.paddock;
  }
  Outcome draw_load(AdNetworkId network, AdFormat format);
  /// A load on the second network: traced, refused with its error when the network or the unit cannot
  /// take it, else the profile's next outcome.
  Outcome paddock_load(AdFormat format, const std::string& unit);
  /// Empty: the show opens; else the scripted display failure's code name.
  std::string draw_show(AdNetworkId network, AdFormat format);

  // --- trace and log ---
  void trace_ad(AdNetworkId network, AdFormat format, std::string_view what, std::string_view code = {});
  void trace_consent(std::string_view what, std::string_view detail_key = {}, std::string_view detail = {});
  void redact(const std::string& secret);
  std::vector<std::string> redacted;

  // --- first network ---
  enum class InitState : std::uint8_t { None, Running, Done };
  InitState first_init = InitState::None;
  int first_init_attempts = 0;
  InitializationStatus first_status;
  std::vector<std::pair<Owner, std::function<void(const InitializationStatus*)>>> init_waiters;
  RequestConfiguration request_config;
  bool pause_app = false;
  bool main_thread_events = false;
  AppState app_state = AppState::Foreground;
  std::vector<std::weak_ptr<BannerView>> first_banners;
  std::vector<std::weak_ptr<FullScreenAd>> first_ads;
  void show_first(const std::shared_ptr<FullScreenAd>& ad, Owner owner,
                  std::function<void(const AdReward&)> cb);

  // --- second network ---
  std::string sdk_key;
  bool user_consent = false;
  bool age_restricted = false;
  bool second_started = false;
  bool second_ready = false;
  std::map<std::string, MedUnit, std::less<>> units;
  std::map<std::string, MedBanner, std::less<>> med_banners;
  std::map<std::string, MedBanner, std::less<>> med_mrecs;
  std::uint64_t banner_generation = 0;
  std::array<MediationFullScreenEvents, 4> med_events;
  MediationBannerEvents med_banner_events;
  MediationBannerEvents med_mrec_events;
  MediationFullScreenEvents& events_for(AdFormat format);
  void load_unit(AdFormat format, const std::string& unit);
  [[nodiscard]] bool unit_ready(AdFormat format, std::string_view unit) const;
  void show_unit(AdFormat format, const std::string& unit, const std::string& placement);
  void create_med_banner(bool mrec, const std::string& unit, BannerAnchor anchor);
  void load_med_banner(bool mrec, const std::string& unit);
  MedBanner* med_banner(bool mrec, std::string_view unit);

  // --- consent ---
  ConsentStatus consent_status = ConsentStatus::Unknown;
  PrivacyOptionsRequirement privacy = PrivacyOptionsRequirement::Unknown;
  bool consent_updated = false;
  bool consent_in_region = false;
  [[nodiscard]] int stored_answer() const;  // 0 none, 1 consented, 2 declined

  // --- what is on screen ---
  Showing showing;
  FormKind form = FormKind::None;
  Owner form_owner;
  std::function<void(const AdError*)> form_done;
  void begin_show(Showing s);
  void end_show();
  void pay_reward();
  void open_form(FormKind kind, Owner owner, std::function<void(const AdError*)> done);
  void close_form(const AdError* error);
  void answer(bool accept);
  void set_app_state(AppState state);
  [[nodiscard]] float dpi_scale() const;  // pixels per dp
  void collect_banners(std::vector<DrawnBanner>& out);
  std::vector<DrawnBanner> drawn;  // reused every frame

  bool keys_held = false;
  bool keys_release_pending = false;

  std::unique_ptr<AdsOverlay> overlay;
  /// Makes sure the SDK's scene object exists (it ticks the SDK and draws it).
  void touch();
  void update();
};

/// Draws the SDK's screens on its own scene object.
class AdsOverlay {
 public:
  explicit AdsOverlay(AdsCore& core) : core_(core) {}
  /// The SDK's object, made when there is a scene to make it in. Null until then.
  SceneObject* host();
  void show_full_screen(const Showing& s);
  void hide_full_screen();
  void update_full_screen(const Showing& s);
  void show_form(FormKind kind);
  void hide_form();
  void draw_banners(const std::vector<DrawnBanner>& banners);
  void destroyed() { host_ = {}; }

 private:
  void build(SceneObject& root);
  struct Slot {
    Ref<SceneObject> root;
    Ref<SceneObject> ad;
    const void* who = nullptr;
    bool active = false;
  };
  AdsCore& core_;
  Ref<SceneObject> host_;
  Ref<SceneObject> full_screen_;
  Ref<SceneObject> close_;
  Ref<SceneObject> form_;
  Ref<SceneObject> banners_;
  std::vector<Slot> slots_;
  std::shared_ptr<Texture> creative_;
  int shown_close_ = -2;  // the last whole seconds written into the countdown texts
  int shown_reward_ = -2;
};

}  // namespace ks::detail
