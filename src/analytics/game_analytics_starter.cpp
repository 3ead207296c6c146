/*
 * Starts the progression service and passes level results on to it unchanged. The instance is
 * claimed in on_awake, and the service is initialized later, in on_start.
 */
#include "src/analytics/game_analytics_starter.h"

#include "engine/core/scene_object.h"
#include "engine/core/single_instance.h"
#include "engine/runtime/runtime.h"

Game_AnalyticsStarter* Game_AnalyticsStarter::Instance() {
  return ks::SingleInstance<Game_AnalyticsStarter>::get();
}

void Game_AnalyticsStarter::on_awake() {
  if (ks::SingleInstance<Game_AnalyticsStarter>::claim(*this, ks::InstancePolicy::KeepFirstDestroyLater))
    object().survive_loads();
}

void Game_AnalyticsStarter::on_start() { ks::sdk::ProgressionAnalytics::of(engine()).initialize(); }

void Game_AnalyticsStarter::Send_Level_Progression_Event(ks::sdk::ProgressionStatus status,
                                                         const std::string& modeName,
                                                         const std::string& levelName) {
  // Both names are strings, so swapping them would still compile; the mode must come before the
  // level.
  ks::sdk::ProgressionAnalytics::of(engine()).add_progression_event(status, modeName, levelName);
}
