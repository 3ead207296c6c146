/*
 * Records the current menu's board and sends its panel shows and hides through one PanelMoves, so
 * both kinds of move share the same record.
 */
#include "src/shared/menu_board.h"

#include "engine/core/scene_object.h"
#include "engine/core/single_instance.h"
#include "engine/core/statics.h"
#include "engine/runtime/runtime.h"
#include "src/gameplay/save_keys.h"

KS_STATIC_RESET({
  MenuBoard::isNext = false;
  MenuBoard::isBikeChanger = false;
});

MenuBoard* MenuBoard::Instance() { return ks::SingleInstance<MenuBoard>::get(); }

void MenuBoard::on_awake() {
  ks::SingleInstance<MenuBoard>::claim(*this, ks::InstancePolicy::ReplaceWithNew);
}

void MenuBoard::PanelAnimIn(ks::Ref<ks::SceneObject> panel) {
  panels_.show(*this, panel, 0.5f, "PanelAnimIn");
}

void MenuBoard::PanelAnimOut(ks::Ref<ks::SceneObject> panel) {
  panels_.hide(*this, panel, 1.0f, "PanelAnimOut");
}

void MenuBoard::SelectLevel(int level) {
  // Stored before the loading panel is brought in, so the choice is already set when it shows.
  ks::set(engine().store(), keys::Level, level);
  PanelAnimIn(loadingPanel2);
}
