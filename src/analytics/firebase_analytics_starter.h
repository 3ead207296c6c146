#pragma once
// The starter of the first analytics service: lives for the whole process as a single instance, checks
// the service's dependencies, configures it (collection on, the device's id as the user id, a 30-minute
// session timeout) and offers the event operations the scene's buttons may call.
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "sdk/analytics_services.h"

class Firebase_AnalyticsStarter : public ks::Component {
 public:
  KS_COMPONENT(Firebase_AnalyticsStarter)

  /// The first starter; a later one destroys its whole scene object. Its object survives every load.
  static Firebase_AnalyticsStarter* Instance();

  /// The result of the dependency check; "unavailable for other reasons" until it answers.
  ks::sdk::DependencyStatus dependencyStatus = ks::sdk::DependencyStatus::UnavailableOther;

  void AnalyticsLogin();
  void AnalyticsProgress();
  void AnalyticsScore();
  void AnalyticsGroupJoin();
  /// Start (1) sends the level-start event, fail (3) the level-end event, anything else level-up.
  void Analytics_Level_Event(ks::sdk::ProgressionStatus levelState, int level, const std::string& mode);
  void ResetAnalyticsData();
  /// Asks for the app instance id; the answer is logged when it arrives, and the request is returned.
  std::shared_ptr<ks::sdk::Pending<std::string>> DisplayAnalyticsInstanceId();

  [[nodiscard]] bool initialized() const { return firebaseInitialized; }

 protected:
  void on_awake() override;
  void on_start() override;

  bool firebaseInitialized = false;

 private:
  ks::sdk::FirstAnalytics& service();
};
