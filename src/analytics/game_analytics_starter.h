#pragma once
// The starter of the second analytics service (progression events): lives for the whole process as a
// single instance and starts the service. Its impression hooks for the ad networks do nothing.
#include <string>

#include "engine/core/component.h"
#include "sdk/analytics_services.h"

class Game_AnalyticsStarter : public ks::Component, public ks::sdk::TrackingPermissionListener {
 public:
  KS_COMPONENT(Game_AnalyticsStarter)

  /// The first starter; a later one destroys its whole scene object. Its object survives every load.
  static Game_AnalyticsStarter* Instance();

  /// One progression event with the given status and two names, `modeName` then `levelName`.
  void Send_Level_Progression_Event(ks::sdk::ProgressionStatus status, const std::string& modeName,
                                    const std::string& levelName);

  /// Called by the second ad network once it is up; nothing to do.
  void SubscribeMaxImpressionEvents() {}
  /// The same for one ad of the first network (banner, interstitial, rewarded, rewarded interstitial,
  /// app-open); nothing to do.
  template <class Ad>
  void SubscribeMaxImpressionEvents(const std::string& /*adUnitId*/, const Ad& /*ad*/) {}

  // The platform's answers about ad tracking: nothing follows from them.
  void TrackingNotDetermined() override {}
  void TrackingRestricted() override {}
  void TrackingDenied() override {}
  void TrackingAuthorized() override {}

 protected:
  void on_awake() override;
  void on_start() override;
};
