#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/single_instance.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/widget_group.h"

namespace ks {

namespace {

template <class T>
T* live(const SceneObject& o) {
  for (T* c : o.get_components<T>())
    if (c->is_active_and_enabled()) return c;
  return nullptr;
}

bool takes_pointer(const SceneObject& o) {
  if (live<Button>(o) || live<Slider>(o) || live<Dropdown>(o)) return true;
  for (const Image* i : o.get_components<Image>())
    if (i->raycast_target && i->is_active_and_enabled()) return true;
  for (const Text* t : o.get_components<Text>())
    if (t->raycast_target && t->is_active_and_enabled()) return true;
  return false;
}

bool is_canvas(const SceneObject& o) {
  const Canvas* c = o.get_component<Canvas>();
  return c && c->enabled();
}

// The topmost object under `p` (canvas units) in the subtree of `o`, drawn order reversed: later
// children first, each child's subtree before the object itself.
SceneObject* hit_in(SceneObject& o, const LayoutFrame& parent, glm::vec2 p, bool blocked, bool root) {
  if (!o.active_in_hierarchy()) return nullptr;
  if (!root && is_canvas(o)) return nullptr;  // a nested canvas is hit-tested on its own
  LayoutFrame frame = parent;
  if (!root)
    if (const UiRect* r = o.get_component<UiRect>()) {
      // A panel faded right out (waiting for its in-tween, or gone out and not yet switched off) cannot be
      // seen, so it cannot be pressed either: the pointer reaches what is drawn beneath it.
      if (r->alpha <= 0.0f) return nullptr;
      frame = layout_child(parent, r->placement());
    }
  if (const WidgetGroup* g = group_on(o))
    blocked = g->ignore_parent_groups ? !g->blocks_raycasts : blocked || !g->blocks_raycasts;
  for (std::size_t i = o.child_count(); i-- > 0;)
    if (SceneObject* hit = hit_in(o.child(i), frame, p, blocked, false)) return hit;
  if (!blocked && frame.canvas().contains(p) && takes_pointer(o)) return &o;
  return nullptr;
}

// A graphic's click goes to the control it belongs to.
SceneObject* owner_of(SceneObject& hit) {
  for (SceneObject* o = &hit; o; o = o->parent()) {
    if (live<Button>(*o) || live<Slider>(*o) || live<Dropdown>(*o)) return o;
    if (is_canvas(*o)) break;
  }
  return &hit;
}

void slide_to(Slider& s, glm::vec2 at) {
  const LayoutRect r = screen_rect(s.object());
  if (r.size.x <= 0.0f) return;
  s.set_normalized_value((at.x - r.position.x) / r.size.x);
}

}  // namespace

EventSystem* EventSystem::current() {
  EventSystem* e = SingleInstance<EventSystem>::get();
  return e && e->is_active_and_enabled() ? e : nullptr;
}

void EventSystem::on_enable() {
  if (!current()) SingleInstance<EventSystem>::set(this);
}

void EventSystem::on_disable() {
  while (!pointers_.empty()) end(pointers_.begin());
  if (SingleInstance<EventSystem>::get() == this) SingleInstance<EventSystem>::set(nullptr);
}

void EventSystem::collect_canvases() const {
  canvases_.clear();
  engine().walk_loaded([&](SceneObject& o) {
    if (!o.active_in_hierarchy()) return true;
    if (Canvas* c = o.get_component<Canvas>(); c && c->is_active_and_enabled())
      canvases_.emplace_back(c, canvases_.size());
    return true;
  });
  // Topmost first: higher sort order, then later in scene order.
  std::sort(canvases_.begin(), canvases_.end(), [](const auto& a, const auto& b) {
    if (a.first->sort_order != b.first->sort_order) return a.first->sort_order > b.first->sort_order;
    return a.second > b.second;
  });
}

EventSystem::Target EventSystem::resolve(glm::vec2 at) const {
  collect_canvases();
  // An open list covers everything; the topmost open one wins.
  for (const auto& [canvas, order] : canvases_) {
    std::vector<Dropdown*> open;
    canvas->object().get_components_in_children<Dropdown>(open);
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
      Dropdown* d = *it;
      if (!d->is_open() || !d->is_active_and_enabled()) continue;
      const int option = d->option_at(at);
      if (option >= 0) return {Ref<SceneObject>(d->object()), option, {}};
      return {{}, -1, Ref<Dropdown>(d)};
    }
  }
  for (const auto& [canvas, order] : canvases_) {
    const float scale = canvas->scale_factor();
    if (SceneObject* hit = hit_in(canvas->object(), LayoutFrame{canvas->rect()}, at / scale, false, true))
      return {Ref<SceneObject>(owner_of(*hit)), -1, {}};
  }
  return {};
}

SceneObject* EventSystem::widget_at(glm::vec2 screen_point) const {
  return resolve(screen_point).object.get();
}

bool EventSystem::deliver(const Target& target) {
  SceneObject* o = target.object.get();
  if (!o || !o->active_in_hierarchy()) return false;
  if (Dropdown* d = live<Dropdown>(*o)) {
    if (!d->can_click()) return false;
    if (target.option >= 0) {
      d->set_value(target.option);
      d->set_open(false);
    } else {
      d->set_open(!d->is_open());
    }
  } else if (Button* b = live<Button>(*o)) {
    if (!b->click()) return false;
  } else if (Slider* s = live<Slider>(*o)) {
    if (!s->can_drag()) return false;
  } else if (!effective_interactable(*o)) {
    return false;
  }
  // The click handlers above may have switched things off or destroyed components; hooks go only to what
  // is still live.
  std::vector<Ref<Component>> comps;
  for (std::size_t i = 0; i < o->component_count(); ++i) comps.emplace_back(&o->component(i));
  for (auto& ref : comps)
    if (Component* c = ref.get(); c && c->is_active_and_enabled()) HookCaller::pointer_click(*c);
  return true;
}

bool EventSystem::click_at(glm::vec2 screen_point) {
  const Target t = resolve(screen_point);
  if (Dropdown* d = t.dismiss.get()) {
    d->set_open(false);
    return false;
  }
  if (SceneObject* o = t.object.get())
    if (Slider* s = live<Slider>(*o); s && s->can_drag()) slide_to(*s, screen_point);
  return deliver(t);
}

EventSystem::Pointer* EventSystem::pointer(int id) {
  for (auto& p : pointers_)
    if (p.id == id) return &p;
  return nullptr;
}

void EventSystem::end(std::vector<Pointer>::iterator it) {
  if (SceneObject* o = it->target.object.get())
    if (Button* b = o->get_component<Button>(); b && b->pressed_ > 0) --b->pressed_;
  pointers_.erase(it);
}

void EventSystem::cancel(int id) {
  auto it = std::find_if(pointers_.begin(), pointers_.end(), [&](const Pointer& p) { return p.id == id; });
  if (it != pointers_.end()) end(it);
}

void EventSystem::press(int id, glm::vec2 at) {
  cancel(id);  // a press without a release (a lost event) starts over
  Target t = resolve(at);
  if (Dropdown* d = t.dismiss.get()) {
    d->set_open(false);  // the press only closes the list
    t = {};
  }
  if (SceneObject* o = t.object.get(); o && t.option < 0) {
    if (Button* b = live<Button>(*o); b && b->can_click()) ++b->pressed_;
    if (Slider* s = live<Slider>(*o); s && s->can_drag()) slide_to(*s, at);
  }
  pointers_.push_back({id, std::move(t)});
}

void EventSystem::drag(int id, glm::vec2 at) {
  Pointer* p = pointer(id);
  if (!p) return;
  if (SceneObject* o = p->target.object.get())
    if (Slider* s = live<Slider>(*o); s && s->can_drag()) slide_to(*s, at);
}

void EventSystem::release(int id, glm::vec2 at) {
  auto it = std::find_if(pointers_.begin(), pointers_.end(), [&](const Pointer& p) { return p.id == id; });
  if (it == pointers_.end()) return;
  drag(id, at);
  const Target down = it->target;
  end(it);
  if (!down.object) return;
  const Target up = resolve(at);
  if (up.object == down.object && up.option == down.option) deliver(down);
}

void EventSystem::on_update() {
  if (!current()) SingleInstance<EventSystem>::set(this);
  if (current() != this) return;
  const Input& in = engine().input();

  const glm::vec2 mouse = in.mouse_position();
  const bool down = in.mouse_button_down(0), up = in.mouse_button_up(0);
  if (down && up && pointer(kMouse)) {
    release(kMouse, mouse);  // let go and pressed again between two frames
    press(kMouse, mouse);
  } else {
    if (down) press(kMouse, mouse);
    if (up)
      release(kMouse, mouse);
    else if (in.mouse_button(0))
      drag(kMouse, mouse);
  }

  for (const Touch& t : in.touches()) {
    switch (t.phase) {
      case TouchPhase::Began:
        press(t.finger_id, t.position);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        drag(t.finger_id, t.position);
        break;
      case TouchPhase::Ended:
        // A finger that touched and lifted between two frames arrives as Ended alone: a whole tap.
        if (!pointer(t.finger_id)) press(t.finger_id, t.position);
        release(t.finger_id, t.position);
        break;
      case TouchPhase::Canceled:
        cancel(t.finger_id);
        break;
    }
  }
}

}  // namespace ks
