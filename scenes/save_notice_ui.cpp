/*
 * Creates two panels on one canvas, a dialog with an OK button and a dark red bar, and hands them
 * with their text lines to the SaveNotice component. Both message texts start empty, so the
 * component holds references to fill them. The OK button is the one control wired here, and it
 * calls back into that component.
 */
#include "scenes/save_notice_ui.h"

#include "engine/runtime/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "scenes/ui_kit.h"
#include "src/ui/save_notice.h"

void build_save_notice(ks::Engine& engine) {
  using kit::centered;
  ks::SceneObject& canvas = kit::canvas(engine.scenes().survivors(), "SaveNotice");
  canvas.get_component<ks::Canvas>()->sort_order = 50;  // over the menus and the level's panels
  auto& notice = canvas.add_component<SaveNotice>();

  ks::SceneObject& kept = kit::panel(canvas, "KeptAside", kit::kDialog);
  ks::SceneObject& card = *kept.find_child("Card");
  // Opaque: it may open over another dialog (the first-time reward) whose words must not show through.
  card.get_component<ks::Image>()->color.a = 1.0f;
  kit::title(card, "Title", "Your old save was kept", centered({0, -250}, {1200, 110}), 72);
  ks::Text& where = kit::text(card, "Message", "", centered({0, -20}, {1220, 300}), 40);
  ks::Button& ok = kit::button(card, "OkButton", "OK", centered({0, 250}, {360, 110}));
  // The click holds a Ref and tests it, so a press after the notice is gone does nothing.
  kit::on_click(ok, "SaveNotice.Dismiss", [n = ks::Ref<SaveNotice>(&notice)] {
    if (n) n->Dismiss();
  });

  ks::SceneObject& bar =
      kit::panel(canvas, "Unsaved", kit::kBadge, centered({0, 475}, {1760, 96}), {0.5f, 0.1f, 0.07f, 0.92f});
  ks::Text& reason = kit::text(bar, "Message", "", kit::stretch(16), 34);

  notice.keptAsidePanel = ks::Ref<ks::SceneObject>(&kept);
  notice.keptAsideText = ks::Ref<ks::Text>(&where);
  notice.unsavedBar = ks::Ref<ks::SceneObject>(&bar);
  notice.unsavedText = ks::Ref<ks::Text>(&reason);
}
