// SDL events into the engine's input, through SDL's real event queue (no window needed).
#include "engine/input/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

namespace ks::test {
namespace {

// Puts hand-made SDL events on SDL's own queue and checks what the engine's input reports for
// them. A test pushes a batch, input_.pump() takes it in, engine().frame() runs, and then
// engine().input() is read. Presses and releases are looked for right after the frame that
// received them, so each batch needs its own pump and frame. The 800x600 screen turns finger
// positions into pixels.
class SdlInputTest : public EngineTest {
 protected:
  SdlInputTest() : input_(engine(), nullptr) { engine().app().set_screen_size(800, 600); }

  // SDL_PushEvent returns 1 when queued, 0 when filtered out and a negative number on error, so
  // anything but 1 fails. ASSERT_EQ leaves only this helper; the calling test goes on.
  static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  static SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
  }
  static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  void pump_and_frame() {
    input_.pump();
    engine().frame();
  }

  // Built after the EngineTest base and destroyed before it, so engine() outlives it.
  SdlInput input_;
};

TEST_F(SdlInputTest, KeysAndTheFullscreenToggle) {
  int toggles = 0;
  input_.on_toggle_fullscreen = [&] { ++toggles; };
  push(key(SDL_KEYDOWN, SDLK_a));
  push(key(SDL_KEYDOWN, SDLK_ESCAPE));
  pump_and_frame();
  EXPECT_TRUE(engine().input().key_down(Key::A));
  EXPECT_TRUE(engine().input().back_pressed());

  push(key(SDL_KEYUP, SDLK_a));
  push(key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT));
  push(key(SDL_KEYUP, SDLK_RETURN));
  push(key(SDL_KEYDOWN, SDLK_F11));
  pump_and_frame();
  EXPECT_TRUE(engine().input().key_up(Key::A));
  // One toggle from Alt+Enter and one from F11. F11 still reaches the game as a key, while Enter
  // does not.
  EXPECT_EQ(toggles, 2);
  EXPECT_FALSE(engine().input().key(Key::Return)) << "alt+enter belongs to the window";
  EXPECT_FALSE(engine().input().key_up(Key::Return));
  EXPECT_TRUE(engine().input().key(Key::F11));

  // Focus loss lets go of everything that is held.
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  push(focus);
  pump_and_frame();
  // Neither key was sent a key-up event, so only the focus loss can have released them.
  EXPECT_FALSE(engine().input().key(Key::Escape));
  EXPECT_FALSE(engine().input().key(Key::F11));
}

TEST_F(SdlInputTest, FingersGetSmallIdsAndPixelPositions) {
  push(finger(SDL_FINGERDOWN, 9001, 0.25f, 0.5f));
  push(finger(SDL_FINGERDOWN, 42, 0.75f, 0.1f));
  pump_and_frame();
  const auto& t = engine().input().touches();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].finger_id, 0);
  // SDL gives finger positions as fractions of the screen: 0.25 * 800 = 200 and 0.5 * 600 = 300.
  EXPECT_EQ(t[0].position, glm::vec2(200, 300));
  EXPECT_EQ(t[1].finger_id, 1);
  EXPECT_EQ(t[1].phase, TouchPhase::Began);

  // Finger 42 stays down and keeps id 1, so finger 7 can get 0 only because 9001 has lifted.
  push(finger(SDL_FINGERUP, 9001, 0.25f, 0.5f));
  push(finger(SDL_FINGERMOTION, 42, 0.5f, 0.5f));
  pump_and_frame();
  // The first finger's id is free again for the next one down.
  push(finger(SDL_FINGERDOWN, 7, 0.1f, 0.1f));
  pump_and_frame();
  bool reused = false;
  for (const Touch& touch : engine().input().touches())
    reused |= touch.finger_id == 0 && touch.phase == TouchPhase::Began;
  EXPECT_TRUE(reused);
}

TEST_F(SdlInputTest, MouseAndQuitArriveButTouchMadeMouseEventsDoNot) {
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 120;
  down.button.y = 80;
  push(down);
  // The copy uses the other button, so that it would show up as button 1 if it got through; a
  // second left press would be hidden by the real one.
  SDL_Event fake = down;
  fake.button.which = SDL_TOUCH_MOUSEID;
  fake.button.button = SDL_BUTTON_RIGHT;
  push(fake);
  pump_and_frame();
  EXPECT_TRUE(engine().input().mouse_button_down(0));
  EXPECT_FALSE(engine().input().mouse_button(1));
  EXPECT_EQ(engine().input().mouse_position(), glm::vec2(120, 80));

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  // No frame is run here: the pump alone must pass the quit request on.
  input_.pump();
  EXPECT_TRUE(engine().app().quit_requested());
}

}  // namespace
}  // namespace ks::test
