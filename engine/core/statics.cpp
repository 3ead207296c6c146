/*
 * Keeps the reset callbacks in a function-local static, which is built on first use, so static
 * initialisers elsewhere can register in any order.
 */
#include "engine/core/statics.h"

#include <vector>

namespace ks {
namespace {
std::vector<std::function<void()>>& resets() {
  static std::vector<std::function<void()>> r;
  return r;
}
}  // namespace

void register_static_reset(std::function<void()> reset) { resets().push_back(std::move(reset)); }

void reset_statics() {
  for (auto& r : resets()) r();
}

}  // namespace ks
