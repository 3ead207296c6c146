#pragma once
// The interstitial dispatcher: decides, each time a placement asks, whether an interstitial is shown and
// from which network. A request passes the "Ads" mark and the two-second lock, advances the placement's
// counter in the saved game, then meets the placement's frequency, its switch, the memory gate and its
// priority list. Also hides every banner of both networks and switches ads off for good.
//
// Lives on the ads record's object, so it is there in every scene; a second one destroys its own object.
// Everything runs on the main thread; the lock is the only guard between two interstitials.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "src/ads/ads_priority.h"

class AdsController : public ks::Component {
 public:
  KS_COMPONENT(AdsController)

  enum class PanelType : int {
    Exit = 0,
    Fail = 1,
    Pause = 2,
    Complete = 3,
    Level_Loading = 4,
    Splash_Loading = 5
  };
  /// The placement's name: also its counter key in the saved game.
  [[nodiscard]] static std::string_view name(PanelType type);

  /// The live dispatcher, or null outside a game that built the start scene.
  static AdsController* Instance();

  /// The lock: set when an interstitial is shown, released by the lock routine 2 s of real time later.
  bool interstitial_Safety_Check = false;

  // --- placement requests: no result, the caller never waits for the ad ---
  void ShowLevelLoadingAds();
  void ShowFailAds();
  void ShowCompleteAds();
  void ShowPauseAds();
  void ShowExitAds();
  /// The request that matches `type` (Splash_Loading asks for nothing).
  void ShowAds(PanelType type);

  /// Hides every banner of both networks and switches their backgrounds off.
  void HideAllBanners();
  /// Stores "Ads" = 1 and destroys the first network's slot-1 banners. Nothing in the game calls it.
  void RemoveAds();

  // --- the decision, apart from the scene, for tests and measurements ---
  enum class Pick : std::uint8_t { None, First, Second };
  /// Whether a request whose counter moved to `newCount` may show an ad at all: a non-zero frequency that
  /// divides the new count, ads not removed, the switch on and the memory gate open.
  [[nodiscard]] static bool PassesGates(std::int64_t newCount, int frequency, bool adsRemoved, bool switchOn,
                                        bool memoryOk);
  /// Walks a priority list: which network shows, given which of them has an interstitial ready
  /// (`secondReady` already includes the second network's switch).
  [[nodiscard]] static Pick Walk(std::span<const AdsPriority> list, bool firstReady, bool secondReady);

 protected:
  void on_awake() override;
  void on_start() override;

 private:
  ks::Routine SafetyLock();
  void ShowInterstital(const std::vector<AdsPriority>& list, bool onOff, PanelType type);
  [[nodiscard]] bool first_ready() const;
  [[nodiscard]] bool second_ready() const;
  void show(Pick pick);
};
