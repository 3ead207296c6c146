#pragma once
// The game keeps a few values in statics on purpose (single instances, hand-over flags between scenes).
// Each registers a reset here, so a new game process, or a test, starts from a clean process state.
#include <functional>

namespace ks {

/// Registers a reset that puts a static back to its process-start value. Use through KS_STATIC_RESET.
void register_static_reset(std::function<void()> reset);

/// Resets every registered static. Called when an engine starts.
void reset_statics();

namespace detail {
struct StaticReset {
  explicit StaticReset(std::function<void()> fn) { register_static_reset(std::move(fn)); }
};
}  // namespace detail

}  // namespace ks

#define KS_CONCAT_INNER(a, b) a##b
#define KS_CONCAT(a, b) KS_CONCAT_INNER(a, b)
/// KS_STATIC_RESET({ Foo::Instance = nullptr; Foo::flag = false; });
#define KS_STATIC_RESET(body) \
  static const ::ks::detail::StaticReset KS_CONCAT(ks_static_reset_, __LINE__)([] body)
