#pragma once
// The networks a placement's priority list names, tried in order.
#include "engine/net/json_record.h"

enum class AdsPriority : int { Admob = 0, ApplovinMax = 1, CrossPromo = 2 };

template <>
struct ks::json::EnumRange<AdsPriority> {
  static constexpr int min = 0, max = 2;
};
