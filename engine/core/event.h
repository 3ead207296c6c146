#pragma once
// A multicast event whose subscribers are tied to an owner object: when the owner is gone the
// subscription is skipped and dropped, so nothing calls into a destroyed component.
#include <functional>
#include <vector>

#include "engine/core/handle.h"

namespace ks {

template <class... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;

  /// Subscribes `fn` for as long as `owner` lives (or until unsubscribe(owner)).
  void subscribe(const Object* owner, Fn fn) { subs_.push_back({owner ? owner->id() : ObjectId{}, owner != nullptr, std::move(fn)}); }
  void unsubscribe(const Object* owner) {
    if (!owner) return;
    std::erase_if(subs_, [&](const Sub& s) { return s.owned && s.owner == owner->id(); });
  }

  /// Calls every live subscriber in subscription order. Subscribers added during the call are not called.
  void operator()(Args... args) {
    std::erase_if(subs_, [](const Sub& s) { return s.owned && !detail::registry().get(s.owner); });
    const auto snapshot = subs_;
    for (const auto& s : snapshot) {
      if (s.owned && !detail::registry().get(s.owner)) continue;  // destroyed by an earlier subscriber
      s.fn(args...);
    }
  }
  [[nodiscard]] std::size_t size() const { return subs_.size(); }
  void clear() { subs_.clear(); }

 private:
  struct Sub {
    ObjectId owner;
    bool owned;
    Fn fn;
  };
  std::vector<Sub> subs_;
};

}  // namespace ks
