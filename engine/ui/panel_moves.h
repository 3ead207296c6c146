#pragma once
// Shows and hides panels around their tween animators on real-time waits, for a component that owns
// them (the menu's board, the run manager): a show switches the panel on at once and plays its in-tweens
// after a wait, a hide plays the out-tweens and switches the panel off after a wait. The latest show or
// hide of a panel wins: one still waiting on it does nothing when its wait ends, so a hide's late
// switch-off never lands on a panel shown again since. Depends on engine/core.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace ks {

class Component;
class SceneObject;

class PanelMoves {
 public:
  /// Starts a show of `panel` as a routine of `host`, which owns this record and outlives its routines (a
  /// routine stops with its host). A missing panel is logged under `who` and does nothing.
  void show(Component& host, const Ref<SceneObject>& panel, float in_wait, std::string_view who);
  /// Starts a hide of `panel` the same way.
  void hide(Component& host, const Ref<SceneObject>& panel, float out_wait, std::string_view who);

 private:
  Routine show_routine(Ref<SceneObject> panel, std::uint64_t move, float wait);
  Routine hide_routine(Ref<SceneObject> panel, std::uint64_t move, float wait);
  /// A new show or hide of `panel`: its number, which makes every earlier one stale.
  std::uint64_t next_move(const SceneObject& panel);
  [[nodiscard]] bool is_latest(const Ref<SceneObject>& panel, std::uint64_t move) const;

  struct Move {
    ObjectId panel;
    std::uint64_t latest = 0;
  };
  std::vector<Move> moves_;
  std::uint64_t count_ = 0;
};

}  // namespace ks
