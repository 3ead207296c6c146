// Events whose handlers change the subscriber list, destroy owners or emit again from inside a call.
#include "engine/core/event.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace ks {
namespace {

struct Subscribers {
  Event<> event;
  std::array<std::unique_ptr<Object>, 3> owners{std::make_unique<Object>(), std::make_unique<Object>(),
                                                std::make_unique<Object>()};
  std::string log;
};

struct Case {
  const char* name;
  // What the first subscriber ("a") does on its first call; "b" and "c" only log.
  std::function<void(Subscribers&)> first_call_of_a;
  const char* first_emit;
  const char* second_emit;
};

TEST(EventTest, HandlersMayChangeTheListDuringACall) {
  // A call goes over the list as it was when it began; a nested call sees the changes made before it.
  const Case cases[] = {
      {"unsubscribes itself", [](Subscribers& s) { s.event.unsubscribe(s.owners[0].get()); }, "abc", "bc"},
      {"unsubscribes a later one", [](Subscribers& s) { s.event.unsubscribe(s.owners[2].get()); }, "abc",
       "ab"},
      {"destroys a later owner", [](Subscribers& s) { s.owners[1].reset(); }, "ac", "ac"},
      {"clears", [](Subscribers& s) { s.event.clear(); }, "abc", ""},
      {"subscribes new ones (enough to move the list)",
       [](Subscribers& s) {
         for (int i = 0; i < 64; ++i) s.event.subscribe(nullptr, [&s, i] { s.log += i == 0 ? "d" : ""; });
       },
       "abc", "abcd"},
      {"emits again", [](Subscribers& s) { s.event(); }, "aabcbc", "abc"},
      {"unsubscribes itself and emits again",
       [](Subscribers& s) {
         s.event.unsubscribe(s.owners[0].get());
         s.event();
       },
       "abcbc", "bc"},
      {"subscribes one and emits again",
       [](Subscribers& s) {
         s.event.subscribe(s.owners[2].get(), [&s] { s.log += 'd'; });
         s.event();
       },
       "aabcdbc", "abcd"},
      {"unsubscribes a later one, then its owner goes",
       [](Subscribers& s) {
         s.event.unsubscribe(s.owners[1].get());
         s.owners[1].reset();
       },
       "ac", "ac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Subscribers s;
    bool acted = false;
    s.event.subscribe(s.owners[0].get(), [&] {
      s.log += 'a';
      if (!acted) {
        acted = true;
        c.first_call_of_a(s);
      }
    });
    s.event.subscribe(s.owners[1].get(), [&] { s.log += 'b'; });
    s.event.subscribe(s.owners[2].get(), [&] { s.log += 'c'; });
    s.event();
    EXPECT_EQ(s.log, c.first_emit);
    s.log.clear();
    s.event();
    EXPECT_EQ(s.log, c.second_emit);
  }
}

}  // namespace
}  // namespace ks
