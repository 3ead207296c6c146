#pragma once
// An ordered list of no-argument actions set up by a scene, e.g. a button's click handlers or a reward
// callback. Each action carries a label so dumps and traces can say what a control does.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ks {

class ActionList {
 public:
  struct Action {
    std::string label;
    std::function<void()> fn;
  };

  void add(std::string label, std::function<void()> fn) {
    own().push_back({std::move(label), std::move(fn)});
  }
  void clear() { actions_.reset(); }
  [[nodiscard]] bool empty() const { return !actions_ || actions_->empty(); }
  [[nodiscard]] const std::vector<Action>& actions() const {
    static const std::vector<Action> none;
    return actions_ ? *actions_ : none;
  }

  /// Runs every action in order. An action may change the list; the run uses the list as it was.
  void invoke() const {
    // Shared, not copied (actions may run every frame): a change made meanwhile copies the list first.
    const std::shared_ptr<const std::vector<Action>> running = actions_;
    if (!running) return;
    for (const auto& a : *running)
      if (a.fn) a.fn();
  }

 private:
  // The list to change, copied first when a run (or a copy of this list) shares it.
  std::vector<Action>& own() {
    if (!actions_)
      actions_ = std::make_shared<std::vector<Action>>();
    else if (actions_.use_count() > 1)
      actions_ = std::make_shared<std::vector<Action>>(*actions_);
    return *actions_;
  }

  std::shared_ptr<std::vector<Action>> actions_;
};

}  // namespace ks
