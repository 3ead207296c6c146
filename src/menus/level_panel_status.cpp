#include "src/menus/level_panel_status.h"

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/panel_tween.h"
#include "engine/ui/text.h"
#include "src/gameplay/save_keys.h"
#include "src/ui/ui_manager.h"

namespace {
constexpr int kPages = 4;

// A page button with no page its way is not interactable, and its caption fades with it.
void set_arrow(const ks::Ref<ks::Button>& arrow, bool on) {
  if (!arrow) return;
  arrow->interactable = on;
  if (ks::SceneObject* label = arrow->object().find_child("Label"))
    if (auto* text = label->get_component<ks::Text>()) text->color.a = on ? 1.0f : 0.3f;
}
}  // namespace

int LevelPanelStatus::PageFor(int levelPassed) {
  if (levelPassed <= 10) return 1;
  if (levelPassed <= 20) return 2;
  if (levelPassed <= 30) return 3;
  return 4;
}

ks::Ref<ks::PanelTween> LevelPanelStatus::page_panel(int page) const {
  switch (page) {
    case 1:
      return panel1;
    case 2:
      return panel2;
    case 3:
      return panel3;
    case 4:
      return panel4;
    default:
      return {};
  }
}

void LevelPanelStatus::on_enable() {
  // The page left open at the last visit is still switched on under the grid; only one page may show.
  for (int p = 1; p <= kPages; ++p)
    if (auto panel = page_panel(p)) panel->object().set_active(false);
  show(PageFor(ks::get(engine().store(), keys::LevelPassed)));
}

void LevelPanelStatus::show(int page) {
  page_ = page;
  if (UIManager* ui = UIManager::Instance())
    if (auto panel = page_panel(page)) ui->PanelAnimIn(ks::Ref<ks::SceneObject>(panel->object()));
  set_arrow(nextPageButton, page < kPages);
  set_arrow(previousPageButton, page > 1);
}

void LevelPanelStatus::NextPage() {
  if (page_ >= kPages) return;
  if (auto panel = page_panel(page_)) panel->object().set_active(false);
  show(page_ + 1);
}

void LevelPanelStatus::PreviousPage() {
  if (page_ <= 1) return;
  if (auto panel = page_panel(page_)) panel->object().set_active(false);
  show(page_ - 1);
}
