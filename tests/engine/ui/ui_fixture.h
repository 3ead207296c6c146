#pragma once
// An engine with a 1000x500 screen and a canvas at scale 1, and a helper that hangs rects under it.
#include <cstdlib>
#include <string>

#include "engine/ui/canvas.h"
#include "engine/ui/ui_rect.h"
#include "tests/support/engine_fixture.h"

namespace ks::test {

class UiTest : public EngineTest {
 protected:
  UiTest() {
    engine().app().set_screen_size(1000, 500);
    canvas_ = &engine().create_object("Canvas").add_component<Canvas>();
    canvas_->set_scale_factor(1.0f);
  }

  /// A child of `parent` (the canvas when null) with a UiRect of `size` whose top-left corner sits at
  /// `top_left` in the parent.
  SceneObject& rect(const std::string& name, glm::vec2 top_left, glm::vec2 size,
                    SceneObject* parent = nullptr) {
    SceneObject& o = engine().create_object(name, parent ? parent : &canvas_->object());
    o.add_component<UiRect>().set({0, 0}, {0, 0}, {0, 0}, top_left, size);
    return o;
  }

  /// The component of type T on `o`, which the test put there.
  template <class T>
  static T& get(const SceneObject& o) {
    T* t = o.get_component<T>();
    if (!t) std::abort();
    return *t;
  }

  Canvas* canvas_ = nullptr;
};

}  // namespace ks::test
