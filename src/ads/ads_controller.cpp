/*
 * Turns a placement request into at most one interstitial. Each request method refuses while ads
 * are marked as removed or the lock is shut, then hands its list and switch to ShowInterstital,
 * which counts the request, applies the gates and has Walk choose between the two networks.
 * Showing an ad shuts the lock, and the SafetyLock routine started in on_start opens it again. The
 * banner methods work apart from this path, directly on AdsStarter, AdsDataManager and
 * Max_Ads_Controller.
 */
#include "src/ads/ads_controller.h"

#include <exception>

#include <fmt/format.h>

#include "engine/core/single_instance.h"
#include "engine/runtime/runtime.h"
#include "sdk/ads_sdk.h"
#include "sdk/first_network.h"
#include "sdk/mediation_network.h"
#include "src/ads/ads_data_manager.h"
#include "src/ads/ads_starter.h"
#include "src/ads/game_tunner.h"
#include "src/ads/max_ads_controller.h"
#include "src/ads/performance_manager.h"
#include "src/gameplay/save_keys.h"

// ShowInterstital builds the stored counter's key from this text, so changing a string makes that
// placement count under a different key.
std::string_view AdsController::name(PanelType type) {
  switch (type) {
    case PanelType::Exit:
      return "Exit";
    case PanelType::Fail:
      return "Fail";
    case PanelType::Pause:
      return "Pause";
    case PanelType::Complete:
      return "Complete";
    case PanelType::Level_Loading:
      return "Level_Loading";
    case PanelType::Splash_Loading:
      return "Splash_Loading";
  }
  // Reached only by a value outside the enum, because each enumerator returns above.
  return "Splash_Loading";
}

namespace {
// An app-open ad that is not ready gives way to the level-loading placement.
[[maybe_unused]] const bool kAppOpenFallback = [] {
  // This assignment runs during static initialisation, so the callback looks the dispatcher up
  // when it is called instead of capturing one, and does nothing if there is none.
  Max_Ads_Controller::app_open_fallback = [] {
    if (AdsController* ads = AdsController::Instance()) ads->ShowLevelLoadingAds();
  };
  return true;
}();
}  // namespace

AdsController* AdsController::Instance() { return ks::SingleInstance<AdsController>::get(); }

void AdsController::on_awake() {
  ks::SingleInstance<AdsController>::claim(*this, ks::InstancePolicy::KeepFirstDestroyLater);
}

void AdsController::on_start() { start_routine("SafetyLock", SafetyLock()); }

// One endless routine serves each locking in turn: it sleeps until the flag goes up, waits, clears
// it and sleeps again.
ks::Routine AdsController::SafetyLock() {
  for (;;) {
    co_await ks::wait_until([this] { return interstitial_Safety_Check; });
    // Real time is used so that a time scale of 0, as AdStopGame sets, cannot keep the lock shut.
    // The wait counts from the moment the flag is noticed, not from the ad's closing.
    co_await ks::wait_real(2.0f);
    interstitial_Safety_Check = false;
  }
}

void AdsController::ShowAds(PanelType type) {
  switch (type) {
    case PanelType::Exit:
      ShowExitAds();
      break;
    case PanelType::Fail:
      ShowFailAds();
      break;
    case PanelType::Pause:
      ShowPauseAds();
      break;
    case PanelType::Complete:
      ShowCompleteAds();
      break;
    case PanelType::Level_Loading:
      ShowLevelLoadingAds();
      break;
    case PanelType::Splash_Loading:
      break;
  }
}

namespace {
// The placement's switch and list; a missing record reads as switched off with nothing to try.
struct Placement {
  // Points into the live record or at kNone and is not null on any path of placement(), so the
  // request methods dereference it without a test.
  const std::vector<AdsPriority>* list;
  bool onOff;
};
// Lives at namespace scope so that a pointer to it stays valid after placement() returns.
const std::vector<AdsPriority> kNone;

Placement placement(AdsController::PanelType type) {
  const AdsDataManager* d = AdsDataManager::Instance();
  if (!d) return {&kNone, false};
  using T = AdsController::PanelType;
  switch (type) {
    case T::Level_Loading:
      return {&d->LoadingAds, d->LoadingAdsOnOff};
    case T::Fail:
      return {&d->FailAds, d->FailAdsOnOff};
    case T::Complete:
      return {&d->CompleteAds, d->CompleteAdsOnOff};
    case T::Pause:
      return {&d->PauseAds, d->PauseAdsOnOff};
    case T::Exit:
      return {&d->ExitAds, d->ExitAdsOnOff};
    case T::Splash_Loading:
      break;
  }
  return {&kNone, false};
}

// The placement's frequency; Splash_Loading has none (-1: never an ad).
int frequency(AdsController::PanelType type) {
  const GameTunner* t = GameTunner::Instance();
  // Without a tuner the frequency is 0, which PassesGates refuses; -1 is different, as it makes
  // ShowInterstital return before the gates.
  if (!t) return 0;
  using T = AdsController::PanelType;
  switch (type) {
    case T::Level_Loading:
      return t->loadingAdFrequency;
    case T::Fail:
      return t->failAdFrequency;
    case T::Complete:
      return t->completeAdFrequency;
    case T::Pause:
      return t->pauseAdFrequency;
    case T::Exit:
      return t->exitAdFrequency;
    case T::Splash_Loading:
      break;
  }
  return -1;
}
}  // namespace

// Generates one request method per placement. The mark and the lock are tested before
// ShowInterstital, so a request refused here leaves the counter untouched. Standard exceptions are
// logged and stop here, so they do not reach the game code that asked for the ad.
#define KS_PLACEMENT(Op, Type)                             \
  void AdsController::Op() {                               \
    if (ks::get(engine().store(), keys::Ads) != 0) return; \
    if (interstitial_Safety_Check) return;                 \
    try {                                                  \
      const Placement p = placement(PanelType::Type);      \
      ShowInterstital(*p.list, p.onOff, PanelType::Type);  \
    } catch (const std::exception& e) {                    \
      engine().log().exception(e.what());                  \
    }                                                      \
  }
KS_PLACEMENT(ShowLevelLoadingAds, Level_Loading)
KS_PLACEMENT(ShowFailAds, Fail)
KS_PLACEMENT(ShowCompleteAds, Complete)
KS_PLACEMENT(ShowPauseAds, Pause)
KS_PLACEMENT(ShowExitAds, Exit)
#undef KS_PLACEMENT

bool AdsController::PassesGates(std::int64_t newCount, int frequency, bool adsRemoved, bool switchOn,
                                bool memoryOk) {
  // Only 0 switches a placement off; a negative frequency divides like its positive twin.
  if (frequency == 0 || newCount == 0) return false;
  // With a frequency of 3, counts 1 and 2 leave a remainder and are refused, while 3 and 6 pass.
  if (newCount % frequency != 0) return false;
  if (adsRemoved || !switchOn) return false;
  return memoryOk;
}

// The first entry that finds a ready network decides. Admob and ApplovinMax entries each try their
// own network and then the other, so the list {Admob} with just the second network ready gives
// Second. An empty list, or one holding only CrossPromo, gives None.
AdsController::Pick AdsController::Walk(std::span<const AdsPriority> list, bool firstReady,
                                        bool secondReady) {
  for (const AdsPriority entry : list) {
    switch (entry) {
      case AdsPriority::Admob:
        if (firstReady) return Pick::First;
        if (secondReady) return Pick::Second;
        break;
      case AdsPriority::ApplovinMax:
        if (secondReady) return Pick::Second;
        if (firstReady) return Pick::First;
        break;
      default:
        break;  // cross-promotion shows no interstitial
    }
  }
  return Pick::None;
}

void AdsController::ShowInterstital(const std::vector<AdsPriority>& list, bool onOff, PanelType type) {
  ks::Store& store = engine().store();
  const ks::IntKey counter = keys::PlacementCounter(name(type));
  const std::int32_t count = ks::get(store, counter);
  // The counter moves on with every request that got past the mark and the lock, ad or not. A damaged
  // counter at the top of the range wraps as the stored int does rather than overflowing.
  const auto next = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1u);
  // Stored before the gates are tested, so a closed switch or memory gate uses up a count: with
  // frequency 3, a refused third request means the next chance comes at 6.
  ks::set(store, counter, next);
  const int freq = frequency(type);
  if (freq < 0) return;
  const PerformanceManager* memory = PerformanceManager::Instance();
  // No performance manager counts as a closed memory gate.
  const bool memoryOk = memory && memory->Check_If_System_Can_Handle_An_Ad();
  if (!PassesGates(next, freq, ks::get(store, keys::Ads) != 0, onOff, memoryOk)) return;
  // Both readiness answers are fetched up front, so Walk works on plain values and calls no
  // network itself.
  show(Walk(list, first_ready(), second_ready()));
}

bool AdsController::first_ready() const {
  const AdsStarter* first = AdsStarter::Instance();
  return first && first->interstitialAd && first->interstitialAd->can_show();
}

// The switch is tested before the readiness call, so a network that is switched off is not asked.
bool AdsController::second_ready() const {
  const Max_Ads_Controller* max = Max_Ads_Controller::Instance();
  ks::MediationNetwork* net = ks::AdsSdk::second_network(engine());
  return max && net && max->isUsingMaxInterstitial && net->is_interstitial_ready(max->InterstitialAdUnitId);
}

// Expects a pick that Walk has just made from first_ready and second_ready. Those checks covered
// the pointers used below, which is why they are dereferenced here without a test.
void AdsController::show(Pick pick) {
  if (pick == Pick::None) return;  // each adapter reloads on its own after its ad closes
  // Set before the ad is shown, so a request that arrives while the show call is running already
  // finds the lock shut.
  interstitial_Safety_Check = true;
  if (pick == Pick::First) {
    AdsStarter::Instance()->interstitialAd->show();
  } else {
    ks::AdsSdk::second_network(engine())->show_interstitial(
        Max_Ads_Controller::Instance()->InterstitialAdUnitId);
  }
}

void AdsController::HideAllBanners() {
  AdsStarter* first = AdsStarter::Instance();
  if (first) {
    // The backgrounds are switched off outside the try block, so a banner that throws while hiding
    // cannot leave them on screen.
    for (auto* bg :
         {&first->BG_For_Large_Banner, &first->BG_For_Large_Banner2, &first->BG_For_Small_Banner,
          &first->BG_For_Small_Banner2, &first->BG_For_Medium_Banner, &first->BG_For_Medium_Banner2,
          &first->BG_For_Adaptive_Banner, &first->BG_For_Adaptive_Banner2})
      if (*bg) (*bg)->set_active(false);
  }
  try {
    if (first)
      for (auto* banner :
           {&first->smallBanner, &first->smallBanner2, &first->mediumBanner, &first->mediumBanner2,
            &first->largeBanner, &first->largeBanner2, &first->adaptiveBanner, &first->adaptiveBanner2})
        if (*banner) (*banner)->hide();
    // AdStopGame reads the slot-1 flags to decide which banner to remember, so they have to follow
    // what was just hidden.
    if (AdsDataManager* d = AdsDataManager::Instance()) {
      d->SmallBannerShowing = d->SmallBannerShowing2 = false;
      d->MediumBannerShwoing = d->MediumBannerShwoing2 = false;
      d->LargeBannerShowing = d->LargeBannerShowing2 = false;
      d->AdaptiveBannerShowing = d->AdaptiveBannerShowing2 = false;
    }
    if (Max_Ads_Controller* max = Max_Ads_Controller::Instance()) {
      max->HideBannerAd();
      max->HideMediumBannerAd();
      max->HideAdaptiveBannerAd();
      max->Hide_MRec_Ad();
    }
  } catch (const std::exception&) {
    // Hiding is best effort: a banner that cannot be hidden is no reason to stop a layout.
  }
}

void AdsController::RemoveAds() {
  // The mark is stored first, and from then on the request methods return before they count
  // anything.
  ks::set(engine().store(), keys::Ads, 1);
  if (AdsStarter* first = AdsStarter::Instance()) {
    first->DestroySmallBannerAd();
    first->DestroyMediumBannerAd();
    first->DestroyLargeBannerAd();
    first->DestroyAdaptiveBannerAd();
  }
}
