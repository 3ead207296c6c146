// Whether the pads show on their own: a touch screen present at start, or the first finger on one later.
// Touchpads, mouse-made touches and headless runs never show them.
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/sdl_input.h"
#include "engine/input/touch_controls.h"
#include "scenes/gameplay_scene.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/harness.h"

namespace ks::test {
namespace {

using Surface = TouchScreenSense::Surface;

// One step fed to the sense: a device count at start (fingers unset) or a finger landing.
struct Step {
  int screens_at_start = -1;
  Surface finger = Surface::Screen;
};

TEST(TouchScreenSenseTest, FindsAScreenOnceAndKeepsIt) {
  struct Case {
    std::string name;
    std::vector<Step> steps;
    std::vector<bool> finds;  // what each step returns
  };
  const Step none{0}, one{1}, two{2};
  const Step screen{-1, Surface::Screen}, pad{-1, Surface::Touchpad}, mouse{-1, Surface::Mouse};
  const std::vector<Case> cases{
      {"no device, no finger", {none}, {false}},
      {"a screen at start", {one, screen}, {true, false}},
      {"two screens count once", {two}, {true}},
      {"hot-plugged screen, first finger", {none, screen, screen}, {false, true, false}},
      {"touchpad fingers are no screen", {none, pad, pad}, {false, false, false}},
      {"mouse-made touches are no screen", {none, mouse, mouse}, {false, false, false}},
      {"a screen after a touchpad", {none, pad, screen, mouse}, {false, false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TouchScreenSense sense;
    ASSERT_EQ(c.steps.size(), c.finds.size());
    bool any = false;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      const bool found =
          s.screens_at_start >= 0 ? sense.devices_at_start(s.screens_at_start) : sense.finger_down(s.finger);
      EXPECT_EQ(found, c.finds[i]) << "step " << i;
      any = any || found;
    }
    EXPECT_EQ(sense.found(), any) << "found stays set once a screen was seen";
  }
}

// Through SDL's own event queue, as a window's input is fed.
class SdlTouchScreenTest : public EngineTest {
 protected:
  static SDL_Event finger_down(SDL_TouchID device) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = 3;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.5f;
    return e;
  }
};

TEST_F(SdlTouchScreenTest, AFingerFromAScreenShowsThePadsAMouseMadeOneDoesNot) {
  SdlInput input(engine(), nullptr);
  EXPECT_FALSE(TouchControls::wanted) << "no touch device at start";

  SDL_Event fake = finger_down(SDL_MOUSE_TOUCHID);
  ASSERT_EQ(SDL_PushEvent(&fake), 1) << SDL_GetError();
  input.pump();
  EXPECT_FALSE(TouchControls::wanted) << "a touch made up from the mouse";

  SDL_Event real = finger_down(7);
  ASSERT_EQ(SDL_PushEvent(&real), 1) << SDL_GetError();
  input.pump();
  EXPECT_TRUE(TouchControls::wanted);
  EXPECT_TRUE(engine().log().has_line("input: touch screen found; showing the touch pads"));
}

TEST(TouchPadsInTheGameTest, HeadlessRunsShowThemOnlyWithTheFlag) {
  for (const bool flag : {false, true}) {
    SCOPED_TRACE(flag ? "--touch-controls" : "no flag");
    Harness h;
    TouchControls::wanted = flag;  // what main does with the flag, after the engine starts
    h.load(scenes::kGamePlay);
    h.step(1.0);
    EXPECT_EQ(h.active("GameCanvas/PlayPanel/TouchPads/ThrottlePad"), flag);
    EXPECT_EQ(h.active("GameCanvas/PlayPanel/TouchPads/BrakePad"), flag);
  }
}

}  // namespace
}  // namespace ks::test
