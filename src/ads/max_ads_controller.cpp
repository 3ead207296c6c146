/*
 * Runs the second ad network: on_start hands over the key and the player's consent and starts it,
 * and the initialised event then sets up each format whose switch is on. Interstitial and rewarded
 * ads keep themselves stocked, loading the next one after an ad is hidden or fails to display, and
 * retrying a failed load after a growing delay. Both rewarded formats share one stored callBack,
 * which the reward event pays out. Banners and the MRec are created once, then moved, shown or
 * hidden. The Initialize methods use network() without a null test, so they must not run before a
 * network exists.
 */
#include "src/ads/max_ads_controller.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/single_instance.h"
#include "engine/runtime/runtime.h"
#include "sdk/ads_sdk.h"
#include "sdk/consent.h"
#include "sdk/mediation_network.h"
#include "src/remote/remote_record.h"

namespace {
// The remote configuration overwrites this record from its Max_Ads_Controller document.
[[maybe_unused]] const bool kRemoteRecord =
    register_remote_record<Max_Ads_Controller>(RemoteData::Max_Ads_Controller, "Max_Ads_Controller", true);
}  // namespace

Max_Ads_Controller* Max_Ads_Controller::Instance() { return ks::SingleInstance<Max_Ads_Controller>::get(); }

// A later instance is left in place rather than destroyed, which is why on_start has to check that
// it is the claimed one.
void Max_Ads_Controller::on_awake() {
  ks::SingleInstance<Max_Ads_Controller>::claim(*this, ks::InstancePolicy::KeepFirstLeaveLater);
}

// The SDK key and the unit identifiers are secrets: never dumped in the clear.
const ks::json::Schema<Max_Ads_Controller>& Max_Ads_Controller::json_schema() {
  using T = Max_Ads_Controller;
  // Each format has a plain switch followed by its unit identifier, which goes through the secret
  // macro. A new identifier needs that macro here and a place in the redaction list in on_start.
  static const ks::json::Schema<T> schema{
      KS_JSON_FIELD(T, isUsingMaxAds),
      KS_JSON_SECRET(T, MaxSdkKey),
      KS_JSON_FIELD(T, isUsingMaxInterstitial),
      KS_JSON_SECRET(T, InterstitialAdUnitId),
      KS_JSON_FIELD(T, isUsingMaxAppOpenAd),
      KS_JSON_SECRET(T, appOpenAdID),
      KS_JSON_FIELD(T, isUsingRewardedAds),
      KS_JSON_SECRET(T, RewardedAdUnitId),
      KS_JSON_FIELD(T, isUsingRewardedInterstitial),
      KS_JSON_SECRET(T, RewardedInterstitialAdUnitId),
      KS_JSON_FIELD(T, isUsingMaxBannerAds),
      KS_JSON_SECRET(T, BannerAdUnitId),
      KS_JSON_FIELD(T, isUsingMaxMediumBannerAds),
      KS_JSON_SECRET(T, MediumBannerAdUnitId),
      KS_JSON_FIELD(T, isUsingMaxAdaptiveBannerAds),
      KS_JSON_SECRET(T, AdaptiveBannerAdUnitId),
      KS_JSON_FIELD(T, isUsingMaxMRECAds),
      KS_JSON_SECRET(T, MRecAdUnitId),
      KS_JSON_FIELD(T, transparentColor),
  };
  return schema;
}

ks::MediationNetwork* Max_Ads_Controller::network() const { return ks::AdsSdk::second_network(engine()); }

void Max_Ads_Controller::on_start() {
  // Without this test a second instance would subscribe and start the network again with its own
  // keys.
  if (Instance() != this) return;
  ks::MediationNetwork* net = network();
  if (!net) return;
  // Keys and units never reach the log in the clear (the network redacts what it is handed as well).
  for (const std::string* secret :
       {&MaxSdkKey, &InterstitialAdUnitId, &appOpenAdID, &RewardedAdUnitId, &RewardedInterstitialAdUnitId,
        &BannerAdUnitId, &MediumBannerAdUnitId, &AdaptiveBannerAdUnitId, &MRecAdUnitId})
    engine().log().redact(*secret);
  // Subscribed before initialize() is called, so the event cannot be missed even if the network
  // raises it at once.
  net->on_initialized.subscribe(this, [this](const ks::MediationSdkConfiguration&) { OnSdkInitialized(); });
  net->set_sdk_key(MaxSdkKey);
  // What the player answered, not a blanket yes; the answer is passed on again once consent is gathered.
  UpdateUserConsent();
  net->set_is_age_restricted_user(false);
  // With isUsingMaxAds off the network is configured but not started here. The formats are set up
  // from the initialised event, so their own switches have no effect until that event comes.
  if (isUsingMaxAds) net->initialize();
}

// Reads the consent module afresh on each call, so it can be called again once the player has
// answered. A missing module counts as no consent.
void Max_Ads_Controller::UpdateUserConsent() {
  ks::MediationNetwork* net = network();
  if (!net) return;
  const ks::ConsentModule* consent = ks::AdsSdk::consent(engine());
  net->set_has_user_consent(consent && consent->consented());
}

// Runs from the network's own event, so network() is used without a null test. Each format is
// independent: one that is switched off gets neither handlers nor a first load.
void Max_Ads_Controller::OnSdkInitialized() {
  ks::MediationNetwork* net = network();
  // App-open ads have just this one handler. A failed load is not retried on a timer; the next
  // ShowAppOpenAdIfReady that finds no ad asks for another.
  net->app_open_events().hidden.subscribe(this,
                                          [this](const std::string& unit, const ks::MediationAdInfo& info) {
                                            OnAppOpenDismissedEvent(unit, info);
                                          });
  engine().log().info("MAX SDK Initialized");
  if (isUsingMaxAppOpenAd) net->load_app_open(appOpenAdID);
  if (isUsingMaxInterstitial) InitializeInterstitialAds();
  if (isUsingRewardedAds) InitializeRewardedAds();
  if (isUsingRewardedInterstitial) InitializeRewardedInterstitialAds();
  if (isUsingMaxBannerAds) InitializeBannerAds();
  if (isUsingMaxMediumBannerAds) InitializeMediumBannerAds();
  if (isUsingMaxAdaptiveBannerAds) InitializeAdaptiveBannerAds();
  if (isUsingMaxMRECAds) InitializeMRecAds();
  // ANALYTICS: Game_AnalyticsStarter::Instance()->SubscribeMaxImpressionEvents() once the service is in.
}

// Closing an app-open ad loads the next one, so that it can be ready by the next request. The
// event's arguments are unused because there is a single app-open unit.
void Max_Ads_Controller::OnAppOpenDismissedEvent(const std::string& /*unit*/,
                                                 const ks::MediationAdInfo& /*info*/) {
  if (ks::MediationNetwork* net = network()) net->load_app_open(appOpenAdID);
}

// Doubles with each attempt and is held between 1 and 64 seconds: attempt 1 gives 2, attempt 3
// gives 8, and 6 or more gives 64. The clamp also keeps the shift within the range of an int.
int Max_Ads_Controller::RetryDelay(int attempt) { return 1 << std::clamp(attempt, 0, 6); }

// Shared by the three formats that retry. The caller passes its own attempt counter by reference,
// so failures of one format do not lengthen the delay of another; the load method comes as a
// member pointer and is called when the delay is over.
void Max_Ads_Controller::retry(int& attempt, const char* failure_text, std::string_view code,
                               const char* load_name, void (Max_Ads_Controller::*load)()) {
  // Counted up before the delay is worked out, so the first failure after a successful load waits
  // 2 seconds, then 4, 8, 16, 32 and 64. The cap at 1000 keeps the counter from growing without
  // end while the player is offline.
  attempt = attempt < 1000 ? attempt + 1 : attempt;  // the delay stops growing at 64 s anyway
  const int delay = RetryDelay(attempt);
  engine().log().info(fmt::format("Load failed: {}\nRetrying in {}s...", code, delay));
  engine().log().info(std::string(failure_text) + std::string(code));
  invoke(load_name, static_cast<float>(delay), [this, load] { (this->*load)(); });
}

// --- interstitial ---

void Max_Ads_Controller::InitializeInterstitialAds() {
  // Handlers are attached before the first load at the end of this method, so its result is not
  // missed. The two rewarded formats below follow the same order.
  auto& e = network()->interstitial_events();
  e.loaded.subscribe(this, [this](const std::string&, const ks::MediationAdInfo&) {
    engine().log().info("Loaded");
    engine().log().info("Interstitial loaded");
    // A successful load ends the run of failures, so the next failure starts again from the
    // shortest delay.
    interstitialRetryAttempt = 0;
  });
  e.load_failed.subscribe(this, [this](const std::string&, const ks::MediationError& error) {
    retry(interstitialRetryAttempt, "Interstitial failed to load with error code: ", error.name(),
          "LoadInterstitial", &Max_Ads_Controller::LoadInterstitial);
  });
  // A display failure loads again at once and leaves the retry counter alone; if that load fails
  // too, load_failed takes over with its delay.
  e.display_failed.subscribe(
      this, [this](const std::string&, const ks::MediationError& error, const ks::MediationAdInfo&) {
        engine().log().info("Interstitial failed to display with error code: " + std::string(error.name()));
        LoadInterstitial();
      });
  // The ad just shown is used up, so its replacement is requested as soon as the player returns.
  e.hidden.subscribe(this, [this](const std::string&, const ks::MediationAdInfo&) {
    engine().log().info("Interstitial dismissed");
    LoadInterstitial();
  });
  e.revenue_paid.subscribe(this, [this](const std::string&, const ks::MediationAdInfo&) {
    engine().log().info("Interstitial revenue paid");
  });
  LoadInterstitial();
}

// Called for the first load, after a hidden or failed ad, and from the delayed retry. The network
// is looked up each time instead of being kept across the delay.
void Max_Ads_Controller::LoadInterstitial() {
  engine().log().info("Loading...");
  if (ks::MediationNetwork* net = network()) net->load_interstitial(InterstitialAdUnitId);
}

// Shows only an ad that is already loaded. When none is ready the request is dropped, not queued,
// and no load is started here, since the event handlers see to loading.
void Max_Ads_Controller::ShowInterstitial() {
  ks::MediationNetwork* net = network();
  if (net && net->is_interstitial_ready(InterstitialAdUnitId)) {
    engine().log().info("Showing");
    net->show_interstitial(InterstitialAdUnitId);
  } else {
    engine().log().info("Ad not ready");
  }
}

// --- rewarded and rewarded interstitial ---

void Max_Ads_Controller::InitializeRewardedAds() {
  auto& e = network()->rewarded_events();
  e.loaded.subscribe(this, [this](const std::string&, const ks::MediationAdInfo&) {
    engine().log().info("Loaded");
    engine().log().info("Rewarded ad loaded");
    rewardedRetryAttempt = 0;
  });
  e.load_failed.subscribe(this, [this](const std::string&, const ks::MediationError& error) {
    retry(rewardedRetryAttempt, "Rewarded ad failed to load with error code: ", error.name(),
          "LoadRewardedAd", &Max_Ads_Controller::LoadRewardedAd);
  });
  e.display_failed.subscribe(
      this, [this](const std::string&, const ks::MediationError& error, const ks::MediationAdInfo&) {
        engine().log().info("Rewarded ad failed to display with error code: " + std::string(error.name()));
        LoadRewardedAd();
      });
  e.displayed.subscribe(this, [this](const std::string&, const ks::MediationAdInfo&) {
    engine().log().info("Rewarded ad displayed");
  });
  e.clicked.subscribe(this, [this](const std::string&, const ks::MediationAdInfo&) {
    engine().log().info("Rewarded ad clicked");
  });
  e.hidden.subscribe(this, [this](const std::string&, const ks::MediationAdInfo&) {
    engine().log().info("Rewarded ad dismissed");
    LoadRewardedAd();
  });
  // The pay-out hangs on this event and not on `hidden`, so an ad closed without earning its
  // reward pays nothing.
  e.reward_received.subscribe(this,
                              [this](const std::string&, const ks::AdReward&, const ks::MediationAdInfo&) {
                                engine().log().info("Rewarded ad received reward");
                                if (callBack) {
                                  // Forgotten before it runs: an action that asks for another ad stores its
                                  // own.
                                  const ks::ActionList pay = *callBack;
                                  callBack.reset();
                                  pay.invoke();
                                }
                              });
  e.revenue_paid.subscribe(this, [this](const std::string&, const ks::MediationAdInfo&) {
    engine().log().info("Rewarded ad revenue paid");
  });
  LoadRewardedAd();
}

void Max_Ads_Controller::LoadRewardedAd() {
  engine().log().info("Loading...");
  if (ks::MediationNetwork* net = network()) net->load_rewarded(RewardedAdUnitId);
}

// Works like the plain rewarded format but with its own unit and retry counter. The stored
// callBack is the same one, so whichever format grants the reward pays it.
void Max_Ads_Controller::InitializeRewardedInterstitialAds() {
  auto& e = network()->rewarded_interstitial_events();
  e.loaded.subscribe(this, [this](const std::string&, const ks::MediationAdInfo&) {
    engine().log().info("Loaded");
    engine().log().info("Rewarded interstitial ad loaded");
    rewardedInterstitialRetryAttempt = 0;
  });
  e.load_failed.subscribe(this, [this](const std::string&, const ks::MediationError& error) {
    retry(rewardedInterstitialRetryAttempt,
          "Rewarded interstitial ad failed to load with error code: ", error.name(),
          "LoadRewardedInterstitialAd", &Max_Ads_Controller::LoadRewardedInterstitialAd);
  });
  e.display_failed.subscribe(
      this, [this](const std::string&, const ks::MediationError& error, const ks::MediationAdInfo&) {
        engine().log().info("Rewarded interstitial ad failed to display with error code: " +
                            std::string(error.name()));
        LoadRewardedInterstitialAd();
      });
  e.displayed.subscribe(this, [this](const std::string&, const ks::MediationAdInfo&) {
    engine().log().info("Rewarded interstitial ad displayed");
  });
  e.clicked.subscribe(this, [this](const std::string&, const ks::MediationAdInfo&) {
    engine().log().info("Rewarded interstitial ad clicked");
  });
  e.hidden.subscribe(this, [this](const std::string&, const ks::MediationAdInfo&) {
    engine().log().info("Rewarded interstitial ad dismissed");
    LoadRewardedInterstitialAd();
  });
  e.reward_received.subscribe(this,
                              [this](const std::string&, const ks::AdReward&, const ks::MediationAdInfo&) {
                                if (callBack) {
                                  // Copied and cleared before it is invoked, as in the rewarded
                                  // handler: an action may call ShowRewardedAd, which writes
                                  // callBack while this list is still running.
                                  const ks::ActionList pay = *callBack;
                                  callBack.reset();
                                  pay.invoke();
                                }
                                engine().log().info("Rewarded interstitial ad received reward");
                              });
  e.revenue_paid.subscribe(this, [this](const std::string&, const ks::MediationAdInfo&) {
    engine().log().info("Rewarded interstitial ad revenue paid");
  });
  LoadRewardedInterstitialAd();
}

void Max_Ads_Controller::LoadRewardedInterstitialAd() {
  engine().log().info("Loading...");
  if (ks::MediationNetwork* net = network()) net->load_rewarded_interstitial(RewardedInterstitialAdUnitId);
}

// Prefers a rewarded ad and falls back to a rewarded interstitial when the first is not ready. The
// callback is the reward, run from the reward event and not from here.
void Max_Ads_Controller::ShowRewardedAd(ks::ActionList callback) {
  ks::MediationNetwork* net = network();
  const bool ready = net && net->is_rewarded_ready(RewardedAdUnitId);
  // Stored before either show call, because the reward handlers look for it in callBack. It
  // replaces whatever an earlier request left there.
  callBack = std::move(callback);
  if (ready) {
    engine().log().info("Showing");
    net->show_rewarded(RewardedAdUnitId);
    return;
  }
  if (net && net->is_rewarded_interstitial_ready(RewardedInterstitialAdUnitId)) {
    engine().log().info("Showing");
    net->show_rewarded_interstitial(RewardedInterstitialAdUnitId);
  } else {
    engine().log().info("Ad not ready");
  }
  engine().log().info("Ad not ready");
}

// Tries this network first. Without a ready ad it requests one for next time, then hands the
// present request to app_open_fallback if that is set; the fallback also runs when there is no
// network at all.
void Max_Ads_Controller::ShowAppOpenAdIfReady() {
  ks::MediationNetwork* net = network();
  if (net && net->is_app_open_ready(appOpenAdID)) {
    net->show_app_open(appOpenAdID);
    return;
  }
  if (net) net->load_app_open(appOpenAdID);
  if (app_open_fallback) app_open_fallback();
}

// --- banners ---

void Max_Ads_Controller::subscribe_banner_handlers() {
  // These events belong to the network's banners as a whole, not to one unit, and the handlers do
  // nothing but log. They do not retry a failed load.
  auto& e = network()->banner_events();
  e.loaded.subscribe(this, [this](const std::string&, const ks::MediationAdInfo&) {
    engine().log().info("Banner ad loaded");
  });
  e.load_failed.subscribe(this, [this](const std::string&, const ks::MediationError& error) {
    engine().log().info("Banner ad failed to load with error code: " + std::string(error.name()));
  });
  e.clicked.subscribe(this, [this](const std::string&, const ks::MediationAdInfo&) {
    engine().log().info("Banner ad clicked");
  });
  e.revenue_paid.subscribe(this, [this](const std::string&, const ks::MediationAdInfo&) {
    engine().log().info("Banner ad revenue paid");
  });
}

void Max_Ads_Controller::InitializeBannerAds() {
  ks::MediationNetwork* net = network();
  subscribe_banner_handlers();
  // TopCenter is just the starting anchor; ShowBannerAd moves the banner each time it is shown.
  net->create_banner(BannerAdUnitId, ks::BannerAnchor::TopCenter);
  // The network takes this setting as text, not as a bool. It is "false" for the two fixed banners
  // and "true" for the adaptive one.
  net->set_banner_extra_parameter(BannerAdUnitId, "adaptive_banner", "false");
  net->set_banner_background_color(
      BannerAdUnitId, {transparentColor.r, transparentColor.g, transparentColor.b, transparentColor.a});
}

void Max_Ads_Controller::InitializeMediumBannerAds() {
  ks::MediationNetwork* net = network();
  subscribe_banner_handlers();
  net->create_banner(MediumBannerAdUnitId, ks::BannerAnchor::TopCenter);
  net->set_banner_extra_parameter(MediumBannerAdUnitId, "adaptive_banner", "false");
  net->set_banner_background_color(
      MediumBannerAdUnitId, {transparentColor.r, transparentColor.g, transparentColor.b, transparentColor.a});
}

// Differs from the other two banner set-ups in its unit and in switching the adaptive size on.
void Max_Ads_Controller::InitializeAdaptiveBannerAds() {
  ks::MediationNetwork* net = network();
  subscribe_banner_handlers();
  net->create_banner(AdaptiveBannerAdUnitId, ks::BannerAnchor::TopCenter);
  net->set_banner_extra_parameter(AdaptiveBannerAdUnitId, "adaptive_banner", "true");
  net->set_banner_background_color(AdaptiveBannerAdUnitId, {transparentColor.r, transparentColor.g,
                                                            transparentColor.b, transparentColor.a});
}

void Max_Ads_Controller::InitializeMRecAds() {
  ks::MediationNetwork* net = network();
  auto& e = net->mrec_events();
  e.loaded.subscribe(this, [this](const std::string&, const ks::MediationAdInfo&) {
    engine().log().info("MRec ad loaded");
  });
  e.load_failed.subscribe(this, [this](const std::string&, const ks::MediationError& error) {
    engine().log().info("MRec ad failed to load with error code: " + std::string(error.name()));
  });
  e.clicked.subscribe(this, [this](const std::string&, const ks::MediationAdInfo&) {
    engine().log().info("MRec ad clicked");
  });
  e.revenue_paid.subscribe(this, [this](const std::string&, const ks::MediationAdInfo&) {
    engine().log().info("MRec ad revenue paid");
  });
  // Created after the handlers are attached, so events from creation onwards reach them. The
  // anchor is again a starting value that Show_MRec_Ad replaces.
  net->create_mrec(MRecAdUnitId, ks::BannerAnchor::BottomCenter);
}

void Max_Ads_Controller::ShowBannerAd(ks::BannerAnchor anchor) {
  if (ks::MediationNetwork* net = network()) {
    // Moved before it is shown, so the banner does not appear at its previous anchor first. The
    // medium, adaptive and MRec versions keep this order too.
    net->update_banner_position(BannerAdUnitId, anchor);
    net->show_banner(BannerAdUnitId);
  }
  // Set with or without a network: the flag records that the banner was asked for, not that an ad
  // is visible. The flags of the other banner kinds work the same way.
  isBannerShowing = true;
}

// Hiding keeps the banner and its unit, so a later ShowBannerAd needs no new creation.
void Max_Ads_Controller::HideBannerAd() {
  if (ks::MediationNetwork* net = network()) net->hide_banner(BannerAdUnitId);
  isBannerShowing = false;
}

void Max_Ads_Controller::ShowMediumBannerAd(ks::BannerAnchor anchor) {
  if (ks::MediationNetwork* net = network()) {
    net->update_banner_position(MediumBannerAdUnitId, anchor);
    net->show_banner(MediumBannerAdUnitId);
  }
  isMediumBannerShowing = true;
}

void Max_Ads_Controller::HideMediumBannerAd() {
  if (ks::MediationNetwork* net = network()) net->hide_banner(MediumBannerAdUnitId);
  isMediumBannerShowing = false;
}

// Has its own unit and flag, so it can be shown and hidden without touching the small or medium
// banner.
void Max_Ads_Controller::ShowAdaptiveBannerAd(ks::BannerAnchor anchor) {
  if (ks::MediationNetwork* net = network()) {
    net->update_banner_position(AdaptiveBannerAdUnitId, anchor);
    net->show_banner(AdaptiveBannerAdUnitId);
  }
  isAdaptiveBannerShowing = true;
}

void Max_Ads_Controller::HideAdaptiveBannerAd() {
  if (ks::MediationNetwork* net = network()) net->hide_banner(AdaptiveBannerAdUnitId);
  isAdaptiveBannerShowing = false;
}

void Max_Ads_Controller::Show_MRec_Ad(ks::BannerAnchor anchor) {
  // Anchors run from 0 to 8. The unsigned cast turns a negative value into a very large one, so
  // this single comparison catches both ends: -1 and 9 both become TopCenter.
  if (static_cast<unsigned>(anchor) > 8u) anchor = ks::BannerAnchor::TopCenter;
  if (ks::MediationNetwork* net = network()) {
    net->update_mrec_position(MRecAdUnitId, anchor);
    net->show_mrec(MRecAdUnitId);
  }
  isMRecShowing = true;
}

// Uses the MRec calls, not the banner ones, as the network handles the two kinds separately.
void Max_Ads_Controller::Hide_MRec_Ad() {
  if (ks::MediationNetwork* net = network()) net->hide_mrec(MRecAdUnitId);
  isMRecShowing = false;
}
