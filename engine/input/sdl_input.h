#pragma once
// Feeds SDL's events into the engine between frames: quit, window resizes (the app's screen size), keys,
// the mouse, touches with small finger ids, gamepads (hot-plugged), the accelerometer, and focus loss
// (every key and button let go). The window's renderer owns one and pumps it after each frame.
//
// Gamepads drive the virtual axes through Input::feed_axis with the source "gamepad": the left stick
// and the d-pad's left/right drive "Horizontal"; the triggers (right minus left), the right stick and the
// d-pad's up/down drive "Vertical" (the strongest wins); A is "Fire1"; B is the back key.
//
// A touch screen (present at start, or first touched later) switches the on-screen pads on for the run.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/input/input.h"
#include "engine/input/touch_controls.h"

struct SDL_Window;
union SDL_Event;

namespace ks {

class Engine;

class SdlInput {
 public:
  /// Starts SDL's event, game-controller and sensor parts (each logged if missing). `window` may be null:
  /// touches are then scaled to the app's screen size.
  SdlInput(Engine& engine, SDL_Window* window);
  ~SdlInput();
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  /// Drains SDL's event queue into the engine, then feeds the gamepads' state. Call between frames.
  void pump();
  /// What pump() does with one event.
  void handle(const SDL_Event& event);

  /// Runs on F11 or alt+enter.
  std::function<void()> on_toggle_fullscreen;

  /// The key an SDL keycode stands for; Key::Unknown for keys the game does not use.
  [[nodiscard]] static Key key_from_sdl(std::int32_t keycode);
  /// What kind of surface SDL's touch device `touch_id` is.
  [[nodiscard]] static TouchScreenSense::Surface surface_from_sdl(std::int64_t touch_id);

 private:
  struct Finger {
    std::int64_t sdl_id;
    int id;
  };
  struct Pad {
    std::int32_t instance;
    void* controller;  // SDL_GameController
  };
  struct Sensor {
    std::int32_t instance;
    void* sensor;  // SDL_Sensor
  };

  [[nodiscard]] glm::vec2 window_to_pixels(float x, float y) const;
  [[nodiscard]] glm::vec2 normalized_to_pixels(float x, float y) const;
  int finger_id(std::int64_t sdl_id, bool create);
  void release_finger(std::int64_t sdl_id);
  void refresh_screen_size();
  void open_pad(int device_index);
  void close_pad(std::int32_t instance);
  void feed_pads();
  void touch_screen_found();

  Engine& engine_;
  SDL_Window* window_;
  std::vector<Finger> fingers_;
  std::vector<Pad> pads_;
  std::vector<Sensor> sensors_;
  TouchScreenSense touch_screen_;
  bool pads_fed_ = false;
  bool pad_back_held_ = false;
  bool swallowed_return_ = false;
  bool have_controllers_ = false;
  bool have_sensors_ = false;
};

}  // namespace ks
