#pragma once
// The input service: key states per frame (escape is the back key), mouse, touches with finger ids, the
// accelerometer, and the virtual axes "Horizontal", "Vertical" and "Fire1". It is fed between frames by the
// window back-end or by automation, and read by components during the frame.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace ks {

enum class Key : std::uint16_t {
  Unknown = 0,
  Escape,
  Space,
  Return,
  Backspace,
  Tab,
  Left,
  Right,
  Up,
  Down,
  LeftShift,
  RightShift,
  LeftCtrl,
  RightCtrl,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Count
};

/// Key names as scripts write them: "escape", "space", "return", "left", "a", "1", "f11", ...
[[nodiscard]] std::optional<Key> key_from_name(std::string_view name);
[[nodiscard]] std::string_view key_name(Key key);

/// The virtual axes every Input defines (buttons such as "Fire1" read as axes too).
inline constexpr std::array<std::string_view, 3> kVirtualAxes{"Horizontal", "Vertical", "Fire1"};
[[nodiscard]] inline bool is_virtual_axis(std::string_view name) {
  for (std::string_view a : kVirtualAxes)
    if (a == name) return true;
  return false;
}

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int finger_id = 0;
  glm::vec2 position{0.0f};  // screen pixels, origin top left
  glm::vec2 delta{0.0f};
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  Input();

  // --- read during the frame ---
  [[nodiscard]] bool key(Key k) const { return held_[idx(k)] || down_[idx(k)]; }
  /// False for every key while an overlay holds the keys (see set_keys_held_by_overlay).
  [[nodiscard]] bool key_down(Key k) const { return !overlay_keys_ && down_[idx(k)]; }
  [[nodiscard]] bool key_up(Key k) const { return !overlay_keys_ && up_[idx(k)]; }
  /// The device's back key went down this frame (escape on desktops).
  [[nodiscard]] bool back_pressed() const { return key_down(Key::Escape); }
  [[nodiscard]] bool any_key_down() const;
  /// An overlay in front of the game (a full-screen ad, a consent form) takes the key presses: the game's
  /// key_down, key_up, back_pressed and any_key_down answer false meanwhile, and the overlay reads them
  /// with overlay_key_down.
  void set_keys_held_by_overlay(bool held) { overlay_keys_ = held; }
  [[nodiscard]] bool keys_held_by_overlay() const { return overlay_keys_; }
  [[nodiscard]] bool overlay_key_down(Key k) const { return down_[idx(k)]; }

  [[nodiscard]] glm::vec2 mouse_position() const { return mouse_; }
  [[nodiscard]] bool mouse_button(int b) const {
    return valid_button(b) && (mouse_held_[b] || mouse_down_[b]);
  }
  [[nodiscard]] bool mouse_button_down(int b) const { return valid_button(b) && mouse_down_[b]; }
  [[nodiscard]] bool mouse_button_up(int b) const { return valid_button(b) && mouse_up_[b]; }

  /// A button of the first gamepad held, numbered as SDL's game controllers number them (0 A, 1 B, 2 X,
  /// 3 Y, ...). False for other numbers and while no pad is plugged in.
  [[nodiscard]] bool gamepad_button(int b) const {
    return valid_pad_button(b) && pad_buttons_[static_cast<std::size_t>(b)];
  }

  [[nodiscard]] const std::vector<Touch>& touches() const { return touches_; }
  [[nodiscard]] glm::vec3 acceleration() const { return acceleration_; }

  /// A virtual axis in -1..1, eased toward its target (keys) as a thumb on a stick would. Unknown: 0.
  [[nodiscard]] float axis(std::string_view name) const;
  /// The same axis without easing: -1, 0 or 1 from keys, or the analogue value of a stick or override.
  [[nodiscard]] float axis_raw(std::string_view name) const;
  /// A virtual button ("Fire1") held / pressed this frame.
  [[nodiscard]] bool button(std::string_view name) const;
  [[nodiscard]] bool button_down(std::string_view name) const;

  // --- set-up ---
  struct AxisKeys {
    Key negative = Key::Unknown, positive = Key::Unknown, alt_negative = Key::Unknown,
        alt_positive = Key::Unknown;
  };
  /// Defines (or redefines) a virtual axis. `sensitivity` is how fast it moves toward a pressed key's value,
  /// `gravity` how fast it falls back to 0, both in units per second.
  void define_axis(std::string name, AxisKeys keys, float sensitivity = 3.0f, float gravity = 3.0f);
  void define_button(std::string name, Key key, Key alt = Key::Unknown);

  // --- fed between frames ---
  void feed_key(Key k, bool down);
  void feed_mouse_position(glm::vec2 position) { mouse_ = position; }
  void feed_mouse_button(int b, bool down);
  void feed_touch(int finger_id, glm::vec2 position, TouchPhase phase);
  void feed_acceleration(glm::vec3 a) { acceleration_ = a; }
  /// The first gamepad's button `b` is held or not (numbers out of range are ignored).
  void feed_gamepad_button(int b, bool held) {
    if (valid_pad_button(b)) pad_buttons_[static_cast<std::size_t>(b)] = held;
  }
  /// An analogue source (gamepad stick, on-screen control, automation) for an axis or button; the value with
  /// the largest magnitude among keys and sources wins. `source` names the feeder; nothing clears it.
  void feed_axis(std::string_view name, std::string_view source, float value);
  /// Releases every key, button and source (the window lost focus).
  void release_all();

  /// Starts a frame of `dt` real seconds: this frame's edges are what was fed since the last frame.
  void begin_frame(float dt);

 private:
  bool overlay_keys_ = false;
  static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
  static constexpr int kButtons = 3;
  static std::size_t idx(Key k) {
    return static_cast<std::size_t>(k) < kKeys ? static_cast<std::size_t>(k) : 0;
  }
  static bool valid_button(int b) { return b >= 0 && b < kButtons; }
  static constexpr int kPadButtons = 16;
  static bool valid_pad_button(int b) { return b >= 0 && b < kPadButtons; }

  struct Axis {
    std::string name;
    AxisKeys keys;
    float sensitivity = 3.0f, gravity = 3.0f;
    float value = 0.0f;  // eased
    float raw = 0.0f;
    bool is_button = false;
    bool was_pressed = false, pressed_now = false;
    std::vector<std::pair<std::string, float>> sources;
  };
  const Axis* find_axis(std::string_view name) const;
  Axis* find_axis(std::string_view name);
  float key_value(const Axis& a) const;

  std::array<bool, kKeys> state_{}, held_{}, down_{}, up_{}, pending_down_{}, pending_up_{};
  std::array<bool, kButtons> mouse_state_{}, mouse_held_{}, mouse_down_{}, mouse_up_{}, mouse_pdown_{},
      mouse_pup_{};
  std::array<bool, kPadButtons> pad_buttons_{};
  glm::vec2 mouse_{0.0f};
  glm::vec3 acceleration_{0.0f};
  std::vector<Touch> touches_;
  std::vector<Touch> pending_touches_;
  std::vector<Axis> axes_;
};

}  // namespace ks
