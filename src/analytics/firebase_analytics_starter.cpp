/*
 * Brings the analytics service up in steps and sends it events. on_awake settles which instance
 * stays, on_start asks for the dependency check, and the callback configures the service only if
 * the answer is Available. The event methods do not consult firebaseInitialized, so a caller that
 * depends on the setup must ask initialized() first.
 */
#include "src/analytics/firebase_analytics_starter.h"

#include <chrono>

#include "engine/core/scene_object.h"
#include "engine/core/single_instance.h"
#include "engine/runtime/runtime.h"

namespace names = ks::sdk::first_names;

Firebase_AnalyticsStarter* Firebase_AnalyticsStarter::Instance() {
  return ks::SingleInstance<Firebase_AnalyticsStarter>::get();
}

ks::sdk::FirstAnalytics& Firebase_AnalyticsStarter::service() {
  return ks::sdk::FirstAnalytics::of(engine());
}

void Firebase_AnalyticsStarter::on_awake() {
  // Only the instance whose claim succeeds is kept across scene loads.
  if (ks::SingleInstance<Firebase_AnalyticsStarter>::claim(*this, ks::InstancePolicy::KeepFirstDestroyLater))
    object().survive_loads();
}

void Firebase_AnalyticsStarter::on_start() {
  // The answer may arrive after this component is destroyed, so the callback holds a handle and
  // tests it before touching any member.
  const ks::Ref<Firebase_AnalyticsStarter> self(this);
  service().check_and_fix_dependencies([self](ks::sdk::DependencyStatus status) {
    if (!self) return;
    Firebase_AnalyticsStarter& me = *self;
    // Stored before the branch, so a failed check also leaves its reason readable here.
    me.dependencyStatus = status;
    ks::Engine& engine = me.engine();
    if (status == ks::sdk::DependencyStatus::Available) {
      engine.log().info("Enabling data collection.");
      ks::sdk::FirstAnalytics& s = me.service();
      s.set_analytics_collection_enabled(true);
      s.set_user_id(ks::App::device_unique_identifier());
      s.set_session_timeout(std::chrono::minutes(30));
      // Set last, so initialized() turns true only after collection, user id and timeout have been
      // set; after a failed check it stays false.
      me.firebaseInitialized = true;
    } else {
      engine.log().error("Could not resolve all Firebase dependencies: " +
                         std::string(ks::sdk::to_string(status)));
    }
  });
}

void Firebase_AnalyticsStarter::AnalyticsLogin() {
  engine().log().info("Logging a login event.");
  service().log_event(names::kEventLogin);
}

void Firebase_AnalyticsStarter::AnalyticsProgress() {
  engine().log().info("Logging a progress event.");
  // The single-precision 0.4, widened.
  service().log_event("progress", {{"percent", static_cast<double>(0.4f)}});
}

void Firebase_AnalyticsStarter::AnalyticsScore() {
  engine().log().info("Logging a post-score event.");
  // The score sent is the constant 42, whatever the player's result.
  service().log_event(names::kEventPostScore, {{names::kParameterScore, std::int64_t{42}}});
}

void Firebase_AnalyticsStarter::AnalyticsGroupJoin() {
  engine().log().info("Logging a group join event.");
  // The group id is likewise a constant and does not come from the game's state.
  service().log_event(names::kEventJoinGroup, {{names::kParameterGroupId, std::string("spoon_welders")}});
}

void Firebase_AnalyticsStarter::Analytics_Level_Event(ks::sdk::ProgressionStatus levelState, int level,
                                                      const std::string& mode) {
  engine().log().info("Logging a level up event.");
  // Only Start and Fail are singled out, so Undefined also goes out as level-up.
  const char* event = levelState == ks::sdk::ProgressionStatus::Start  ? names::kEventLevelStart
                      : levelState == ks::sdk::ProgressionStatus::Fail ? names::kEventLevelEnd
                                                                       : names::kEventLevelUp;
  // The mode travels as the level name: Fail with level 7 and mode "Career" sends the level-end
  // event with level 7 and name "Career".
  service().log_event(event, {{names::kParameterLevel, static_cast<std::int64_t>(level)},
                              {names::kParameterLevelName, mode}});
}

void Firebase_AnalyticsStarter::ResetAnalyticsData() {
  engine().log().info("Reset analytics data.");
  service().reset_analytics_data();
}

std::shared_ptr<ks::sdk::Pending<std::string>> Firebase_AnalyticsStarter::DisplayAnalyticsInstanceId() {
  auto request = service().get_analytics_instance_id();
  // The callback needs only the engine, so it captures that pointer and does not depend on this
  // component still existing when the answer comes.
  ks::Engine* engine = &this->engine();
  request->then([engine](const ks::sdk::Pending<std::string>& r) {
    // Cancellation is tested first, so a cancelled request is logged as such even if it also
    // carries an error text.
    if (r.cancelled)
      engine->log().info("App instance ID fetch was canceled.");
    else if (!r.error.empty())
      engine->log().info("Encounted an error fetching app instance ID " + r.error);
    else
      engine->log().info("App instance ID: " + r.value);
  });
  return request;
}
