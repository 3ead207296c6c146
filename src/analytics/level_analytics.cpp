/*
 * Exposes the stored progression state for inspection without sending any event.
 */
#include "src/analytics/level_analytics.h"

#include <nlohmann/json.hpp>

void Level_Analytics::describe(nlohmann::json& out) const {
  out["levelState"] = static_cast<int>(levelState);
}
