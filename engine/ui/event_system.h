#pragma once
// Maps the mouse and touches to widgets. Each frame it reads the input service, hit-tests the pointer
// against every live canvas of the loaded scenes, topmost first, and clicks a widget when a pointer goes
// up on the same widget it went down on.
//
// What takes the pointer: Buttons, Sliders, Dropdowns, and Images and Texts marked raycast_target, on
// active objects whose groups block raycasts. Canvases with a higher sort order lie on top, and within a
// canvas later siblings lie over earlier ones and children over their parents. A hit on a plain graphic
// goes to the nearest Button, Slider or Dropdown at or above it (a button's icon clicks the button);
// with none, to the graphic's own object. Whatever is hit stops the pointer, so a non-interactable button
// swallows the click and nothing under it gets it. An open dropdown list lies over everything.
//
// Several event systems may be live (one per scene); only one of them, the first live one, reads input.
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {

class Canvas;
class Dropdown;
class SceneObject;
class Slider;

class EventSystem : public Component {
 public:
  KS_COMPONENT(EventSystem)

  /// The event system that reads input this frame, or null.
  [[nodiscard]] static EventSystem* current();

  /// The object a pointer at `screen_point` (pixels, origin top left) would press now, or null when it
  /// hits nothing. While a dropdown list is open, a point on the list answers with the dropdown's object
  /// and any other point with null (a press there only closes the list).
  [[nodiscard]] SceneObject* widget_at(glm::vec2 screen_point) const;
  /// A tap at `screen_point`: a press and a release at once, outside the frame's input. Returns whether
  /// the widget hit took the click (a button ran its actions, a dropdown opened or picked, or an
  /// interactable object got its pointer-click hooks); false when nothing was hit or it was not
  /// interactable. A tap off an open dropdown list closes the list and returns false.
  bool click_at(glm::vec2 screen_point);

 protected:
  void on_enable() override;
  void on_update() override;
  void on_disable() override;

 private:
  struct Target {
    Ref<SceneObject> object;
    int option = -1;        // an option of an open dropdown's list
    Ref<Dropdown> dismiss;  // an open list the press fell outside of
  };
  struct Pointer {
    int id = 0;
    Target target;
  };
  static constexpr int kMouse = -1;

  [[nodiscard]] Target resolve(glm::vec2 screen_point) const;
  void collect_canvases() const;
  void press(int id, glm::vec2 at);
  void drag(int id, glm::vec2 at);
  void release(int id, glm::vec2 at);
  void cancel(int id);
  bool deliver(const Target& target);
  void end(std::vector<Pointer>::iterator it);
  [[nodiscard]] Pointer* pointer(int id);

  std::vector<Pointer> pointers_;
  mutable std::vector<std::pair<Canvas*, std::size_t>> canvases_;  // reused between hit tests
};

}  // namespace ks
