#pragma once
// A multicast event whose subscribers are tied to an owner object: when the owner is gone the
// subscription is skipped and dropped, so nothing calls into a destroyed component.
//
// A call sees the subscribers as they were when it began, without copying them (events may fire every
// frame): during a call, removals only mark their entries with the call count, and are carried out when
// the outermost call ends; subscriptions live in nodes of their own, so one added from a handler moves
// nothing that is running.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/handle.h"

namespace ks {

template <class... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;

  /// Subscribes `fn` for as long as `owner` lives (or until unsubscribe(owner)); a null owner subscribes
  /// for good.
  void subscribe(const Object* owner, Fn fn) {
    subs_.push_back(
        std::make_unique<Sub>(Sub{owner ? owner->id() : ObjectId{}, owner != nullptr, std::move(fn)}));
  }
  void unsubscribe(const Object* owner) {
    if (!owner) return;
    drop_if([id = owner->id()](const Sub& s) { return s.owned && s.owner == id; });
  }

  /// Calls every live subscriber in subscription order, as the list was when the call began: subscribers
  /// added during the call are not called by it, ones removed during it still are (unless their owner is
  /// gone). A handler may subscribe, unsubscribe, clear or emit again.
  void operator()(Args... args) {
    if (calling_ == 0)
      std::erase_if(subs_, [](const auto& s) { return s->owned && !detail::registry().get(s->owner); });
    const Calling call(*this);
    // By index up to the size at the start: nothing is erased before the outermost call ends.
    for (std::size_t i = 0, n = subs_.size(); i < n; ++i) {
      const Sub& s = *subs_[i];
      if (s.dropped_in < call.number) continue;                   // removed before this call began
      if (s.owned && !detail::registry().get(s.owner)) continue;  // destroyed by an earlier subscriber
      s.fn(args...);
    }
  }
  /// Subscriptions held (including ones whose owner went since the last call).
  [[nodiscard]] std::size_t size() const { return subs_.size() - dropped_; }
  void clear() {
    drop_if([](const Sub&) { return true; });
  }

 private:
  static constexpr std::uint64_t kKept = UINT64_MAX;
  struct Sub {
    ObjectId owner;
    bool owned;
    Fn fn;
    std::uint64_t dropped_in = kKept;  // the number of the last call begun when it was removed
  };
  // Numbers the calls and counts the nested ones; the outermost, on its way out, erases the removed.
  struct Calling {
    explicit Calling(Event& e) : event(e), number(++e.calls_) { ++e.calling_; }
    ~Calling() {
      if (--event.calling_ > 0 || event.dropped_ == 0) return;
      std::erase_if(event.subs_, [](const auto& s) { return s->dropped_in != kKept; });
      event.dropped_ = 0;
    }
    Calling(const Calling&) = delete;
    Calling& operator=(const Calling&) = delete;
    Event& event;
    const std::uint64_t number;
  };
  template <class Pred>
  void drop_if(Pred pred) {
    if (calling_ == 0) {
      std::erase_if(subs_, [&](const auto& s) { return pred(*s); });
      return;
    }
    for (auto& s : subs_) {
      if (s->dropped_in != kKept || !pred(*s)) continue;
      s->dropped_in = calls_;
      ++dropped_;
    }
  }

  std::vector<std::unique_ptr<Sub>> subs_;
  std::size_t dropped_ = 0;  // marked during calls, not yet erased
  std::uint64_t calls_ = 0;
  int calling_ = 0;
};

}  // namespace ks
