#pragma once
// An ordered list of no-argument actions set up by a scene, e.g. a button's click handlers or a reward
// callback. Each action carries a label so dumps and traces can say what a control does.
#include <functional>
#include <string>
#include <vector>

namespace ks {

class ActionList {
 public:
  struct Action {
    std::string label;
    std::function<void()> fn;
  };

  void add(std::string label, std::function<void()> fn) { actions_.push_back({std::move(label), std::move(fn)}); }
  void clear() { actions_.clear(); }
  [[nodiscard]] bool empty() const { return actions_.empty(); }
  [[nodiscard]] const std::vector<Action>& actions() const { return actions_; }

  /// Runs every action in order. An action may change the list; the run uses the list as it was.
  void invoke() const {
    const auto snapshot = actions_;
    for (const auto& a : snapshot)
      if (a.fn) a.fn();
  }

 private:
  std::vector<Action> actions_;
};

}  // namespace ks
