/*
 * A button press starts the LoadScene routine, which shares two flags with on_update: waiting_
 * says the load is held, sceneloaded that the player has confirmed. The space bar counts only
 * while waiting_ is set, but a direct call to ActuallyLoadScene counts at once, so one made early
 * skips the hold.
 */
#include "src/menus/scene_dealer.h"

#include <fmt/format.h>

#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

void SceneDealer::on_start() {
  if (!m_Button) return;
  // The handler holds a Ref and tests it, so a press after the dealer has gone does nothing.
  m_Button->on_click.add("SceneDealer.LoadButton", [self = ks::Ref<SceneDealer>(this)] {
    if (self) self->LoadButton();
  });
}

void SceneDealer::LoadButton() {
  if (load_) return;  // one load per dealer: a second press would queue the scene again
  start_routine("LoadScene", LoadScene());
}

void SceneDealer::on_update() {
  if (waiting_ && engine().input().key_down(ks::Key::Space)) ActuallyLoadScene();
}

ks::Routine SceneDealer::LoadScene() {
  co_await ks::next_frame();
  load_ = engine().scenes().load_async("Game");
  if (!load_) co_return;  // not in the build; the scene manager has logged it
  load_->allow_activation = false;
  const std::shared_ptr<ks::AsyncLoad> load = load_;
  engine().log().info(fmt::format("Pro :{}", load->progress()));
  while (!load->is_done()) {
    if (m_Text) m_Text->set_text(fmt::format("Loading progress: {}%", load->progress() * 100.0f));
    if (load->progress() >= 0.9f) {
      if (m_Text) m_Text->set_text("Press the space bar to continue");
      waiting_ = true;
      // sceneloaded is not cleared, so later passes of the loop do not stop here again.
      co_await ks::wait_until([this] { return sceneloaded; });
      waiting_ = false;
      load->allow_activation = true;
    }
    co_await ks::next_frame();
  }
}
