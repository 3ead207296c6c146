/*
 * Drives the first ad network from consent to screen. on_start configures the network and gathers
 * consent; once ads may be requested, the network is initialised and its completion calls
 * RequestAds, which loads the formats that the AdsDataManager record switches on. One full-screen
 * ad is held per format, and its successor is requested when it closes or fails to show. Banners
 * share one path, indexed by slot. _isInitialized prevents a second initialisation, and
 * isShowingAppOpenAd prevents app-open ads of the two networks from stacking.
 */
#include "src/ads/ads_starter.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/app/app.h"
#include "engine/core/scene_object.h"
#include "engine/core/single_instance.h"
#include "engine/core/statics.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_rect.h"
#include "sdk/ads_sdk.h"
#include "sdk/consent.h"
#include "sdk/first_network.h"
#include "sdk/mediation_network.h"
#include "src/ads/ads_data_manager.h"
#include "src/ads/consent_controller.h"
#include "src/ads/max_ads_controller.h"
#include "src/remote/remote_setup.h"

// _isInitialized has three states: empty before the first attempt or after a failed one, false
// while initialisation is under way, and true once it is done. Emptying it here lets
// initialisation run again.
KS_STATIC_RESET({ AdsStarter::_isInitialized.reset(); });

namespace {

// The texts one full-screen format logs, in the order of its events.
struct Texts {
  const char* request;  // null: the format logs no request line
  const char* load_error;
  const char* null_result;
  const char* loaded;
  const char* closed;
  const char* failed_open;
  // A format pattern, unlike the other texts: {0} takes the amount in micros and {1} the currency
  // code.
  const char* paid;
  const char* impression;
  const char* clicked;
  const char* opened;
};

// The strings are matched to the fields of Texts by position, so a field added or moved there has
// to be added or moved in all four tables.
constexpr Texts kInterstitial{"Requesting Interstitial ad.",
                              "Interstitial ad failed to load an ad with error : ",
                              "Unexpected error: Interstitial load event fired with null ad and null error.",
                              "Interstitial ad loaded with response : ",
                              "Interstitial ad full screen content closed.",
                              "Interstitial ad failed to open full screen content with error : ",
                              "Interstitial ad paid {0} {1}.",
                              "Interstitial ad recorded an impression.",
                              "Interstitial ad was clicked.",
                              "Interstitial ad full screen content opened."};
constexpr Texts kRewarded{"Requesting Rewarded ad.",
                          "Rewarded ad failed to load an ad with error : ",
                          "Unexpected error: Rewarded load event fired with null ad and null error.",
                          "Rewarded ad loaded with response : ",
                          "Rewarded ad full screen content closed.",
                          "Rewarded ad failed to open full screen content with error : ",
                          "Rewarded ad paid {0} {1}.",
                          "Rewarded ad recorded an impression.",
                          "Rewarded ad was clicked.",
                          "Rewarded ad full screen content opened."};
constexpr Texts kRewardedInterstitial{
    "Requesting Rewarded Interstitial ad.",
    "Rewarded interstitial ad failed to load an ad with error : ",
    "Unexpected error: Rewarded interstitial load event fired with null ad and null error.",
    "Rewarded interstitial ad loaded with response : ",
    "Rewarded interstitial ad full screen content closed.",
    "Rewarded interstitial ad failed to open full screen content with error : ",
    "Rewarded interstitial ad paid {0} {1}.",
    "Rewarded interstitial ad recorded an impression.",
    "Rewarded interstitial ad was clicked.",
    "Rewarded interstitial ad full screen content opened."};
// The first entry is null and must not be logged; RequestAndLoadAppOpenAd therefore writes no
// request line.
constexpr Texts kAppOpen{nullptr,
                         "App open ad failed to load an ad with error : ",
                         "Unexpected error: App open ad load event fired with  null ad and null error.",
                         "App open ad loaded with response : ",
                         "App open ad full screen content closed.",
                         "App open ad failed to open full screen content with error : ",
                         "App open ad paid {0} {1}.",
                         "App open ad recorded an impression.",
                         "App open ad was clicked.",
                         "App open ad full screen content opened."};

// Works on its own copy and removes blanks inside the text as well as at its ends, so " ab c "
// becomes "abc". Other white space, such as tabs, stays.
std::string without_spaces(std::string unit) {
  std::erase(unit, ' ');
  return unit;
}

// The logging handlers every loaded full-screen ad carries.
void log_events(ks::FullScreenAd& ad, const ks::Object* owner, ks::Log& log, const Texts& t) {
  // The texts are captured by value, and their pointers refer to string literals, so they stay
  // valid however late an event comes. The log is captured by reference and has to outlive the ad.
  ad.on_paid.subscribe(owner, [&log, t](const ks::AdValue& v) {
    // The pattern comes from a table at run time, so fmt needs the runtime wrapper in place of its
    // compile-time check. The amount is logged undivided: 1500000 micros appears as 1500000, not
    // 1.5.
    log.info(fmt::format(fmt::runtime(t.paid), v.value_micros, v.currency_code));
  });
  ad.on_impression.subscribe(owner, [&log, t] { log.info(t.impression); });
  ad.on_clicked.subscribe(owner, [&log, t] { log.info(t.clicked); });
  ad.on_opened.subscribe(owner, [&log, t] { log.info(t.opened); });
}

}  // namespace

AdsStarter* AdsStarter::Instance() { return ks::SingleInstance<AdsStarter>::get(); }

// Looked up afresh on each call and possibly null, so each caller tests the result.
ks::FirstNetwork* AdsStarter::network() const { return ks::AdsSdk::first_network(engine()); }

// Without a remote setup this answers false, and the live unit identifiers are used.
bool AdsStarter::test_mode() const {
  const RemoteSetup* remote = RemoteSetup::Instance();
  return remote && remote->adMobTestMode;
}

void AdsStarter::on_awake() {
  // A duplicate stops here, before it can mark its object to survive scene loads or start the
  // sizing routine.
  if (!ks::SingleInstance<AdsStarter>::claim(*this, ks::InstancePolicy::KeepFirstDestroyLater)) return;
  object().survive_loads();
  for (auto* bg :
       {&BG_For_Large_Banner, &BG_For_Small_Banner, &BG_For_Medium_Banner, &BG_For_Adaptive_Banner, &InterAd})
    if (*bg) (*bg)->set_active(false);
  // The display's density: the backgrounds behind the banners are sized from it.
  const ks::App& app = engine().app();
  // The mean of both axes, for example 420 and 424 give 422. A display that reports 0 on both
  // leaves dpi at 0, which the sizing code takes as not known yet.
  dpi = (app.display_dpi_x() + app.display_dpi_y()) * 0.5f;
  start_routine("BannerSizes", BannerSizes());
}

void AdsStarter::on_start() {
  // A duplicate that has not been destroyed yet may still get here; it must not configure the
  // network or subscribe to events a second time.
  if (Instance() != this) return;
  RemoteSetup* remote = RemoteSetup::Instance();
  const bool testing = remote && ks::App::identifier() == remote->testingIdentifier;
  // Written before anything is requested, because test_mode() reads this flag to choose between
  // test and live units.
  if (remote) remote->adMobTestMode = testing;
  if (ks::FirstNetwork* net = network()) {
    net->set_pause_app_while_showing(true);
    if (testing) {
      // The test devices are registered before initialisation starts below, so the configuration
      // is in place for the first ad request.
      ks::RequestConfiguration config;
      config.test_device_ids = TestDeviceIds;
      net->set_request_configuration(std::move(config));
    }
    // The handlers in this class change its members without locking, so they depend on events
    // arriving on the main thread.
    net->set_events_on_main_thread(true);
  }
  // Whichever network's app-open ad is up, a second one must not stack on it.
  if (ks::MediationNetwork* max = ks::AdsSdk::second_network(engine())) {
    auto& events = max->app_open_events();
    events.displayed.subscribe(
        this, [this](const std::string&, const ks::MediationAdInfo&) { isShowingAppOpenAd = true; });
    events.hidden.subscribe(
        this, [this](const std::string&, const ks::MediationAdInfo&) { isShowingAppOpenAd = false; });
    // A failed display has to clear the flag too. ShowAppOpenAdBasedOnPriority raises it before it
    // asks for the ad, and left up it would block later app-open ads.
    events.display_failed.subscribe(this, [this](const std::string&, const ks::MediationError&,
                                                 const ks::MediationAdInfo&) { isShowingAppOpenAd = false; });
  }
  // Consent may already allow requests, and then initialisation need not wait for the gathering
  // below. The consent callback asks again, and _isInitialized turns that second call into a no-op
  // unless the first attempt failed.
  if (_consentController && _consentController->CanRequestAds()) InitializeGoogleMobileAds();
  InitializeGoogleMobileAdsConsent();
  // The callback looks the starter up when loading ends instead of capturing this one, and does
  // nothing if none is alive by then.
  if (remote)
    start_routine("LoadingRoutine", remote->LoadingRoutine([] {
      if (AdsStarter* ads = AdsStarter::Instance()) ads->ShowAppOpenAd();
    }));
}

void AdsStarter::InitializeGoogleMobileAds() {
  // A value of either kind stops the call: false means an attempt is running, true means one has
  // succeeded.
  if (_isInitialized.has_value()) return;
  // Set before the network is called, so that a second call during the wait finds the attempt
  // already running.
  _isInitialized = false;
  engine().log().info("Google Mobile Ads Initializing.");
  ks::FirstNetwork* net = network();
  auto done = [this](const ks::InitializationStatus* status) {
    // A null status stands for failure, whether the network reported it or there was no network to
    // ask.
    if (!status) {
      engine().log().error("Google Mobile Ads initialization failed.");
      // Back to empty, so that a later call can try again.
      _isInitialized.reset();
      return;
    }
    for (const auto& [adapter, s] : status->adapters)
      engine().log().info(fmt::format("Adapter {0} is {1}", adapter, ks::to_string(s.state)));
    AdsDataManager::isAdsInit = true;
    // The requests go out before _isInitialized turns true, so describe() still reports false
    // while they are being made.
    RequestAds();
    engine().log().info("Google Mobile Ads initialization complete.");
    _isInitialized = true;
  };
  // Sent through the same completion handler, so having no network logs the failure and empties
  // the state just as a failed initialisation does.
  if (!net) {
    done(nullptr);
    return;
  }
  net->initialize(this, std::move(done));
}

void AdsStarter::InitializeGoogleMobileAdsConsent() {
  engine().log().info("Google Mobile Ads gathering consent.");
  if (!_consentController) {
    engine().log().error("Failed to gather consent with error: no consent controller in the scene");
    return;
  }
  // The answer can arrive long after this call, so the callback carries a reference that tells
  // whether this component still exists. It has to be tested before engine() or a member is
  // touched.
  _consentController->GatherConsent([this, ref = ks::Ref<AdsStarter>(this)](
                                        const std::optional<std::string>& error) {
    if (!ref) return;
    // An error is logged but does not end the callback: the second network is still informed, and
    // CanRequestAds still decides whether ads may start.
    if (error) {
      engine().log().error("Failed to gather consent with error: " + *error);
    } else if (ks::ConsentModule* m = ks::AdsSdk::consent(engine())) {
      engine().log().info("Google Mobile Ads consent updated: " + std::string(ks::to_string(m->status())));
    }
    // The second network hears the player's answer as soon as there is one.
    if (Max_Ads_Controller* max = Max_Ads_Controller::Instance()) max->UpdateUserConsent();
    // Does nothing more if on_start has already begun initialisation, because _isInitialized then
    // holds a value.
    if (_consentController && _consentController->CanRequestAds()) InitializeGoogleMobileAds();
  });
}

void AdsStarter::RequestAds() {
  const AdsDataManager* d = AdsDataManager::Instance();
  if (!d) return;
  // Each banner slot has its own switch, so the two slots of one size can be on or off
  // independently.
  if (d->SmallBannerAdsOnOff) RequestSmallBannerAd();
  if (d->SmallBannerAdsOnOff2) RequestSmallBannerAd2();
  if (d->MediumBannerAdsOnOff) RequestMediumBannerAd();
  if (d->MediumBannerAdsOnOff2) RequestMediumBannerAd2();
  if (d->LargeBannerAdsOnOff) RequestLargeBannerAd();
  if (d->LargeBannerAdsOnOff2) RequestLargeBannerAd2();
  if (d->AdaptiveBannerAdsOnOff) RequestAdaptiveBannerAd();
  if (d->AdaptiveBannerAdsOnOff2) RequestAdaptiveBannerAd2();
  if (d->AppOpenAdsOnOff) RequestAndLoadAppOpenAd();
  // A single loaded interstitial serves whichever placement asks next, so one switch that is on is
  // enough, and several still lead to one request.
  if (d->LoadingAdsOnOff || d->FailAdsOnOff || d->PauseAdsOnOff || d->CompleteAdsOnOff)
    RequestAndLoadInterstitialAd();
  // RewardedAdsOnOff governs both rewarded formats, and each also needs its own second switch.
  // With RewardedAdsOnOff off, neither is requested.
  if (d->RewardedAdsOnOff && d->usingAdmobRewarded) RequestAndLoadRewardedAd();
  if (d->RewardedAdsOnOff && d->RewardedInterstitialAdsOnOff) RequestAndLoadRewardedInterstitialAd();
}

// ------------------------------------------------------------------------------------ full-screen ads

void AdsStarter::RequestAndLoadInterstitialAd() {
  ks::Log& log = engine().log();
  log.info(kInterstitial.request);
  // The old ad goes first, so a request that returns early or fails to load leaves the handle
  // empty instead of pointing at a spent ad.
  if (interstitialAd) {
    interstitialAd->destroy();
    interstitialAd.reset();
  }
  const AdsDataManager* d = AdsDataManager::Instance();
  ks::FirstNetwork* net = network();
  if (!d || !net) return;
  // The test unit replaces the configured one before blanks are removed, so both go through the
  // same clean-up.
  const std::string unit = without_spaces(test_mode() ? d->admobInterTestId : d->interstitialID);
  net->load_interstitial(unit, {}, this,
                         [this, &log](std::shared_ptr<ks::FullScreenAd> ad, const ks::AdError* error) {
                           // A failed load ends here with interstitialAd still empty, and
                           // AdsController::first_ready then answers false.
                           if (error) {
                             log.error(kInterstitial.load_error + error->text());
                             return;
                           }
                           if (!ad) {
                             log.error(kInterstitial.null_result);
                             return;
                           }
                           log.info(kInterstitial.loaded + ad->response_info().to_string());
                           // Storing the shared handle keeps the ad alive after this callback
                           // returns and makes it visible to AdsController.
                           interstitialAd = ad;
                           log_events(*ad, this, log, kInterstitial);
                           // An interstitial can be shown once, so closing it requests the next
                           // one straight away.
                           ad->on_closed.subscribe(this, [this, &log] {
                             RequestAndLoadInterstitialAd();
                             log.info(kInterstitial.closed);
                           });
                           // An ad that could not be opened is replaced in the same way, so that
                           // it does not go on occupying the handle.
                           ad->on_failed_to_show.subscribe(this, [this, &log](const ks::AdError& e) {
                             RequestAndLoadInterstitialAd();
                             log.error(kInterstitial.failed_open + e.text());
                           });
                         });
}

void AdsStarter::RequestAndLoadRewardedAd() {
  ks::Log& log = engine().log();
  log.info(kRewarded.request);
  // Does nothing on the first request, when no rewarded ad is held yet.
  DestroyRewardedAd();
  const AdsDataManager* d = AdsDataManager::Instance();
  ks::FirstNetwork* net = network();
  if (!d || !net) return;
  const std::string unit = without_spaces(test_mode() ? d->admobRewardedTestId : d->rewardedVideoID);
  net->load_rewarded(unit, {}, this,
                     [this, &log](std::shared_ptr<ks::FullScreenAd> ad, const ks::AdError* error) {
                       // The error is tested before the ad, so the null-result text is logged only
                       // when the network supplied neither.
                       if (error) {
                         log.error(kRewarded.load_error + error->text());
                         return;
                       }
                       if (!ad) {
                         log.error(kRewarded.null_result);
                         return;
                       }
                       log.info(kRewarded.loaded + ad->response_info().to_string());
                       rewardedAd = ad;
                       log_events(*ad, this, log, kRewarded);
                       // The replacement is tied to closing and not to the reward, so a player who
                       // leaves early still finds another ad being loaded.
                       ad->on_closed.subscribe(this, [this, &log] {
                         RequestAndLoadRewardedAd();
                         log.info(kRewarded.closed);
                       });
                       ad->on_failed_to_show.subscribe(this, [this, &log](const ks::AdError& e) {
                         RequestAndLoadRewardedAd();
                         log.error(kRewarded.failed_open + e.text());
                       });
                     });
}

void AdsStarter::RequestAndLoadRewardedInterstitialAd() {
  ks::Log& log = engine().log();
  log.info(kRewardedInterstitial.request);
  DestroyRewardedInterstitialAd();
  const AdsDataManager* d = AdsDataManager::Instance();
  ks::FirstNetwork* net = network();
  if (!d || !net) return;
  const std::string unit =
      without_spaces(test_mode() ? d->admobRewardedInterstitialTestID : d->rewardedInterstitialID);
  net->load_rewarded_interstitial(
      unit, {}, this, [this, &log](std::shared_ptr<ks::FullScreenAd> ad, const ks::AdError* error) {
        // The reference is to a namespace-scope constant, so it is valid however late the network
        // answers.
        const Texts& t = kRewardedInterstitial;
        if (error) {
          log.error(t.load_error + error->text());
          return;
        }
        if (!ad) {
          log.error(t.null_result);
          return;
        }
        log.info(t.loaded + ad->response_info().to_string());
        rewardedInterstitialAd = ad;
        log_events(*ad, this, log, t);
        // Closing requests the next ad whether or not the reward was granted.
        ad->on_closed.subscribe(this, [this, &log] {
          RequestAndLoadRewardedInterstitialAd();
          log.info(kRewardedInterstitial.closed);
        });
        ad->on_failed_to_show.subscribe(this, [this, &log](const ks::AdError& e) {
          RequestAndLoadRewardedInterstitialAd();
          log.error(kRewardedInterstitial.failed_open + e.text());
        });
      });
}

void AdsStarter::RequestAndLoadAppOpenAd() {
  ks::Log& log = engine().log();
  // Dropping the old ad first means that neither show method can pick it up while its successor is
  // loading.
  DestroyAppOpenAd();
  const AdsDataManager* d = AdsDataManager::Instance();
  ks::FirstNetwork* net = network();
  if (!d || !net) return;
  // Test mode asks for the network's published app-open test unit, whatever the record says.
  const std::string unit =
      without_spaces(test_mode() ? std::string(ks::FirstNetwork::kTestAppOpenUnit) : d->AppOpenAdID);
  const ks::App& app = engine().app();
  // The orientation is read from the screen at the time of the request: 1080 by 1920 asks for
  // portrait, 1920 by 1080 for landscape, and a square screen counts as landscape.
  const auto orientation = app.screen_width() >= app.screen_height() ? ks::ScreenOrientation::Landscape
                                                                     : ks::ScreenOrientation::Portrait;
  net->load_app_open(unit, orientation, {}, this,
                     [this, &log, net](std::shared_ptr<ks::FullScreenAd> ad, const ks::AdError* error) {
                       if (error) {
                         log.error(kAppOpen.load_error + error->text());
                         return;
                       }
                       if (!ad) {
                         log.error(kAppOpen.null_result);
                         return;
                       }
                       log.info(kAppOpen.loaded + ad->response_info().to_string());
                       // The limit is set from the network's own clock, which the show methods
                       // also read. They compare with less-than, so an ad is already expired at
                       // the exact limit. It is stored before the handle, so a new ad is not
                       // judged by its predecessor's limit.
                       appOpenExpireTime = net->now() + APPOPEN_TIMEOUT;
                       appOpenAd = ad;
                       log_events(*ad, this, log, kAppOpen);
                       ad->on_closed.subscribe(this, [this, &log] {
                         // While this flag is up, ShowAppOpenAd and ShowAppOpenAdBasedOnPriority
                         // both return at once, so closing has to lower it.
                         isShowingAppOpenAd = false;
                         log.info(kAppOpen.closed);
                         RequestAndLoadAppOpenAd();
                       });
                       ad->on_failed_to_show.subscribe(this, [this, &log](const ks::AdError& e) {
                         // Both show paths raise the flag before they call show(), so a failure to
                         // open must lower it as closing does.
                         isShowingAppOpenAd = false;
                         log.error(kAppOpen.failed_open + e.text());
                         RequestAndLoadAppOpenAd();
                       });
                     });
}

void AdsStarter::DestroyInterstitialAd() {
  if (!interstitialAd) return;
  // Destroyed explicitly before the handle is dropped, because another holder of the shared
  // pointer could otherwise keep the ad alive. The other destroy methods follow the same order.
  interstitialAd->destroy();
  interstitialAd.reset();
}

void AdsStarter::DestroyRewardedAd() {
  if (!rewardedAd) return;
  engine().log().info("Destroying rewarded ad.");
  rewardedAd->destroy();
  rewardedAd.reset();
}

void AdsStarter::DestroyRewardedInterstitialAd() {
  if (!rewardedInterstitialAd) return;
  engine().log().info("Destroying rewarded interstitial ad.");
  rewardedInterstitialAd->destroy();
  rewardedInterstitialAd.reset();
}

void AdsStarter::DestroyAppOpenAd() {
  if (!appOpenAd) return;
  engine().log().info("Destroying app open ad.");
  appOpenAd->destroy();
  appOpenAd.reset();
}

void AdsStarter::LogResponseInfo() {
  // Writes nothing when no interstitial is held.
  if (interstitialAd) engine().log().info(interstitialAd->response_info().to_string());
}

// ------------------------------------------------------------------------------------------- showing

void AdsStarter::ShowInterstitialAd() {
  // If the ad is not ready this just logs the fact; unlike ShowRewardedAd, it does not turn to the
  // second network.
  if (interstitialAd && interstitialAd->can_show()) {
    engine().log().info("Showing interstitial ad.");
    interstitialAd->show();
  } else {
    engine().log().info("Interstitial ad is not ready yet.");
  }
}

// The callback is for the reward and not for the showing: on the first network it runs when a
// reward is granted. When that network has nothing ready, the callback is handed to the second
// one, and without a second controller it does not run.
void AdsStarter::ShowRewardedAd(ks::ActionList callback) {
  ks::Log& log = engine().log();
  if (rewardedAd && rewardedAd->can_show()) {
    log.info("Showing rewarded ad.");
    // The callback is copied into the handler because the reward arrives after this method has
    // returned.
    rewardedAd->show(this, [&log, callback](const ks::AdReward& reward) {
      log.info(fmt::format("Rewarded ad granted a reward: {0} {1}", reward.amount, reward.type));
      callback.invoke();
    });
    return;
  }
  log.error("Rewarded ad is not ready yet.");
  // Moving is fine here, as the branch that copied the callback has already returned.
  if (Max_Ads_Controller* max = Max_Ads_Controller::Instance()) max->ShowRewardedAd(std::move(callback));
}

void AdsStarter::ShowRewardedInterstitialAd(ks::ActionList callback) {
  ks::Log& log = engine().log();
  if (rewardedInterstitialAd && rewardedInterstitialAd->can_show()) {
    rewardedInterstitialAd->show(this, [&log, callback](const ks::AdReward& reward) {
      log.info(fmt::format("Rewarded interstitial ad rewarded : {}", reward.amount));
      callback.invoke();
    });
    return;
  }
  // There is no fallback for this format, so the callback is not run on this path.
  log.error("Rewarded interstitial ad is not ready yet.");
}

// Judges by the held ad, its expiry and the showing flag. The show methods additionally ask the ad
// itself through can_show().
bool AdsStarter::IsAppOpenAdAvailable() const {
  const ks::FirstNetwork* net = network();
  return !isShowingAppOpenAd && appOpenAd && net && net->now() < appOpenExpireTime;
}

void AdsStarter::ShowAppOpenAd() {
  // The start-up routine and the privacy screen both ask within a second of each other: one app-open ad
  // on screen is enough, and a second would stack on it.
  if (isShowingAppOpenAd) {
    engine().log().info("App open ad is already showing.");
    return;
  }
  const ks::FirstNetwork* net = network();
  if (appOpenAd && appOpenAd->can_show() && net && net->now() < appOpenExpireTime) {
    engine().log().info("Showing app open ad.");
    // Raised before show(), so that a second request arriving while the ad is opening is turned
    // away.
    isShowingAppOpenAd = true;
    appOpenAd->show();
    return;
  }
  // The flag is not raised here, since the second network's displayed event, subscribed in
  // on_start, does that when its ad really appears.
  if (Max_Ads_Controller* max = Max_Ads_Controller::Instance()) max->ShowAppOpenAdIfReady();
  // Speaks of the first network's ad, so it is logged whatever the second network does.
  engine().log().info("App open ad is not ready yet.");
}

void AdsStarter::OnAppStateChanged(ks::AppState state) {
  engine().log().info("App State is " + std::string(ks::to_string(state)));
  ks::FirstNetwork* net = network();
  if (!net) return;
  // Showing an ad touches members that have no locking, so the reaction is handed to the main
  // thread instead of running where the state change was reported.
  net->run_on_main_thread(this, [this, state] {
    // Only a return to the foreground asks for an ad; any other state is just logged.
    if (state == ks::AppState::Foreground) ShowAppOpenAdBasedOnPriority();
  });
}

void AdsStarter::ShowAppOpenAdBasedOnPriority() {
  // The two flags guard different things: isAdShown limits this method to one successful showing
  // for as long as it stays set, and isShowingAppOpenAd stands for an ad that is on screen now.
  if (isAdShown || isShowingAppOpenAd) return;
  const AdsDataManager* d = AdsDataManager::Instance();
  if (!d) return;
  const ks::FirstNetwork* net = network();
  ks::MediationNetwork* second = ks::AdsSdk::second_network(engine());
  Max_Ads_Controller* max = Max_Ads_Controller::Instance();
  // Tries to show the first network's ad and returns whether it did, so the calls can be chained
  // with ||.
  auto first_up = [&] {
    if (!(appOpenAd && appOpenAd->can_show() && net && net->now() < appOpenExpireTime)) return false;
    engine().log().info("Showing app open ad.");
    isShowingAppOpenAd = true;
    appOpenAd->show();
    return true;
  };
  // The second network's counterpart of first_up. It tests that an ad is ready but not
  // isUsingMaxAppOpenAd, which the loop below applies to ApplovinMax entries.
  auto second_up = [&] {
    if (!(max && second && second->is_app_open_ready(max->appOpenAdID))) return false;
    // Raised here without waiting for the displayed event; the hidden or display_failed handler
    // from on_start lowers it again.
    isShowingAppOpenAd = true;
    second->show_app_open(max->appOpenAdID);
    return true;
  };
  // An entry tries its own network first and then the other, and || stops at the first success, so
  // one entry shows at most one ad. For {ApplovinMax, Admob} with isUsingMaxAppOpenAd off, the
  // first entry is skipped and the second starts with the first network. CrossPromo shows nothing
  // here.
  for (const AdsPriority entry : d->AppOpenAds) {
    bool shown = false;
    if (entry == AdsPriority::Admob)
      shown = first_up() || second_up();
    else if (entry == AdsPriority::ApplovinMax && max && max->isUsingMaxAppOpenAd)
      shown = second_up() || first_up();
    if (shown) {
      // Set only after a success, so a call that found nothing ready leaves the next foreground
      // change free to try again.
      isAdShown = true;
      return;
    }
  }
}

// --------------------------------------------------------------------------------------------- tools

void AdsStarter::OpenAdInspector() {
  engine().log().info("Opening ad Inspector.");
  ks::FirstNetwork* net = network();
  if (!net) {
    engine().log().error("Ad Inspector failed to open with error: no ad network is installed");
    return;
  }
  // The network reports success with a null error, so the pointer must be tested before its text
  // is read.
  net->open_ad_inspector(this, [this](const ks::AdError* error) {
    if (error)
      engine().log().error("Ad Inspector failed to open with error: " + error->text());
    else
      engine().log().info("Ad Inspector opened successfully.");
  });
}

void AdsStarter::OpenPrivacyOptions() {
  if (!_consentController) {
    engine().log().error(
        "Failed to show consent privacy form with error: no consent controller in the scene");
    return;
  }
  // As with gathering consent, the form can outlast this component, so the reference is tested
  // before anything else is used.
  _consentController->ShowPrivacyOptionsForm(
      [this, ref = ks::Ref<AdsStarter>(this)](const std::optional<std::string>& error) {
        if (!ref) return;
        if (error)
          engine().log().error("Failed to show consent privacy form with error: " + *error);
        else
          engine().log().info("Privacy form opened successfully.");
        // A changed answer reaches the second network too.
        if (Max_Ads_Controller* max = Max_Ads_Controller::Instance()) max->UpdateUserConsent();
      });
}

// ------------------------------------------------------------------------------------------- banners

namespace {
// What differs between banner slots at request time; the rest of request_banner is common to them.
struct SlotInfo {
  const char* request_log;
  ks::BannerSize size;
  // When false, a failed load leaves the slot's loaded flag at its earlier value.
  bool clears_on_failure;
};
// Rows are indexed by the number of the slot. The arrays in loaded_flag, unit_of and banner() use
// the same order, each size's first slot followed by its second, and must be changed together.
// Index 3, for example, is the second medium banner: 320 by 100 here, MediumBannerLoaded2,
// mediumBannerID2 and mediumBanner2 there.
constexpr SlotInfo kSlots[8] = {
    {"Requesting Small Banner ad.", ks::BannerSize::standard(), true},
    {"Requesting Small Banner ad.", ks::BannerSize::standard(), true},
    {"Requesting Medium Banner ad.", ks::BannerSize::custom(320, 100), false},
    {"Requesting Medium Banner ad.", ks::BannerSize::custom(320, 100), true},
    {"Requesting Large Banner ad.", ks::BannerSize::medium_rectangle(), false},
    {"Requesting Large Banner ad.", ks::BannerSize::medium_rectangle(), true},
    {"Requesting Adaptive Banner ad.", ks::BannerSize::anchored_adaptive(), false},
    {"Requesting Adaptive Banner ad.", ks::BannerSize::anchored_adaptive(), false},
};

// Returns a pointer into the record, so that the load handlers can write the flag. The index is
// not checked and has to lie between 0 and 7.
bool* loaded_flag(AdsDataManager& d, int slot) {
  bool* flags[8] = {&d.SmallBannerLoaded,    &d.SmallBannerLoaded2,   &d.MediumBannerLoaded,
                    &d.MediumBannerLoaded2,  &d.LargeBannerLoaded,    &d.LargeBannerLoaded2,
                    &d.AdaptiveBannerLoaded, &d.AdaptiveBannerLoaded2};
  return flags[slot];
}

// The array is local but the returned string belongs to the record, so the reference is valid for
// as long as the record lives.
const std::string& unit_of(const AdsDataManager& d, int slot) {
  const std::string* units[8] = {&d.smallBannerID,    &d.smallBannerID2,   &d.mediumBannerID,
                                 &d.mediumBannerID2,  &d.largeBannerID,    &d.largeBannerID2,
                                 &d.adaptiveBannerID, &d.adaptiveBannerID2};
  return *units[slot];
}
}  // namespace

// Returns the member handle itself and not a copy, which lets request_banner fill the slot and
// destroy_banner empty it through the same call.
std::shared_ptr<ks::BannerView>& AdsStarter::banner(Slot slot) {
  std::shared_ptr<ks::BannerView>* handles[8] = {&smallBanner,    &smallBanner2,   &mediumBanner,
                                                 &mediumBanner2,  &largeBanner,    &largeBanner2,
                                                 &adaptiveBanner, &adaptiveBanner2};
  return *handles[static_cast<int>(slot)];
}

void AdsStarter::request_banner(Slot slot) {
  const int i = static_cast<int>(slot);
  ks::Log& log = engine().log();
  log.info(kSlots[i].request_log);
  // The previous banner is removed before the checks below, so a request that returns early leaves
  // an empty slot, not two views or an outdated one.
  destroy_banner(slot);
  const AdsDataManager* d = AdsDataManager::Instance();
  ks::FirstNetwork* net = network();
  if (!d || !net) return;
  // In test mode the eight slots share one test unit, and their configured units are ignored.
  const std::string unit = without_spaces(test_mode() ? d->admobBannerTestId : unit_of(*d, i));
  std::shared_ptr<ks::BannerView> view = net->create_banner(unit, kSlots[i].size, ks::BannerPosition::Top);
  if (!view) return;
  banner(slot) = view;
  // The handler below captures this raw pointer because a shared one, stored inside the view's own
  // event, would make the view keep itself alive.
  ks::BannerView* v = view.get();
  view->on_loaded.subscribe(this, [&log, v, i] {
    log.info("Banner view loaded an ad with response : " + v->response_info().to_string());
    // The record is looked up when the load finishes, since it may have gone in the meantime; then
    // the result is only logged.
    if (AdsDataManager* rec = AdsDataManager::Instance()) *loaded_flag(*rec, i) = true;
  });
  view->on_load_failed.subscribe(this, [&log, i](const ks::AdError& e) {
    log.error("Banner view failed to load an ad with error : " + e.text());
    if (AdsDataManager* rec = AdsDataManager::Instance(); rec && kSlots[i].clears_on_failure)
      *loaded_flag(*rec, i) = false;
  });
  view->on_paid.subscribe(this, [&log](const ks::AdValue& value) {
    log.info(fmt::format("Banner view paid {0} {1}.", value.value_micros, value.currency_code));
  });
  view->on_impression.subscribe(this, [&log] { log.info("Banner view recorded an impression."); });
  view->on_clicked.subscribe(this, [&log] { log.info("Banner view was clicked."); });
  view->on_opened.subscribe(this, [&log] { log.info("Banner view full screen content opened."); });
  view->on_closed.subscribe(this, [&log] { log.info("Banner view full screen content closed."); });
  // Loading starts after the handlers are subscribed, so that an early answer is not lost.
  view->load({});
  // Off screen until a banner layout places it.
  view->hide();
}

// Emptying the handle matters as much as destroying the view: the hide loops in AdsController and
// AdStopGame skip a slot by testing for null.
void AdsStarter::destroy_banner(Slot slot) {
  std::shared_ptr<ks::BannerView>& handle = banner(slot);
  if (!handle) return;
  handle->destroy();
  handle.reset();
}

// Named entry points over the two slot methods. RequestAds calls the request ones for slots whose
// switch is on; calling one again replaces the slot's banner.
void AdsStarter::RequestSmallBannerAd() { request_banner(Slot::Small); }
void AdsStarter::RequestSmallBannerAd2() { request_banner(Slot::Small2); }
void AdsStarter::RequestMediumBannerAd() { request_banner(Slot::Medium); }
void AdsStarter::RequestMediumBannerAd2() { request_banner(Slot::Medium2); }
void AdsStarter::RequestLargeBannerAd() { request_banner(Slot::Large); }
void AdsStarter::RequestLargeBannerAd2() { request_banner(Slot::Large2); }
void AdsStarter::RequestAdaptiveBannerAd() { request_banner(Slot::Adaptive); }
void AdsStarter::RequestAdaptiveBannerAd2() { request_banner(Slot::Adaptive2); }
// An empty slot is left alone, so these can be called whether or not a banner was ever requested.
void AdsStarter::DestroySmallBannerAd() { destroy_banner(Slot::Small); }
void AdsStarter::DestroySmallBannerAd2() { destroy_banner(Slot::Small2); }
void AdsStarter::DestroyMediumBannerAd() { destroy_banner(Slot::Medium); }
void AdsStarter::DestroyMediumBannerAd2() { destroy_banner(Slot::Medium2); }
void AdsStarter::DestroyLargeBannerAd() { destroy_banner(Slot::Large); }
void AdsStarter::DestroyLargeBannerAd2() { destroy_banner(Slot::Large2); }
void AdsStarter::DestroyAdaptiveBannerAd() { destroy_banner(Slot::Adaptive); }
void AdsStarter::DestroyAdaptiveBannerAd2() { destroy_banner(Slot::Adaptive2); }

// Holds the sizing back until a density is known, because ApplyBannerSizes does nothing while dpi
// is 0. If on_awake already read one, the condition holds from the start.
ks::Routine AdsStarter::BannerSizes() {
  co_await ks::wait_until([this] { return dpi != 0.0f; });
  ApplyBannerSizes();
}

void AdsStarter::ApplyBannerSizes() {
  if (dpi == 0.0f) return;
  // Banner sizes are given in density-independent units, where one unit is one pixel at 160 dpi;
  // at 480 dpi s is 3.
  const float s = dpi / 160.0f;
  // Dividing by the canvas scale turns screen pixels into canvas units. Without a canvas the two
  // are taken as equal.
  const float f = canvas ? canvas->scale_factor() : 1.0f;
  // At 480 dpi with a canvas scale of 1.5, this gives 320 * 3 / 1.5 = 640 by 50 * 3 / 1.5 = 100.
  // These base sizes match the ones in kSlots and should change along with them.
  smallBannerSize = {320.0f * s / f, 50.0f * s / f};
  mediumBannerSize = {320.0f * s / f, 100.0f * s / f};
  largeBannerSize = {300.0f * s / f, 250.0f * s / f};
  // The width follows the screen instead of a fixed banner width; the height of 60 units becomes
  // 120 in the example above.
  adaptiveBannerSize = {static_cast<float>(engine().app().screen_width()), 60.0f * s / f};
  const AdsDataManager* d = AdsDataManager::Instance();
  // Without a record the margins are zero, and the backgrounds get exactly the banner's size.
  const glm::vec2 small_margin = d ? d->safetyMarginForSmallBanners : glm::vec2(0.0f);
  const glm::vec2 large_margin = d ? d->safetyMarginForLargeBanners : glm::vec2(0.0f);
  // A background that is not assigned, or that has no UiRect, is skipped, so a scene need not
  // supply all eight.
  auto size = [](const ks::Ref<ks::SceneObject>& bg, glm::vec2 v) {
    if (!bg) return;
    if (auto* rect = bg->get_component<ks::UiRect>()) rect->size_delta = v;
  };
  // The margin is added once to the whole size and not per side: 640 by 100 with a margin of 20 by
  // 10 gives 660 by 110.
  size(BG_For_Small_Banner, smallBannerSize + small_margin);
  size(BG_For_Small_Banner2, smallBannerSize + small_margin);
  size(BG_For_Medium_Banner, mediumBannerSize + large_margin);
  size(BG_For_Medium_Banner2, mediumBannerSize + large_margin);
  size(BG_For_Large_Banner, largeBannerSize + large_margin);
  size(BG_For_Large_Banner2, largeBannerSize + large_margin);
  size(BG_For_Adaptive_Banner, adaptiveBannerSize + small_margin);
  size(BG_For_Adaptive_Banner2, adaptiveBannerSize + small_margin);
}

void AdsStarter::describe(nlohmann::json& out) const {
  // Keeps the three states apart: null for not started or failed, false for under way, true for
  // done.
  out["initialized"] = _isInitialized.has_value() ? nlohmann::json(*_isInitialized) : nlohmann::json();
  // This and the next three entries say whether a handle is held, not whether the ad can be shown;
  // an expired app-open ad still reads true.
  out["interstitial"] = static_cast<bool>(interstitialAd);
  out["rewarded"] = static_cast<bool>(rewardedAd);
  out["rewardedInterstitial"] = static_cast<bool>(rewardedInterstitialAd);
  out["appOpen"] = static_cast<bool>(appOpenAd);
  out["dpi"] = dpi;
}
