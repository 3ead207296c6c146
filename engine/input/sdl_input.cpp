/*
 * Turns SDL's queued events and the sampled state of the gamepads into calls on the engine's Input
 * and App. pump() is the normal path: it hands the waiting events one by one to handle(), then
 * lets feed_pads() read the controllers, so pads opened or closed by those events are already in
 * or out of the list. Pointer positions are scaled to pixels before they are fed. Fingers, pads
 * and sensors are kept in small lists keyed by SDL's ids, and a few flags remember what was last
 * fed so that presses and releases stay paired. Losing focus resets the finger list and those
 * flags together with Input.
 */
#include "engine/input/sdl_input.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <fmt/format.h>

#include "engine/app/app.h"
#include "engine/core/engine.h"
#include "engine/input/touch_controls.h"

namespace ks {

namespace {

// All pads share this one source, because feed_pads() folds them into a single value per axis
// before feeding.
constexpr std::string_view kPadSource = "gamepad";
// Sticks rest a little off centre; below this they read as 0, above it the travel is rescaled to 0..1.
constexpr float kDeadZone = 0.2f;

// Scales SDL's signed 16-bit reading to -1..1; the clamp is needed because -32768 / 32767 falls
// just below -1. Rescaling past the dead zone avoids a jump at its edge: a reading of 0.6 gives
// (0.6 - 0.2) / 0.8 = 0.5, and 0.2 itself gives 0. The sign is put back last.
float stick(SDL_GameController* c, SDL_GameControllerAxis axis) {
  const float v = std::clamp(static_cast<float>(SDL_GameControllerGetAxis(c, axis)) / 32767.0f, -1.0f, 1.0f);
  const float m = std::abs(v);
  if (m < kDeadZone) return 0.0f;
  return std::copysign((m - kDeadZone) / (1.0f - kDeadZone), v);
}

// Triggers rest at 0 and only travel upward, so negatives are cut off; they go through the same
// dead zone as the sticks.
float trigger(SDL_GameController* c, SDL_GameControllerAxis axis) { return std::max(stick(c, axis), 0.0f); }

// Picks by magnitude but returns the signed value: {0.3, -0.8} gives -0.8. On a tie the earlier
// value stays, and an empty list gives 0.
float strongest(std::initializer_list<float> values) {
  float best = 0.0f;
  for (float v : values)
    if (std::abs(v) > std::abs(best)) best = v;
  return best;
}

bool held(SDL_GameController* c, SDL_GameControllerButton b) {
  return SDL_GameControllerGetButton(c, b) != 0;
}

}  // namespace

SdlInput::SdlInput(Engine& engine, SDL_Window* window) : engine_(engine), window_(window) {
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
    engine_.log().error(fmt::format("input: SDL events are not available ({})", SDL_GetError()));
  // Controllers that are already plugged in arrive as device-added events on the first pump.
  have_controllers_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  // Missing gamepad or sensor support is not fatal: the flag stays false, and the code that
  // depends on it is skipped.
  if (!have_controllers_) engine_.log().info(fmt::format("input: no gamepad support ({})", SDL_GetError()));
  have_sensors_ = SDL_InitSubSystem(SDL_INIT_SENSOR) == 0;
  if (have_sensors_) {
    // SDL sends updates only for opened sensors, so each accelerometer is opened here. The
    // instance id is stored because update events carry that id, not the device index.
    for (int i = 0; i < SDL_NumSensors(); ++i) {
      if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
      if (SDL_Sensor* s = SDL_SensorOpen(i)) sensors_.push_back({SDL_SensorGetInstanceID(s), s});
    }
  }
  // Counts real screens already attached, so the pads can show before any finger lands. Touchpads
  // and the mouse's own touch device are left out.
  int screens = 0;
  for (int i = 0; i < SDL_GetNumTouchDevices(); ++i)
    if (surface_from_sdl(SDL_GetTouchDevice(i)) == TouchScreenSense::Surface::Screen) ++screens;
  if (touch_screen_.devices_at_start(screens)) touch_screen_found();
  // Gives the app its pixel size and density before the first event is handled.
  refresh_screen_size();
}

SdlInput::~SdlInput() {
  // Devices are closed before the subsystems that own them are shut down.
  for (const Pad& p : pads_) SDL_GameControllerClose(static_cast<SDL_GameController*>(p.controller));
  for (const Sensor& s : sensors_) SDL_SensorClose(static_cast<SDL_Sensor*>(s.sensor));
  if (have_sensors_) SDL_QuitSubSystem(SDL_INIT_SENSOR);
  if (have_controllers_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

Key SdlInput::key_from_sdl(std::int32_t keycode) {
  // The range mappings need both SDL's codes and the Key entries to be consecutive and in the same
  // order: SDLK_c is SDLK_a + 2, so it becomes Key::A + 2, which is Key::C. Inserting a Key in the
  // middle of such a run would shift every later one.
  if (keycode >= SDLK_a && keycode <= SDLK_z)
    return static_cast<Key>(static_cast<int>(Key::A) + (keycode - SDLK_a));
  if (keycode >= SDLK_0 && keycode <= SDLK_9)
    return static_cast<Key>(static_cast<int>(Key::Num0) + (keycode - SDLK_0));
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (keycode - SDLK_F1));
  // SDL places keypad 0 after keypad 9, so this range starts at 1 and the zero is handled in the
  // switch below.
  if (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_9)
    return static_cast<Key>(static_cast<int>(Key::Num1) + (keycode - SDLK_KP_1));
  switch (keycode) {
    case SDLK_KP_0:
      return Key::Num0;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return Key::Escape;  // a phone's back key
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Return;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_LSHIFT:
      return Key::LeftShift;
    case SDLK_RSHIFT:
      return Key::RightShift;
    case SDLK_LCTRL:
      return Key::LeftCtrl;
    case SDLK_RCTRL:
      return Key::RightCtrl;
    default:
      return Key::Unknown;
  }
}

TouchScreenSense::Surface SdlInput::surface_from_sdl(std::int64_t touch_id) {
  using Surface = TouchScreenSense::Surface;
  // With the mouse-touch hint on, SDL makes finger events (and a device) out of the mouse.
  if (touch_id == SDL_MOUSE_TOUCHID) return Surface::Mouse;
  // Asking SDL about an id it does not list only sets an error (or worse, before video is up).
  bool listed = false;
  for (int i = 0; i < SDL_GetNumTouchDevices() && !listed; ++i) listed = SDL_GetTouchDevice(i) == touch_id;
  if (!listed) return Surface::Screen;  // unplugged since its finger landed: that was a screen
  // Direct touch devices, and those whose type SDL cannot tell, both count as screens.
  switch (SDL_GetTouchDeviceType(touch_id)) {
    case SDL_TOUCH_DEVICE_INDIRECT_ABSOLUTE:
    case SDL_TOUCH_DEVICE_INDIRECT_RELATIVE:
      return Surface::Touchpad;  // a laptop's touchpad moves a pointer; thumbs need no pads there
    default:
      return Surface::Screen;
  }
}

// Logs only when the flag changes, so pads already switched on by other means cause no message.
void SdlInput::touch_screen_found() {
  if (!TouchControls::wanted) engine_.log().info("input: touch screen found; showing the touch pads");
  TouchControls::wanted = true;
}

void SdlInput::pump() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
  feed_pads();
}

glm::vec2 SdlInput::window_to_pixels(float x, float y) const {
  // Window coordinates differ from drawable pixels on high-density displays.
  if (!window_) return {x, y};
  // Scales by the ratio of drawable to window size: with a window 800 wide and a drawable 1600
  // wide, x = 100 becomes 200. If any size is zero or less, the position is passed through
  // unchanged, which also avoids dividing by zero.
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  if (ww <= 0 || wh <= 0 || dw <= 0 || dh <= 0) return {x, y};
  return {x * static_cast<float>(dw) / static_cast<float>(ww),
          y * static_cast<float>(dh) / static_cast<float>(wh)};
}

// SDL gives finger positions as fractions of the window, so 0.5 on a screen 1920 wide is 960. The
// app's size is used, which works without a window too.
glm::vec2 SdlInput::normalized_to_pixels(float x, float y) const {
  const App& app = engine_.app();
  return {x * static_cast<float>(app.screen_width()), y * static_cast<float>(app.screen_height())};
}

// Looks up the small id of an SDL finger. An unknown finger gets -1, or with `create` a new entry:
// with ids 0 and 2 taken, it gets 1.
int SdlInput::finger_id(std::int64_t sdl_id, bool create) {
  for (const Finger& f : fingers_)
    if (f.sdl_id == sdl_id) return f.id;
  if (!create) return -1;
  // The lowest free id, as a phone numbers the fingers on its screen.
  int id = 0;
  while (std::any_of(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; })) ++id;
  fingers_.push_back({sdl_id, id});
  return id;
}

// Frees the small id for reuse: if finger 0 lifts while 1 stays down, the next finger to land is 0
// again.
void SdlInput::release_finger(std::int64_t sdl_id) {
  std::erase_if(fingers_, [sdl_id](const Finger& f) { return f.sdl_id == sdl_id; });
}

void SdlInput::refresh_screen_size() {
  if (!window_) return;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  // An empty drawable is ignored, so the app keeps its last usable size.
  if (w > 0 && h > 0) engine_.app().set_screen_size(w, h);
  // The density of the display the window is on, for sizes given in density-independent units.
  float hdpi = 0.0f, vdpi = 0.0f;
  // The index is negative when SDL cannot place the window, and the DPI call returns 0 on success;
  // if either fails, the density set earlier stands.
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetDisplayDPI(display, nullptr, &hdpi, &vdpi) == 0)
    engine_.app().set_display_dpi(hdpi, vdpi);
}

void SdlInput::handle(const SDL_Event& e) {
  Input& in = engine_.input();
  switch (e.type) {
    case SDL_APP_LOWMEMORY:
      engine_.app().notify_low_memory();
      break;
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      engine_.app().quit();
      break;
    case SDL_WINDOWEVENT:
      // A resize by the user raises both events, so the refresh may run twice with the same
      // numbers.
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
        refresh_screen_size();
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Keys let go while another window has focus never arrive; let go of everything now.
        in.release_all();
        // These must be reset along with Input. A pad's B still held is then fed as a new press by
        // feed_pads(), since the flag no longer says it was sent. A leftover swallowed_return_
        // would eat the release of a later, ordinary return press and leave that key held.
        fingers_.clear();
        pad_back_held_ = false;
        swallowed_return_ = false;
        engine_.app().notify_focus(false);
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        engine_.app().notify_focus(true);
      } else if (e.window.event == SDL_WINDOWEVENT_MOVED) {
        refresh_screen_size();  // onto another display, perhaps of another density
      }
      break;
    case SDL_KEYDOWN: {
      // The system's auto-repeat is dropped, so holding a key feeds one press.
      if (e.key.repeat) break;
      const SDL_Keycode sym = e.key.keysym.sym;
      if (sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
        swallowed_return_ = true;  // alt+enter is the window's, not the game's
        if (on_toggle_fullscreen) on_toggle_fullscreen();
        break;
      }
      // Unlike alt+enter, F11 also goes on to the game as a key.
      if (sym == SDLK_F11 && on_toggle_fullscreen) on_toggle_fullscreen();
      if (Key k = key_from_sdl(sym); k != Key::Unknown) in.feed_key(k, true);
      break;
    }
    case SDL_KEYUP: {
      const SDL_Keycode sym = e.key.keysym.sym;
      // Eats the release that belongs to the swallowed press, whether or not alt is still down by
      // then, so the game sees neither half.
      if (sym == SDLK_RETURN && swallowed_return_) {
        swallowed_return_ = false;
        break;
      }
      if (Key k = key_from_sdl(sym); k != Key::Unknown) in.feed_key(k, false);
      break;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // the finger events carry it already
      in.feed_mouse_position(
          window_to_pixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      int b = -1;
      if (e.button.button == SDL_BUTTON_LEFT)
        b = 0;
      else if (e.button.button == SDL_BUTTON_RIGHT)
        b = 1;
      else if (e.button.button == SDL_BUTTON_MIDDLE)
        b = 2;
      // SDL numbers middle 2 and right 3, hence the explicit mapping above; extra buttons are
      // ignored.
      if (b < 0) break;
      // The position goes in before the button, so a click is read where it happened even if no
      // motion event came first.
      in.feed_mouse_position(
          window_to_pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      in.feed_mouse_button(b, e.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    case SDL_FINGERDOWN: {
      // Each landing is offered to the detector, which answers true only for the one that first
      // reveals a screen.
      if (touch_screen_.finger_down(surface_from_sdl(e.tfinger.touchId))) touch_screen_found();
      const int id = finger_id(e.tfinger.fingerId, true);
      in.feed_touch(id, normalized_to_pixels(e.tfinger.x, e.tfinger.y), TouchPhase::Began);
      break;
    }
    case SDL_FINGERMOTION: {
      // Looks without creating first, to learn whether the finger was known. One forgotten on
      // focus loss and still sliding gets a new id and starts over as Began.
      const int known = finger_id(e.tfinger.fingerId, false);
      const int id = known >= 0 ? known : finger_id(e.tfinger.fingerId, true);
      in.feed_touch(id, normalized_to_pixels(e.tfinger.x, e.tfinger.y),
                    known >= 0 ? TouchPhase::Moved : TouchPhase::Began);
      break;
    }
    case SDL_FINGERUP: {
      const int id = finger_id(e.tfinger.fingerId, false);
      // A finger forgotten on focus loss has no small id left, so its lift is dropped.
      if (id < 0) break;
      in.feed_touch(id, normalized_to_pixels(e.tfinger.x, e.tfinger.y), TouchPhase::Ended);
      release_finger(e.tfinger.fingerId);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // For an added device `which` is a device index; for a removed one it is the instance id.
      // The two calls are not interchangeable.
      open_pad(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      close_pad(e.cdevice.which);
      break;
    case SDL_SENSORUPDATE: {
      const bool ours = std::any_of(sensors_.begin(), sensors_.end(),
                                    [&](const Sensor& s) { return s.instance == e.sensor.which; });
      if (!ours) break;
      // Phone games read gravity as a pull in g: lying face up the device reports (0, 0, -1).
      const float g = SDL_STANDARD_GRAVITY;
      // SDL reports m/s² pointing away from the ground at rest, so a reading of 9.80665 on z is
      // divided by g to 1 and negated to -1.
      in.feed_acceleration({-e.sensor.data[0] / g, -e.sensor.data[1] / g, -e.sensor.data[2] / g});
      break;
    }
    default:
      break;
  }
}

void SdlInput::open_pad(int device_index) {
  if (!have_controllers_ || !SDL_IsGameController(device_index)) return;
  const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(device_index);
  // Device indices shift as pads come and go, so a pad announced twice is recognised by its
  // instance id.
  if (std::any_of(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.instance == instance; })) return;
  SDL_GameController* c = SDL_GameControllerOpen(device_index);
  if (!c) {
    engine_.log().info(
        fmt::format("input: gamepad {} could not be opened ({})", device_index, SDL_GetError()));
    return;
  }
  pads_.push_back({instance, c});
  // The name can be null, and fmt does not accept a null C string.
  engine_.log().info(fmt::format("input: gamepad connected: {}",
                                 SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "?"));
}

void SdlInput::close_pad(std::int32_t instance) {
  auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.instance == instance; });
  // A pad that was never opened has no entry here, and its removal is ignored.
  if (it == pads_.end()) return;
  SDL_GameControllerClose(static_cast<SDL_GameController*>(it->controller));
  // Erasing keeps the order, so when the first pad leaves, the next oldest becomes the one read by
  // button number.
  pads_.erase(it);
  engine_.log().info("input: gamepad disconnected");
}

void SdlInput::feed_pads() {
  // Without pads this still runs once after the last one leaves, to feed zeros and releases;
  // otherwise its final values would stay on the axes.
  if (pads_.empty() && !pads_fed_) return;
  float h = 0.0f, v = 0.0f;
  bool fire = false, back = false;
  for (const Pad& p : pads_) {
    auto* c = static_cast<SDL_GameController*>(p.controller);
    // Opposite directions held together cancel to 0.
    const float dpad_x = static_cast<float>(held(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) -
                         static_cast<float>(held(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT));
    const float dpad_y = static_cast<float>(held(c, SDL_CONTROLLER_BUTTON_DPAD_UP)) -
                         static_cast<float>(held(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    const float triggers =
        trigger(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) - trigger(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    // SDL's stick y grows downward; the game's "Vertical" is up/forward positive.
    h = strongest({h, stick(c, SDL_CONTROLLER_AXIS_LEFTX), dpad_x});
    // The running value takes part in each comparison, so the strongest input across all pads
    // wins: a trigger at 0.25 loses to another pad's d-pad down at -1.
    v = strongest({v, triggers, -stick(c, SDL_CONTROLLER_AXIS_RIGHTY), dpad_y});
    fire = fire || held(c, SDL_CONTROLLER_BUTTON_A);
    back = back || held(c, SDL_CONTROLLER_BUTTON_B);
  }
  Input& in = engine_.input();
  // The first pad's face and shoulder buttons, for controls that read buttons by number.
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX && b < 16; ++b)
    in.feed_gamepad_button(b,
                           !pads_.empty() && held(static_cast<SDL_GameController*>(pads_.front().controller),
                                                  static_cast<SDL_GameControllerButton>(b)));
  in.feed_axis("Horizontal", kPadSource, h);
  in.feed_axis("Vertical", kPadSource, v);
  in.feed_axis("Fire1", kPadSource, fire ? 1.0f : 0.0f);
  // Escape is shared with the keyboard, so it is fed only when the pads' state changes. Feeding it
  // every frame would let an idle pad release an escape key held on the keyboard.
  if (back != pad_back_held_) {
    in.feed_key(Key::Escape, back);
    pad_back_held_ = back;
  }
  // Once the last pad is gone its zeros have been fed; stop until one comes back.
  pads_fed_ = !pads_.empty();
}

}  // namespace ks
