// Widget values and the state they report: slider clamping and change events, image fill, group
// alphas, and what dumps show.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/widget_group.h"
#include "tests/engine/ui/ui_fixture.h"

namespace ks {
namespace {

// Drives sliders, images, widget groups and buttons through their setters, then reads back the
// value, the events fired or the JSON that describe writes. Each widget hangs on a rect under the
// fixture's canvas, which is also where the path in the slider's log line comes from. No rendering
// or pointer input is involved: clicks and value changes are direct calls.
class WidgetsTest : public test::UiTest {};

TEST_F(WidgetsTest, SliderClampsRoundsAndFiresOnlyOnChange) {
  Slider& s = rect("Speed", {0, 0}, {200, 20}).add_component<Slider>();
  std::vector<float> heard;
  // A null owner ties this subscription to no scene object; the listener test below passes one to
  // show the difference.
  s.on_value_changed.subscribe(nullptr, [&](float v) { heard.push_back(v); });
  s.set_range(0.0f, 4.0f);

  struct Step {
    const char* what;
    void (*act)(Slider&);
    float value;
    bool fires;
  };
  // The steps share one slider and run in order, each starting from the value the last one left.
  // Moving or inserting a step can change which later ones fire: the second is silent only because
  // the first already set 1.25. Whole numbers stay on once switched on, so the last step rounds
  // too, and the clamp has the final word: no integer lies in 0.2 to 0.8, and 1 comes down to 0.8.
  const Step steps[] = {
      {"inside the range", [](Slider& x) { x.set_value(1.25f); }, 1.25f, true},
      {"the same again", [](Slider& x) { x.set_value(1.25f); }, 1.25f, false},
      {"above the maximum", [](Slider& x) { x.set_value(9.0f); }, 4.0f, true},
      {"above again: still the maximum", [](Slider& x) { x.set_value(5.0f); }, 4.0f, false},
      {"below the minimum", [](Slider& x) { x.set_value(-3.0f); }, 0.0f, true},
      {"not a number", [](Slider& x) { x.set_value(std::numeric_limits<float>::quiet_NaN()); }, 0.0f, false},
      {"normalized", [](Slider& x) { x.set_normalized_value(0.5f); }, 2.0f, true},
      {"without notify", [](Slider& x) { x.set_value_without_notify(3.3f); }, 3.3f, false},
      {"whole numbers round", [](Slider& x) { x.set_whole_numbers(true); }, 3.0f, true},
      {"whole numbers on a set", [](Slider& x) { x.set_value(1.6f); }, 2.0f, true},
      {"a narrower range pulls the value in", [](Slider& x) { x.set_range(0.0f, 1.0f); }, 1.0f, true},
      {"a range with no whole number in it", [](Slider& x) { x.set_range(0.2f, 0.8f); }, 0.8f, true},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    // Only the events of this step count, so whatever set_range or earlier steps fired does not
    // matter.
    const std::size_t before = heard.size();
    st.act(s);
    EXPECT_FLOAT_EQ(s.value(), st.value);
    EXPECT_EQ(heard.size(), before + (st.fires ? 1 : 0));
    // A failed EXPECT does not stop the test, so the empty check keeps back() from being called on
    // an empty vector.
    if (st.fires && !heard.empty()) {
      EXPECT_FLOAT_EQ(heard.back(), st.value);
    }
  }
  EXPECT_TRUE(engine().log().has_line("Slider Canvas/Speed: ignored a value that is not a number"));
}

TEST_F(WidgetsTest, SliderListenerGoneWithItsOwner) {
  Slider& s = rect("Speed", {0, 0}, {200, 20}).add_component<Slider>();
  SceneObject& listener = engine().create_object("Listener");
  int calls = 0;
  s.on_value_changed.subscribe(&listener, [&](float) { ++calls; });
  s.set_value(0.5f);
  engine().destroy(listener);
  engine().frame();
  // 0.7 differs from 0.5, so a listener still subscribed would be called a second time.
  s.set_value(0.7f);
  EXPECT_EQ(calls, 1);
}

TEST_F(WidgetsTest, ImageFillIsClamped) {
  Image& img = rect("Fuel", {0, 0}, {100, 20}).add_component<Image>();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Values outside 0 to 1 are pulled to the nearer end, and a NaN reads back as 0.
  const std::pair<float, float> cases[] = {
      {0.25f, 0.25f}, {1.5f, 1.0f}, {-0.1f, 0.0f}, {nan, 0.0f}, {1.0f, 1.0f}};
  for (auto [in, out] : cases) {
    img.set_fill_amount(in);
    EXPECT_FLOAT_EQ(img.fill_amount(), out) << in;
  }
}

TEST_F(WidgetsTest, GroupsCombineAlphaAndInteractivity) {
  SceneObject& panel = rect("Panel", {0, 0}, {400, 400});
  SceneObject& box = rect("Box", {0, 0}, {100, 100}, &panel);
  SceneObject& leaf = rect("Leaf", {0, 0}, {10, 10}, &box);
  auto& outer = panel.add_component<WidgetGroup>();
  outer.alpha = 0.5f;
  get<UiRect>(panel).alpha = 0.5f;  // a panel fade
  auto& inner = box.add_component<WidgetGroup>();
  inner.alpha = 0.5f;
  // Three halves multiply: outer group, inner group and the fade on the panel's UiRect, giving
  // 0.125.
  EXPECT_FLOAT_EQ(effective_alpha(leaf), 0.125f);
  outer.interactable = false;
  EXPECT_FALSE(effective_interactable(leaf));
  // This cuts off the groups above the box but not the box's own, so switching the inner group off
  // below still blocks the leaf.
  inner.ignore_parent_groups = true;
  EXPECT_TRUE(effective_interactable(leaf));
  EXPECT_FLOAT_EQ(effective_alpha(leaf), 0.25f) << "the outer group is ignored, the panel fade is not";
  inner.interactable = false;
  EXPECT_FALSE(effective_interactable(leaf));
}

TEST_F(WidgetsTest, DumpsShowTextFillAndWhatAButtonDoes) {
  SceneObject& o = rect("Claim", {0, 0}, {100, 40});
  Button& b = o.add_component<Button>();
  b.on_click.add("UIManager.ClaimReward", [] {});
  b.on_click.add("UIManager.PanelAnimOut(1stTimeReward)", [] {});
  o.add_component<Text>("Claim");
  o.add_component<Image>().set_fill_amount(0.5f);
  nlohmann::json out = nlohmann::json::object();
  // All components write into the same JSON object, so their keys end up side by side.
  for (std::size_t i = 0; i < o.component_count(); ++i) o.component(i).describe(out);
  EXPECT_EQ(out["text"], "Claim");
  EXPECT_EQ(out["fill"], 0.5f);
  EXPECT_EQ(out["interactable"], true);
  EXPECT_EQ(out["on_click"],
            nlohmann::json::array({"UIManager.ClaimReward", "UIManager.PanelAnimOut(1stTimeReward)"}));

  // The dump keeps the two apart: interactable reports the button's own flag, while clickable also
  // takes the component's enabled state into account.
  b.set_enabled(false);  // a disabled button component is not clickable whatever its flag says
  EXPECT_FALSE(b.click());
  b.describe(out);
  EXPECT_EQ(out["interactable"], true);
  EXPECT_EQ(out["clickable"], false);
}

}  // namespace
}  // namespace ks
