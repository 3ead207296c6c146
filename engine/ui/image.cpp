/*
 * Keeps the fill fraction within 0..1 and reports it.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace ks {

void Image::set_fill_amount(float amount) {
  // NaN would pass through the clamp unchanged.
  fill_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

void Image::describe(nlohmann::json& out) const { out["fill"] = fill_; }

}  // namespace ks
