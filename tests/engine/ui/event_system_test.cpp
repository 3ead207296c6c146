// The event system: hit testing order and filters, clicks through the input service, swallowed clicks,
// touches, slider drags and dropdown lists.
#include "engine/ui/event_system.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/widget_group.h"
#include "tests/engine/ui/ui_fixture.h"

namespace ks {
namespace {

// Checks which widget a screen point hits and what a press, drag or release there does. Tests
// either ask the event system directly with widget_at and click_at, or feed mouse and touch events
// to the input service and run a frame, which is when those events take effect. Clicks show up in
// two places: the fixture's buttons add to a map by name, and the probe component counts the
// pointer-click hook on its own object. Slider and dropdown tests also record the change notices,
// so a missing or repeated one shows.
class ClickProbe : public Component {
 public:
  KS_COMPONENT(ClickProbe)
  int clicks = 0;

 protected:
  void on_pointer_click() override { ++clicks; }
};

// Click counts live in the fixture and not in the buttons, so they can still be read after a
// button is destroyed.
class EventSystemTest : public test::UiTest {
 protected:
  EventSystemTest() : events_(engine().create_object("EventSystem").add_component<EventSystem>()) {
    // One frame runs before each test body, so the engine has already stepped with the event
    // system in place.
    engine().frame();
  }

  /// A button at `top_left` that counts its clicks in `clicks[name]`.
  Button& button(const std::string& name, glm::vec2 top_left, glm::vec2 size, SceneObject* parent = nullptr) {
    // With a parent given, the position counts from the parent's top left corner, not the
    // screen's.
    Button& b = rect(name, top_left, size, parent).add_component<Button>();
    // The name is captured by value because the reference parameter ends with this call, while the
    // action runs later.
    b.on_click.add("count " + name, [this, name] { ++clicks_[name]; });
    return b;
  }
  // A name that was never clicked gets a fresh 0 from the map, and so does a misspelt one.
  int clicks(const std::string& name) { return clicks_[name]; }

  // Press and release fall in separate frames. The pointer stays at the given point afterwards,
  // which matters to a test that presses again without moving it.
  void mouse_tap(glm::vec2 at) {
    engine().input().feed_mouse_position(at);
    engine().input().feed_mouse_button(0, true);
    engine().frame();
    engine().input().feed_mouse_button(0, false);
    engine().frame();
  }
  static glm::vec2 centre(const SceneObject& o) { return screen_rect(o).center(); }

  EventSystem& events_;
  std::map<std::string, int> clicks_;
};

TEST_F(EventSystemTest, TopmostWidgetTakesThePointer) {
  SceneObject& under = button("Under", {0, 0}, {200, 200}).object();
  SceneObject& over = button("Over", {100, 100}, {200, 200}).object();  // later sibling: on top
  SceneObject& child = button("Child", {0, 0}, {50, 50}, &under).object();
  EXPECT_EQ(events_.widget_at({50, 50}), &under);
  // Both squares cover this point, Under spanning 0 to 200 and Over 100 to 300, so sibling order
  // decides.
  EXPECT_EQ(events_.widget_at({150, 150}), &over);
  EXPECT_EQ(events_.widget_at({10, 10}), &child) << "children lie over their parent";
  EXPECT_EQ(events_.widget_at({400, 400}), nullptr);

  // A second canvas sorted higher covers the first one, whatever the scene order.
  auto& top = engine().create_object("TopCanvas").add_component<Canvas>();
  // At scale 1 the popup's units match screen pixels, so it covers 120 to 140 on both axes.
  top.set_scale_factor(1.0f);
  SceneObject& popup = rect("Popup", {120, 120}, {20, 20}, &top.object());
  popup.add_component<Image>();
  // This canvas was created later, so only its sort order can put it beneath the first one here.
  top.sort_order = -1;
  EXPECT_EQ(events_.widget_at({125, 125}), &over);
  top.sort_order = 1;
  EXPECT_EQ(events_.widget_at({125, 125}), &popup);
}

// Both objects cover the same square, so whenever Front lets the pointer through, the hit falls to
// Back.
TEST_F(EventSystemTest, InactiveAndPassThroughObjectsAreSkipped) {
  SceneObject& back = button("Back", {0, 0}, {200, 200}).object();
  SceneObject& front = rect("Front", {0, 0}, {200, 200});
  struct Case {
    const char* what;
    std::function<void()> setup;
    bool front_hit;
  };
  // The rows build on each other: each setup changes the same Front object and leaves it that way
  // for the next. The text row, for example, only proves something because the row before made the
  // image stop taking the pointer. Reordering or removing a row changes what later ones test.
  const Case cases[] = {
      {"a raycast image stops the pointer", [&] { front.add_component<Image>(); }, true},
      {"an image that is not a raycast target", [&] { get<Image>(front).raycast_target = false; }, false},
      {"a plain text lets it through", [&] { front.add_component<Text>("label"); }, false},
      {"a raycast text stops it", [&] { get<Text>(front).raycast_target = true; }, true},
      {"a disabled text", [&] { get<Text>(front).set_enabled(false); }, false},
      {"an image again", [&] { get<Image>(front).raycast_target = true; }, true},
      {"the object switched off", [&] { front.set_active(false); }, false},
      {"on again", [&] { front.set_active(true); }, true},
      {"faded right out by its panel tween", [&] { get<UiRect>(front).alpha = 0.0f; }, false},
      {"barely visible, on its way in", [&] { get<UiRect>(front).alpha = 0.05f; }, true},
      {"a group that lets the pointer through",
       [&] { front.add_component<WidgetGroup>().blocks_raycasts = false; }, false},
  };
  for (const Case& c : cases) {
    // Runs before the query, with no frame between, so hit testing has to read the current state
    // and not a copy from the last frame.
    c.setup();
    EXPECT_EQ(events_.widget_at({100, 100}), c.front_hit ? &front : &back) << c.what;
  }

  // A group that ignores its parents blocks again inside one that lets the pointer through.
  SceneObject& inner = rect("Inner", {0, 0}, {50, 50}, &front);
  inner.add_component<Image>();
  // Front's group from the last row still lets the pointer through and covers its children, so
  // even a raycast image inside it is passed over.
  EXPECT_EQ(events_.widget_at({10, 10}), &back);
  auto& g = inner.add_component<WidgetGroup>();
  // Cuts the link to Front's group, leaving this group's own blocking setting to decide.
  g.ignore_parent_groups = true;
  EXPECT_EQ(events_.widget_at({10, 10}), &inner);
}

TEST_F(EventSystemTest, MouseClickAtTheCentreRunsTheActionsOnce) {
  Button& play = button("Play", {300, 200}, {200, 80});
  ClickProbe& probe = play.object().add_component<ClickProbe>();
  EXPECT_TRUE(play.current_color() == play.normal_color);

  engine().input().feed_mouse_position(centre(play.object()));
  engine().input().feed_mouse_button(0, true);
  engine().frame();
  // Pressed state and colour change on the way down, before any action has run.
  EXPECT_TRUE(play.pressed());
  EXPECT_TRUE(play.current_color() == play.pressed_color);
  EXPECT_EQ(clicks("Play"), 0) << "a click needs the pointer to come up";
  // A frame with the button simply held must neither click nor release.
  engine().frame();
  engine().input().feed_mouse_button(0, false);
  engine().frame();
  EXPECT_EQ(clicks("Play"), 1);
  EXPECT_EQ(probe.clicks, 1) << "the object's pointer-click hooks hear it too";
  EXPECT_FALSE(play.pressed());
  // An idle frame after the release shows that the click is not repeated.
  engine().frame();
  EXPECT_EQ(clicks("Play"), 1);

  // Down and up between two frames is a tap, too.
  engine().input().feed_mouse_button(0, true);
  // Reading only the final button state would find it up and miss this tap, so both edges have to
  // survive until the frame.
  engine().input().feed_mouse_button(0, false);
  engine().frame();
  EXPECT_EQ(clicks("Play"), 2);
}

// A click needs press and release on the same widget: A gets only the press and B only the
// release, so neither counts.
TEST_F(EventSystemTest, UpOnAnotherWidgetIsNoClick) {
  button("A", {0, 0}, {100, 100});
  button("B", {200, 0}, {100, 100});
  engine().input().feed_mouse_position({50, 50});
  engine().input().feed_mouse_button(0, true);
  engine().frame();
  // Move and release arrive in the same frame, so the release must be judged at the new position.
  engine().input().feed_mouse_position({250, 50});
  engine().input().feed_mouse_button(0, false);
  engine().frame();
  EXPECT_EQ(clicks("A") + clicks("B"), 0);

  // A button destroyed while held clicks nothing when the pointer comes up on its place.
  SceneObject& c = button("C", {400, 0}, {100, 100}).object();
  engine().input().feed_mouse_position({450, 50});
  engine().input().feed_mouse_button(0, true);
  engine().frame();
  // The reference c must not be used from here on; the final check goes by name.
  engine().destroy(c);
  // Lets a frame pass with the pointer still held and its target gone, before the release arrives.
  engine().frame();
  engine().input().feed_mouse_button(0, false);
  engine().frame();
  EXPECT_EQ(clicks("C"), 0);
}

TEST_F(EventSystemTest, NonInteractableButtonsDoNothingAndSwallowTheClick) {
  button("Below", {0, 0}, {400, 400});
  // Covers 100 to 200 on both axes, wholly inside Below, so each tap at {150, 150} has both under
  // it.
  Button& top = button("Top", {100, 100}, {100, 100});
  ClickProbe& probe = top.object().add_component<ClickProbe>();

  top.interactable = false;
  EXPECT_TRUE(top.current_color() == top.disabled_color);
  EXPECT_FALSE(top.click());
  mouse_tap({150, 150});
  // The result tells whether something was clicked, so a swallowed click reads as false although a
  // widget was hit.
  EXPECT_FALSE(events_.click_at({150, 150}));
  EXPECT_EQ(clicks("Top"), 0);
  EXPECT_EQ(clicks("Below"), 0) << "what lies under a disabled button gets nothing";
  EXPECT_EQ(probe.clicks, 0);

  // Interactable itself but inside a group that is not.
  top.interactable = true;
  SceneObject& holder = top.object();
  // The group sits on the canvas, above both buttons, so it switches off Below as well as Top.
  auto& group = canvas_->object().add_component<WidgetGroup>();
  group.interactable = false;
  EXPECT_FALSE(top.click());
  mouse_tap({150, 150});
  EXPECT_EQ(clicks("Top"), 0);
  EXPECT_EQ(clicks("Below"), 0);
  EXPECT_FALSE(effective_interactable(holder));

  group.set_enabled(false);  // a disabled group has no say
  EXPECT_TRUE(events_.click_at({150, 150}));
  EXPECT_EQ(clicks("Top"), 1);
  EXPECT_EQ(probe.clicks, 1);

  // Switched off: neither click() nor a finger reaches it, and the one below shows through.
  holder.set_active(false);
  // The component is still there while its object is inactive, so it can be asked and has to
  // refuse.
  EXPECT_FALSE(top.click());
  mouse_tap({150, 150});
  EXPECT_EQ(clicks("Top"), 1);
  // An inactive button is no longer hit at all, unlike a non-interactable one, which still takes
  // the pointer.
  EXPECT_EQ(clicks("Below"), 1);
}

TEST_F(EventSystemTest, GraphicsInsideAButtonClickTheButton) {
  Button& b = button("Buy", {100, 100}, {200, 100});
  // Offset from the button's corner, so on screen it spans 110 to 150 and the point {120, 120}
  // lies on it.
  SceneObject& icon = rect("Icon", {10, 10}, {40, 40}, &b.object());
  icon.add_component<Image>();
  // Plain text lets the pointer through; without the flag the point on the label would hit the
  // button itself and prove nothing.
  rect("Label", {60, 10}, {100, 40}, &b.object()).add_component<Text>("Buy").raycast_target = true;
  // The hit goes up from the graphic to the control that holds it, so the answer is the button and
  // not the icon.
  EXPECT_EQ(events_.widget_at({120, 120}), &b.object());
  EXPECT_EQ(events_.widget_at({180, 120}), &b.object());
  EXPECT_TRUE(events_.click_at({120, 120}));
  EXPECT_EQ(clicks("Buy"), 1);

  // A plain graphic with no control above it takes the pointer-click itself.
  SceneObject& art = rect("Art", {600, 100}, {100, 100});
  art.add_component<Image>();
  ClickProbe& probe = art.add_component<ClickProbe>();
  EXPECT_TRUE(events_.click_at({650, 150}));
  EXPECT_EQ(probe.clicks, 1);
}

TEST_F(EventSystemTest, TouchesClickByFinger) {
  button("Left", {0, 0}, {100, 100});
  button("Right", {300, 0}, {100, 100});
  Input& in = engine().input();
  // Two fingers at once, lifted in the other order.
  in.feed_touch(1, {50, 50}, TouchPhase::Began);
  // Each finger id keeps its own pressed widget. With one shared slot this press would replace the
  // first, and lifting finger 1 would not click Left.
  in.feed_touch(2, {350, 50}, TouchPhase::Began);
  engine().frame();
  in.feed_touch(2, {350, 50}, TouchPhase::Ended);
  engine().frame();
  EXPECT_EQ(clicks("Right"), 1);
  EXPECT_EQ(clicks("Left"), 0);
  in.feed_touch(1, {50, 50}, TouchPhase::Ended);
  engine().frame();
  EXPECT_EQ(clicks("Left"), 1);

  // A tap that began and ended between two frames: input shows the press for a frame, the lift the next.
  in.feed_touch(3, {50, 50}, TouchPhase::Began);
  in.feed_touch(3, {50, 50}, TouchPhase::Ended);
  engine().frame();
  // Still 1, because only the press has been seen. The mouse differs: its press and release fed
  // together click within one frame.
  EXPECT_EQ(clicks("Left"), 1);
  engine().frame();
  EXPECT_EQ(clicks("Left"), 2);

  // A cancelled touch clicks nothing.
  in.feed_touch(4, {350, 50}, TouchPhase::Began);
  engine().frame();
  // Ends at the same point where an ordinary lift would have clicked, so only the phase makes the
  // difference.
  in.feed_touch(4, {350, 50}, TouchPhase::Canceled);
  engine().frame();
  EXPECT_EQ(clicks("Right"), 1);
}

TEST_F(EventSystemTest, SliderFollowsTheDraggedPointer) {
  Slider& s = rect("Volume", {100, 100}, {200, 20}).add_component<Slider>();
  // The slider is 200 wide from x = 100, so each 20 pixels stand for one unit of this range.
  s.set_range(0.0f, 10.0f);
  std::vector<float> heard;
  s.on_value_changed.subscribe(nullptr, [&](float v) { heard.push_back(v); });
  Input& in = engine().input();
  // x = 150 is 50 of 200 pixels along, a quarter of the range, which gives 2.5.
  in.feed_mouse_position({150, 110});
  in.feed_mouse_button(0, true);
  engine().frame();
  EXPECT_FLOAT_EQ(s.value(), 2.5f);
  in.feed_mouse_position({250, 300});  // off the slider: only x counts while held
  engine().frame();
  EXPECT_FLOAT_EQ(s.value(), 7.5f);
  // Far past the right end at x = 300, so the value stops at the top of the range.
  in.feed_mouse_position({900, 300});
  engine().frame();
  EXPECT_FLOAT_EQ(s.value(), 10.0f);
  in.feed_mouse_button(0, false);
  engine().frame();
  in.feed_mouse_position({100, 110});
  engine().frame();
  EXPECT_FLOAT_EQ(s.value(), 10.0f) << "a released pointer moves nothing";
  // One notice for each change: the release and the move after it add none.
  EXPECT_EQ(heard, (std::vector<float>{2.5f, 7.5f, 10.0f}));

  s.interactable = false;
  // The pointer still rests at x = 100, where a working slider would jump to 0, so an unchanged 10
  // shows the press was ignored.
  in.feed_mouse_button(0, true);
  engine().frame();
  EXPECT_FLOAT_EQ(s.value(), 10.0f);
}

TEST_F(EventSystemTest, DropdownOpensPicksAndCloses) {
  // The closed box spans y = 100 to 140. The open list goes on below it in rows of the same
  // height: Low from 140, Medium from 180 and High from 220 to 260.
  Dropdown& d = rect("Quality", {100, 100}, {200, 40}).add_component<Dropdown>();
  d.set_options({"Low", "Medium", "High"});
  button("Under", {100, 140}, {200, 200});  // where the list unfolds
  std::vector<int> heard;
  d.on_value_changed.subscribe(nullptr, [&](int v) { heard.push_back(v); });

  EXPECT_TRUE(events_.click_at({150, 120}));
  ASSERT_TRUE(d.is_open());
  // y = 210 is in the Medium row and also on the button, which starts at 140, so the list has to
  // win over a later sibling.
  EXPECT_EQ(events_.widget_at({150, 210}), &d.object()) << "the open list covers the button under it";
  mouse_tap({150, 230});  // third option: 100 + 40 * 3 .. + 40
  EXPECT_FALSE(d.is_open());
  EXPECT_EQ(d.value(), 2);
  EXPECT_EQ(d.selected_text(), "High");
  EXPECT_EQ(clicks("Under"), 0);

  EXPECT_TRUE(events_.click_at({150, 120}));
  EXPECT_FALSE(events_.click_at({600, 400})) << "a tap off the list only closes it";
  EXPECT_FALSE(d.is_open());
  // Closing without a pick sends no notice.
  EXPECT_EQ(heard, (std::vector<int>{2}));

  // The old value 2 has no entry in a list of one, so it drops to 0 and listeners hear the change.
  d.set_options({"Only"});
  EXPECT_EQ(d.value(), 0);
  EXPECT_EQ(heard, (std::vector<int>{2, 0}));
}

// Two active event systems share one input service; if both read it, a single tap would count
// twice.
TEST_F(EventSystemTest, OnlyOneEventSystemReadsInput) {
  auto& second = engine().create_object("EventSystem2").add_component<EventSystem>();
  button("Play", {0, 0}, {100, 100});
  mouse_tap({50, 50});
  EXPECT_EQ(clicks("Play"), 1);
  EXPECT_EQ(EventSystem::current(), &events_);
  // Switching the object off is enough to give up the role; the component is neither removed nor
  // destroyed.
  events_.object().set_active(false);
  mouse_tap({50, 50});
  // Exactly one more click shows that the second system took over and the first stopped reading.
  EXPECT_EQ(clicks("Play"), 2) << "the next one takes over";
  EXPECT_EQ(EventSystem::current(), &second);
}

}  // namespace
}  // namespace ks
