/*
 * Every handler passes its panel and its own name to one shared path, which checks the panel, ends
 * the move running under that name and starts a timed routine on this component. Because the name
 * is the key, moves of different panels run side by side while two moves of the same panel never
 * overlap. The routine functions are free functions, so another component can host them with its
 * own waits.
 */
#include "src/ui/ui_animator.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/single_instance.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/panel_tween.h"

namespace panel_routine {
// The panel must exist on entry, since both branches use it before any wait. The handle and the
// direction are taken by value because the routine outlives the call that started it, and
// references could dangle across a wait.
ks::Routine run(ks::Ref<ks::SceneObject> panel, std::string direction, float in_wait, float out_wait) {
  if (direction == "in") {
    panel->set_active(true);
    co_await ks::wait_seconds(in_wait);
    // The panel may have been destroyed during the wait, so the handle is tested again before use.
    if (!panel) co_return;
    if (auto* tween = panel->get_component<ks::PanelTween>()) tween->play_in(true);
  } else if (direction == "out") {
    if (auto* tween = panel->get_component<ks::PanelTween>()) tween->play_out(true);
    // The panel stays active through this wait so that its out-tweens can be seen; a wait shorter
    // than the tweens would cut them off.
    co_await ks::wait_seconds(out_wait);
    if (panel) panel->set_active(false);
  }
}

void start(ks::Component& host, const char* handler, ks::Ref<ks::SceneObject> panel,
           const std::string& direction, float in_wait, float out_wait) {
  // Only "in" and "out" start anything; any other word leaves a running move alone.
  if (direction != "in" && direction != "out") return;
  // The latest move of a panel wins: an "out" still waiting must not switch off a panel brought back in.
  host.stop_routine(handler);
  // With waits of 1 s and 2 s, an "out" at 0 s would switch the panel off at 2 s. An "in" at 1.5 s
  // cancels that, and the in-tweens play at 2.5 s.
  host.start_routine(handler, run(std::move(panel), direction, in_wait, out_wait));
}
}  // namespace panel_routine

UIAnimator* UIAnimator::Instance() { return ks::SingleInstance<UIAnimator>::get(); }

void UIAnimator::on_awake() {
  ks::SingleInstance<UIAnimator>::claim(*this, ks::InstancePolicy::ReplaceWithNew);
}

void UIAnimator::animate(const ks::Ref<ks::SceneObject>& panel, const char* handler,
                         const std::string& direction) {
  // Checked here because the routine uses the panel at once. The handler name in the log tells
  // which reference is unset.
  if (!panel) {
    engine().log().error(std::string(handler) + ": the panel is missing from the scene");
    return;
  }
  panel_routine::start(*this, handler, panel, direction, kInWait, kOutWait);
}

void UIAnimator::MainAnimator(const std::string& d) { animate(mainPanel, "MainAnimator", d); }
void UIAnimator::ModeAnimator(const std::string& d) { animate(modePanel, "ModeAnimator", d); }
void UIAnimator::GarageAnimator(const std::string& d) { animate(garagePanel, "GarageAnimator", d); }
void UIAnimator::PrivacyAnimator(const std::string& d) { animate(privacyPanel, "PrivacyAnimator", d); }
void UIAnimator::SpeedLevelAnimator(const std::string& d) {
  animate(speedLevelPanel, "SpeedLevelAnimator", d);
}
void UIAnimator::StuntLevelAnimator(const std::string& d) {
  animate(stuntLevelPanel, "StuntLevelAnimator", d);
}
void UIAnimator::ScificLevelAnimator(const std::string& d) {
  animate(scificLevelPanel, "ScificLevelAnimator", d);
}
void UIAnimator::LavaLevelAnimator(const std::string& d) { animate(LavaLevelPanel, "LavaLevelAnimator", d); }
void UIAnimator::LoadingAnimator(const std::string& d) { animate(loadingPanel, "LoadingAnimator", d); }
void UIAnimator::ConsentAnimator(const std::string& d) {
  animate(withdrawConsentPanel, "ConsentAnimator", d);
}
void UIAnimator::CurrencyAnimator(const std::string& d) {
  animate(currencyPurchasePanel, "CurrencyAnimator", d);
}
void UIAnimator::OutOfCashAnimator(const std::string& d) { animate(outOfCashPanel, "OutOfCashAnimator", d); }
void UIAnimator::SettingsAnimator(const std::string& d) { animate(setingsPanel, "SettingsAnimator", d); }
void UIAnimator::InfoAnimator(const std::string& d) { animate(creditsPanel, "InfoAnimator", d); }
void UIAnimator::BonusAnimator(const std::string& d) { animate(BonusLevelPanel, "BonusAnimator", d); }
void UIAnimator::LevelAnimator(const std::string& d) { animate(levelPanel, "LevelAnimator", d); }
void UIAnimator::GiftAnimator(const std::string& d) { animate(giftsPanel, "GiftAnimator", d); }
