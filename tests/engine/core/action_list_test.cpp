// Action lists whose actions change the list while it runs.
#include "engine/core/action_list.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace ks {
namespace {

// Invokes a three-action list twice, where the first action changes the list during the first run.
// That run must still log abc, whatever the change was, and the second run shows the list as the
// change left it.
TEST(ActionListTest, ARunUsesTheListAsItWas) {
  struct Case {
    const char* name;
    std::function<void(ActionList&, std::string&)> first_action_does;
    const char* first_run;
    const char* second_run;
  };
  const Case cases[] = {
      {"clears", [](ActionList& l, std::string&) { l.clear(); }, "abc", ""},
      {"adds (enough to move the list)",
       [](ActionList& l, std::string& log) {
         // Only the first of the 64 added actions logs anything, so the second run reads abcd.
         for (int i = 0; i < 64; ++i) l.add("more", [&log, i] { log += i == 0 ? "d" : ""; });
       },
       "abc", "abcd"},
      {"clears and adds",
       [](ActionList& l, std::string& log) {
         l.clear();
         l.add("d", [&log] { log += 'd'; });
       },
       "abc", "d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActionList list;
    std::string log;
    // Limits the change to the first run, so the second only shows its result.
    bool acted = false;
    list.add("a", [&] {
      log += 'a';
      if (!acted) {
        acted = true;
        c.first_action_does(list, log);
      }
    });
    list.add("b", [&] { log += 'b'; });
    list.add("c", [&] { log += 'c'; });
    // Taken before the first run, so it must keep three actions even when the original is cleared.
    const ActionList copy = list;
    list.invoke();
    EXPECT_EQ(log, c.first_run);
    log.clear();
    list.invoke();
    EXPECT_EQ(log, c.second_run);
    EXPECT_EQ(copy.actions().size(), 3u) << "a copy keeps its own list";
  }
}

}  // namespace
}  // namespace ks
