#pragma once
// Opens the level grid on the page that holds the player's next level ("LevelPassed" 0 to 10: page 1,
// 11 to 20: page 2, 21 to 30: page 3, 31 and above: page 4) each time the grid is shown, and turns the
// pages with the grid's page buttons.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class Button;
class PanelTween;
}  // namespace ks

class LevelPanelStatus : public ks::Component {
 public:
  KS_COMPONENT(LevelPanelStatus)

  // --- set in the scene ---
  ks::Ref<ks::PanelTween> panel1, panel2, panel3, panel4;
  /// The page buttons; each is interactable only while there is a page that way.
  ks::Ref<ks::Button> nextPageButton, previousPageButton;

  /// The page (1 to 4) that holds the next level for a "LevelPassed" value.
  [[nodiscard]] static int PageFor(int levelPassed);
  /// The page on show, 1 to 4.
  [[nodiscard]] int currentPage() const { return page_; }

  void NextPage();
  void PreviousPage();

 protected:
  void on_enable() override;

 private:
  void show(int page);
  [[nodiscard]] ks::Ref<ks::PanelTween> page_panel(int page) const;

  int page_ = 1;
};
