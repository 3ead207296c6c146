// The on-screen pads feed the axes while a finger is on them, and let go when the controls go.
#include "engine/input/touch_controls.h"

#include <gtest/gtest.h>

#include "engine/ui/canvas.h"
#include "engine/ui/ui_rect.h"
#include "tests/support/engine_fixture.h"

namespace ks {
namespace {

class TouchControlsTest : public test::EngineTest {
 protected:
  TouchControlsTest() {
    TouchControls::wanted = true;
    engine().app().set_screen_size(1000, 500);
    SceneObject& canvas = engine().create_object("Canvas");
    canvas.add_component<Canvas>().set_scale_factor(1.0f);
    controls = &canvas.add_component<TouchControls>();
    auto pad = [&](const char* name, glm::vec2 at) {
      SceneObject& o = engine().create_object(name, &canvas);
      o.add_component<UiRect>().set({0, 0}, {0, 0}, {0, 0}, at, {100, 100});
      return Ref<SceneObject>(&o);
    };
    controls->brake_pad = pad("Brake", {0, 400});
    controls->lean_back_pad = pad("Back", {100, 400});
    controls->lean_forward_pad = pad("Forward", {800, 400});
    controls->throttle_pad = pad("Throttle", {900, 400});
  }
  TouchControls* controls = nullptr;
};

TEST_F(TouchControlsTest, FingersOnPadsDriveTheAxes) {
  Input& in = engine().input();
  in.feed_touch(1, {950, 450}, TouchPhase::Began);  // throttle
  in.feed_touch(2, {150, 450}, TouchPhase::Began);  // lean back
  engine().frame();
  engine().frame();  // the axes are read at the start of a frame: the pads fed them during the last
  EXPECT_FLOAT_EQ(in.axis_raw("Vertical"), 1.0f);
  EXPECT_FLOAT_EQ(in.axis_raw("Horizontal"), -1.0f);

  in.feed_touch(1, {950, 450}, TouchPhase::Ended);
  in.feed_touch(2, {500, 200}, TouchPhase::Moved);  // slid off its pad
  engine().frame();
  engine().frame();
  EXPECT_FLOAT_EQ(in.axis_raw("Vertical"), 0.0f);
  EXPECT_FLOAT_EQ(in.axis_raw("Horizontal"), 0.0f);

  in.feed_mouse_position({50, 450});
  in.feed_mouse_button(0, true);
  engine().frame();
  engine().frame();
  EXPECT_FLOAT_EQ(in.axis_raw("Vertical"), -1.0f) << "a mouse held on the brake pad brakes";
  controls->object().set_active(false);
  engine().frame();
  EXPECT_FLOAT_EQ(in.axis_raw("Vertical"), 0.0f) << "nothing stays held once the controls go";
}

TEST_F(TouchControlsTest, PadsShowOnlyWhileWantedAndAppearMidRun) {
  TouchControls::wanted = false;
  Input& in = engine().input();
  in.feed_touch(1, {950, 450}, TouchPhase::Began);  // a thumb where the throttle pad would be
  engine().frame();
  engine().frame();
  EXPECT_FALSE(controls->throttle_pad->active_self());
  EXPECT_FLOAT_EQ(in.axis_raw("Vertical"), 0.0f) << "a hidden pad drives nothing";

  TouchControls::wanted = true;  // a touch screen turned up
  engine().frame();
  engine().frame();
  for (const Ref<SceneObject>& pad :
       {controls->throttle_pad, controls->brake_pad, controls->lean_back_pad, controls->lean_forward_pad})
    EXPECT_TRUE(pad->active_self()) << pad->name();
  EXPECT_FLOAT_EQ(in.axis_raw("Vertical"), 1.0f);
}

}  // namespace
}  // namespace ks
