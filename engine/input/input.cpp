/*
 * Collects key, mouse, touch and axis events as they arrive and turns them into a view that holds
 * still for a frame. The feed methods update live state and mark pending presses and releases;
 * begin_frame copies these into the per-frame arrays, clears the marks, ages the touches and
 * recomputes every axis. Queries such as axis and button_down read the results, so fed input shows
 * only after the next begin_frame, which should run once per frame. Buttons are axes too, judged
 * by their raw value.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ks {

namespace {
struct KeyName {
  Key key;
  std::string_view name;
};
constexpr KeyName kNames[] = {
    {Key::Escape, "escape"},
    {Key::Space, "space"},
    {Key::Return, "return"},
    {Key::Backspace, "backspace"},
    {Key::Tab, "tab"},
    {Key::Left, "left"},
    {Key::Right, "right"},
    {Key::Up, "up"},
    {Key::Down, "down"},
    {Key::LeftShift, "lshift"},
    {Key::RightShift, "rshift"},
    {Key::LeftCtrl, "lctrl"},
    {Key::RightCtrl, "rctrl"},
    {Key::A, "a"},
    {Key::B, "b"},
    {Key::C, "c"},
    {Key::D, "d"},
    {Key::E, "e"},
    {Key::F, "f"},
    {Key::G, "g"},
    {Key::H, "h"},
    {Key::I, "i"},
    {Key::J, "j"},
    {Key::K, "k"},
    {Key::L, "l"},
    {Key::M, "m"},
    {Key::N, "n"},
    {Key::O, "o"},
    {Key::P, "p"},
    {Key::Q, "q"},
    {Key::R, "r"},
    {Key::S, "s"},
    {Key::T, "t"},
    {Key::U, "u"},
    {Key::V, "v"},
    {Key::W, "w"},
    {Key::X, "x"},
    {Key::Y, "y"},
    {Key::Z, "z"},
    {Key::Num0, "0"},
    {Key::Num1, "1"},
    {Key::Num2, "2"},
    {Key::Num3, "3"},
    {Key::Num4, "4"},
    {Key::Num5, "5"},
    {Key::Num6, "6"},
    {Key::Num7, "7"},
    {Key::Num8, "8"},
    {Key::Num9, "9"},
    {Key::F1, "f1"},
    {Key::F2, "f2"},
    {Key::F3, "f3"},
    {Key::F4, "f4"},
    {Key::F5, "f5"},
    {Key::F6, "f6"},
    {Key::F7, "f7"},
    {Key::F8, "f8"},
    {Key::F9, "f9"},
    {Key::F10, "f10"},
    {Key::F11, "f11"},
    {Key::F12, "f12"},
};
}  // namespace

// Lowercases the name and maps the aliases before searching the table, so "ESC" and "back" both
// give Key::Escape. An unlisted name gives nullopt.
std::optional<Key> key_from_name(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "back" || lower == "esc") lower = "escape";
  if (lower == "enter") lower = "return";
  for (const auto& k : kNames)
    if (k.name == lower) return k.key;
  return std::nullopt;
}

std::string_view key_name(Key key) {
  for (const auto& k : kNames)
    if (k.key == key) return k.name;
  return "unknown";
}

Input::Input() {
  define_axis("Horizontal", {Key::Left, Key::Right, Key::A, Key::D});
  define_axis("Vertical", {Key::Down, Key::Up, Key::S, Key::W});
  define_button("Fire1", Key::LeftCtrl, Key::Space);
}

// Index 0 is skipped, the slot feed_key refuses to fill; overlay_keys_ hides every press from this
// query.
bool Input::any_key_down() const {
  return !overlay_keys_ && std::any_of(down_.begin() + 1, down_.end(), [](bool b) { return b; });
}

void Input::define_axis(std::string name, AxisKeys keys, float sensitivity, float gravity) {
  // Redefining an axis keeps its current value and its fed sources; only the keys, the rates and
  // the button mark change.
  if (Axis* a = find_axis(name)) {
    a->keys = keys;
    a->sensitivity = sensitivity;
    a->gravity = gravity;
    a->is_button = false;
    return;
  }
  Axis a;
  a.name = std::move(name);
  a.keys = keys;
  a.sensitivity = sensitivity;
  a.gravity = gravity;
  axes_.push_back(std::move(a));
}

void Input::define_button(std::string name, Key key, Key alt) {
  // The high rates make the value jump rather than ease: in a 16 ms frame the step is 1000 * 0.016
  // = 16, clamped to 1.
  define_axis(std::move(name), {Key::Unknown, key, Key::Unknown, alt}, 1000.0f, 1000.0f);
  axes_.back().is_button = true;
  if (Axis* a = find_axis(axes_.back().name)) a->is_button = true;
}

const Input::Axis* Input::find_axis(std::string_view name) const {
  for (const auto& a : axes_)
    if (a.name == name) return &a;
  return nullptr;
}
Input::Axis* Input::find_axis(std::string_view name) {
  // The const overload does the search; casting is allowed because this object is not const here.
  return const_cast<Axis*>(std::as_const(*this).find_axis(name));
}

// Opposite keys cancel to 0, and holding both a key and its alternative still counts as 1.
float Input::key_value(const Axis& a) const {
  float v = 0.0f;
  if (key(a.keys.positive) || key(a.keys.alt_positive)) v += 1.0f;
  if (key(a.keys.negative) || key(a.keys.alt_negative)) v -= 1.0f;
  return v;
}

float Input::axis(std::string_view name) const {
  const Axis* a = find_axis(name);
  return a ? a->value : 0.0f;
}

float Input::axis_raw(std::string_view name) const {
  const Axis* a = find_axis(name);
  return a ? a->raw : 0.0f;
}

bool Input::button(std::string_view name) const {
  const Axis* a = find_axis(name);
  return a && a->pressed_now;
}

// True only in the frame where the raw value crosses the threshold, since begin_frame saves the
// previous state first.
bool Input::button_down(std::string_view name) const {
  const Axis* a = find_axis(name);
  return a && a->pressed_now && !a->was_pressed;
}

void Input::feed_key(Key k, bool down) {
  const std::size_t i = idx(k);
  if (i == 0) return;
  // Only a real change marks an edge, so key repeat does not count as new presses. Both marks can
  // be set between two frames, which keeps a quick tap visible although the key is up again.
  if (down && !state_[i]) pending_down_[i] = true;
  if (!down && state_[i]) pending_up_[i] = true;
  state_[i] = down;
}

void Input::feed_mouse_button(int b, bool down) {
  if (!valid_button(b)) return;
  if (down && !mouse_state_[b]) mouse_pdown_[b] = true;
  if (!down && mouse_state_[b]) mouse_pup_[b] = true;
  mouse_state_[b] = down;
}

void Input::feed_touch(int finger_id, glm::vec2 position, TouchPhase phase) {
  pending_touches_.push_back(Touch{finger_id, position, {0.0f, 0.0f}, phase});
}

void Input::feed_axis(std::string_view name, std::string_view source, float value) {
  Axis* a = find_axis(name);
  if (!a) {
    // An unknown name becomes an axis without keys, driven by its sources alone. It was not found
    // above, so define_axis appends it and back() is the new one.
    define_axis(std::string(name), {});
    a = &axes_.back();
  }
  value = std::clamp(value, -1.0f, 1.0f);
  // Each source keeps one value, its latest, which stays in force until that source feeds another.
  for (auto& s : a->sources)
    if (s.first == source) {
      s.second = value;
      return;
    }
  a->sources.emplace_back(std::string(source), value);
}

void Input::release_all() {
  // Going through the feed methods gives every held key and button a normal release edge in the
  // next frame.
  for (std::size_t i = 0; i < kKeys; ++i) feed_key(static_cast<Key>(i), false);
  for (int b = 0; b < kButtons; ++b) feed_mouse_button(b, false);
  pad_buttons_.fill(false);
  for (auto& a : axes_)
    for (auto& s : a.sources) s.second = 0.0f;
}

void Input::begin_frame(float dt) {
  for (std::size_t i = 0; i < kKeys; ++i) {
    down_[i] = pending_down_[i];
    up_[i] = pending_up_[i];
    held_[i] = state_[i];
    pending_down_[i] = pending_up_[i] = false;
  }
  for (int b = 0; b < kButtons; ++b) {
    mouse_down_[b] = mouse_pdown_[b];
    mouse_up_[b] = mouse_pup_[b];
    mouse_held_[b] = mouse_state_[b];
    mouse_pdown_[b] = mouse_pup_[b] = false;
  }

  // Touches: a finger keeps its id while it is down; phases age from Began to Stationary.
  std::vector<Touch> next;
  // An Ended or Canceled touch has been shown for its frame and is dropped here.
  for (const Touch& t : touches_)
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
      next.push_back({t.finger_id, t.position, {0, 0}, TouchPhase::Stationary});
  // A finger that went down since the last frame shows Began for one whole frame: what it did after that
  // (a quick tap's Ended) waits for the next frame, so no reader misses the press.
  std::vector<Touch> later;
  std::vector<int> began;  // also fingers lifted in this batch: a new press of theirs waits a frame
  for (const Touch& fed : pending_touches_) {
    // Once one event of a finger is held back, its later ones in this batch are too, so their
    // order is kept. A tap fed as Began and Ended shows Began in this frame and Ended in the next.
    if (std::find(began.begin(), began.end(), fed.finger_id) != began.end()) {
      later.push_back(fed);
      continue;
    }
    // Without this, a new press in the same batch would overwrite the lift, and readers would
    // never see the finger leave.
    if (fed.phase == TouchPhase::Ended || fed.phase == TouchPhase::Canceled) began.push_back(fed.finger_id);
    auto it =
        std::find_if(next.begin(), next.end(), [&](const Touch& t) { return t.finger_id == fed.finger_id; });
    if (it == next.end()) {
      next.push_back(fed);
      if (fed.phase == TouchPhase::Began) began.push_back(fed.finger_id);
    } else {
      it->delta = fed.position - it->position;
      it->position = fed.position;
      // A second Began for a finger already listed is not a new press, so it reads as a move.
      it->phase = fed.phase == TouchPhase::Began ? TouchPhase::Moved : fed.phase;
    }
  }
  pending_touches_ = std::move(later);
  touches_ = std::move(next);

  for (auto& a : axes_) {
    const float from_keys = key_value(a);
    float analogue = 0.0f;
    // The source pushed furthest from zero wins; sources are not added up.
    for (const auto& s : a.sources)
      if (std::abs(s.second) > std::abs(analogue)) analogue = s.second;
    a.was_pressed = a.pressed_now;
    // Ties go to the keys, so a full key press beats a stick at 1. When both are 0 the key branch
    // eases a released stick's value back to rest.
    if (std::abs(analogue) > std::abs(from_keys)) {
      // A stick or an on-screen control is already analogue: no easing.
      a.raw = analogue;
      a.value = analogue;
    } else {
      a.raw = from_keys;
      float v = a.value;
      if (from_keys == 0.0f) {
        const float step = a.gravity * dt;
        // Stops at 0 instead of overshooting: with gravity 3 and dt 0.1 the step is 0.3, so 0.5
        // goes to 0.2 and then to 0.
        v = std::abs(v) <= step ? 0.0f : v - std::copysign(step, v);
      } else {
        if (v * from_keys < 0.0f) v = 0.0f;  // reversing snaps through zero
        v = std::clamp(v + from_keys * a.sensitivity * dt, -1.0f, 1.0f);
      }
      a.value = v;
    }
    // Uses raw, not the eased value, so a press registers at once; either direction counts, but
    // exactly 0.5 does not.
    a.pressed_now = std::abs(a.raw) > 0.5f;
  }
}

}  // namespace ks
