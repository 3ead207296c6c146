// The panel animators (handlers by panel, waits in game time) and the fader (a widget group's opacity
// over game time, its interaction switched at once).
#include "src/ui/ui_animator.h"

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/ui/panel_tween.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/widget_group.h"
#include "src/gameplay/save_keys.h"
#include "src/ui/ui_animator_game.h"
#include "src/ui/ui_fader.h"
#include "tests/support/engine_fixture.h"

namespace {

class AnimatorTest : public ks::test::EngineTest {
 protected:
  ks::SceneObject& panel(const char* name) {
    ks::SceneObject& o = engine().create_object(name);
    o.add_component<ks::UiRect>();
    o.add_component<ks::PanelTween>();
    o.set_active(false);
    return o;
  }
  static ks::PanelTween& tween(ks::SceneObject& o) { return *o.get_component<ks::PanelTween>(); }
};

TEST_F(AnimatorTest, MenuPanelsComeInAfterOneSecondAndGoOffTwoSecondsAfterTheirOutTween) {
  auto& animator = engine().create_object("UIAnimator").add_component<UIAnimator>();
  ks::SceneObject& settings = panel("Settings");
  animator.setingsPanel = settings;
  EXPECT_EQ(UIAnimator::Instance(), &animator);

  animator.SettingsAnimator("in");
  EXPECT_TRUE(settings.active_self());
  step(0.9);
  EXPECT_FALSE(tween(settings).is_playing());
  step(0.2);
  EXPECT_EQ(tween(settings).direction(), ks::PanelTween::Direction::In);

  step(1.0);
  animator.SettingsAnimator("out");
  EXPECT_EQ(tween(settings).direction(), ks::PanelTween::Direction::Out);
  step(1.9);
  EXPECT_TRUE(settings.active_self());
  step(0.2);
  EXPECT_FALSE(settings.active_self());

  // Case-sensitive, and a panel the scene does not have is only logged.
  for (const char* d : {"In", "OUT", "", "sideways"}) animator.SettingsAnimator(d);
  step(0.1);
  EXPECT_FALSE(settings.active_self());
  animator.GiftAnimator("in");
  EXPECT_TRUE(engine().log().has_line("GiftAnimator: the panel is missing from the scene"));

  // Brought back in while its "out" still waits: the stale switch-off does not take the panel away.
  animator.SettingsAnimator("in");
  step(1.5);
  animator.SettingsAnimator("out");
  step(1.0);
  animator.SettingsAnimator("in");
  step(3.0);
  EXPECT_TRUE(settings.active_self());
  EXPECT_EQ(tween(settings).direction(), ks::PanelTween::Direction::Idle);
  EXPECT_FLOAT_EQ(tween(settings).progress(), 1.0f);
}

TEST_F(AnimatorTest, GameTimeWaitsStretchWhileTheGameIsNearlyFrozen) {
  auto& animator = engine().create_object("UIAnimatorGame").add_component<UIAnimatorGame>();
  ks::SceneObject& pause = panel("Pause");
  ks::SceneObject& complete = panel("Complete");
  animator.pausePanel = pause;
  animator.completePanel = complete;
  engine().time().set_time_scale(1e-5f);
  animator.PausePanelAnimator("in");  // 0.0001 game seconds: 10 real seconds at this scale
  step(9.0);
  EXPECT_FALSE(tween(pause).is_playing());
  step(1.1);
  EXPECT_TRUE(tween(pause).is_playing());

  engine().time().set_time_scale(1.0f);
  animator.CompletePanelAnimator("in");
  step(0.95);
  EXPECT_FALSE(tween(complete).is_playing());
  step(0.1);
  EXPECT_TRUE(tween(complete).is_playing());
}

TEST_F(AnimatorTest, ThePlayPanelGoesQuicklyWhenThePauseCounterIsSet) {
  auto& animator = engine().create_object("UIAnimatorGame").add_component<UIAnimatorGame>();
  ks::SceneObject& play = panel("Play");
  animator.playPanel = play;
  play.set_active(true);
  animator.start_routine(animator.PlayPanelRoutine("out"));
  step(1.5);
  EXPECT_TRUE(play.active_self());  // "Pause" absent reads as 0 here: the full two seconds
  step(0.6);
  EXPECT_FALSE(play.active_self());

  ks::set(engine().store(), keys::PlacementCounter("Pause"), 2);
  play.set_active(true);
  animator.start_routine(animator.PlayPanelRoutine("out"));
  engine().frame(1.0 / 60.0);
  EXPECT_FALSE(play.active_self());
}

TEST_F(AnimatorTest, FaderMovesOpacityOverGameTimeAndSwitchesInteractionAtOnce) {
  auto& fader = engine().create_object("Fader").add_component<UIFader>();
  auto& group = engine().create_object("Group").add_component<ks::WidgetGroup>();
  group.alpha = 0.5f;
  fader.Fade_Out_UI(group);
  EXPECT_FALSE(group.interactable);
  EXPECT_FALSE(group.blocks_raycasts);
  EXPECT_EQ(group.alpha, 0.5f);  // the first step runs at once with t = 0
  step(0.525, 0.0075);
  EXPECT_NEAR(group.alpha, 0.25f, 0.01f);

  // A fade-in over it: both write each frame, and once the fade-out is done the fade-in goes on to 1.
  fader.Fade_In_UI(group);
  EXPECT_TRUE(group.interactable);
  EXPECT_TRUE(group.blocks_raycasts);
  step(1.2);
  EXPECT_FLOAT_EQ(group.alpha, 1.0f);

  // Already opaque: it stays at 1; frozen game time holds a fade still.
  fader.Fade_In_UI(group);
  step(0.5);
  EXPECT_FLOAT_EQ(group.alpha, 1.0f);
  engine().time().set_time_scale(0.0f);
  fader.Fade_Out_UI(group);
  step(2.0);
  EXPECT_FLOAT_EQ(group.alpha, 1.0f);
}

}  // namespace
