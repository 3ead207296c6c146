// The shared helpers: count-ups and tweens frame by frame, delayed switches that outlive their caller,
// the weighted choice, edit distance and closest match, and the colour conversions.
#include "src/ui/utilities.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "src/ads/offline_ads_data.h"
#include "tests/support/engine_fixture.h"

namespace {

using ks::Ref;

// Starts routines and records what a text shows after each frame.
class Host : public ks::Component {
 public:
  // The class adds nothing to Component: tests borrow its start_routine, and the recording is done
  // by UtilitiesTest::shown().
  KS_COMPONENT(Host)
};

// Each test gets its own engine and a host to start routines on. The base class is built first,
// which is why the constructor can already call engine(). The host belongs to that engine, so the
// reference must not be used once its object is destroyed.
class UtilitiesTest : public ks::test::EngineTest {
 protected:
  UtilitiesTest() : host(engine().create_object("Host").add_component<Host>()) {}

  // Repeated calls may create several objects of the same name; tests tell them apart by the
  // returned reference, never by a lookup.
  ks::Text& label(const char* name = "Label") {
    return engine().create_object(name).add_component<ks::Text>();
  }

  // Runs frames of `dt` and collects each new text shown, until nothing changes for a while.
  std::vector<std::string> shown(ks::Text& t, double dt, int frames = 40) {
    // The text on show at entry is the starting point and is not collected, so a caller that wants
    // it has to add it first. A value that stays for several frames is collected once.
    std::vector<std::string> out;
    std::string last = t.text();
    for (int i = 0; i < frames; ++i) {
      if (t.text() != last) out.push_back(last = t.text());
      engine().frame(dt);
    }
    // The loop reads before it runs a frame, so what the last frame wrote is seen only here.
    if (t.text() != last) out.push_back(t.text());
    return out;
  }

  Host& host;
};

// The step is the frame time times the target over the duration, cut to a whole number: 0.125 *
// 100 / 1 gives 12, so 96 is followed by 108, clamped to 100. It is a share of the target, not of
// the distance: from 90 the step is still 12 and the first value is already 100. Equal ends write
// nothing.
TEST_F(UtilitiesTest, CountUpStepsByAShareOfTheTargetAndClampsOnIt) {
  struct Case {
    int from, to;
    float duration;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases{
      {0, 100, 1.0f, {"12", "24", "36", "48", "60", "72", "84", "96", "100"}},
      {90, 100, 1.0f, {"100"}},
      {5, 5, 1.0f, {}},
      {-30, 2, 1.0f, {"0", "1", "2"}},   // the first value is clamped to 0; a step of 0 becomes 1
      {0, 3, 1000.0f, {"1", "2", "3"}},  // a step that truncates to 0 still moves by 1
  };
  for (const Case& c : cases) {
    ks::Text& t = label();
    // A text no count can produce, so a case that writes nothing is told apart from one that
    // writes its starting number.
    t.set_text("start");
    // The routine's first step runs inside start_routine and uses the time of the frame before it.
    // This frame makes that time 0.125 s, as in the frames that follow.
    engine().frame(0.125);
    host.start_routine(
        Utilities::CountUpToTarget(std::vector<Ref<ks::Text>>{t}, c.from, c.to, c.duration, 0.0f, ""));
    std::vector<std::string> got;
    // The first value is already on the label here, and shown() would take it as its starting
    // point and leave it out.
    if (t.text() != "start") got.push_back(t.text());
    const auto rest = shown(t, 0.125);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, c.want) << c.from << " to " << c.to;
  }
}

// The list version counts in game time: 0.125 s at a scale of 1e-6 gives a step that truncates to
// 0 and is raised to 1. The single version counts in real time and keeps its step of 12. The last
// argument is put before each number.
TEST_F(UtilitiesTest, PausedCountUpOfTheListMovesByOneWhileTheSingleLabelKeepsItsPace) {
  ks::Text& listed = label("Listed");
  ks::Text& single = label("Single");
  engine().time().set_time_scale(1e-6f);
  // Run after the scale is set, so the first step of both routines already sees the slowed frame
  // time.
  engine().frame(0.125);
  // The second entry is an empty reference, which the count-up has to pass over.
  host.start_routine(
      Utilities::CountUpToTarget(std::vector<Ref<ks::Text>>{listed, {}}, 0, 100, 1.0f, 0.0f, "x"));
  host.start_routine(Utilities::CountUpToTarget(Ref<ks::Text>(single), 0, 100, 1.0f, 0.0f, "x"));
  EXPECT_EQ(listed.text(), "x1");
  EXPECT_EQ(single.text(), "x12");
  engine().frame(0.125);
  EXPECT_EQ(listed.text(), "x2");
  EXPECT_EQ(single.text(), "x24");
}

TEST_F(UtilitiesTest, TweensShowOnEveryWidgetGivenAndEndWhereTheySay) {
  ks::SceneObject& o = engine().create_object("Widgets");
  auto& slider = o.add_component<ks::Slider>();
  auto& text = o.add_component<ks::Text>();
  auto& image = o.add_component<ks::Image>();
  // One tween drives all three widgets, each in its own way: a slider value, a written number and
  // a fill amount.
  host.start_routine(Utilities::Lerp(1.0f, 0.0f, 0.5f, 3.0f, slider, text, image));
  step(0.1);
  EXPECT_GT(image.fill_amount(), 0.0f);
  EXPECT_LT(image.fill_amount(), 1.0f);
  step(0.6);
  EXPECT_EQ(slider.value(), 0.0f);
  EXPECT_EQ(text.text(), "0");
  EXPECT_EQ(image.fill_amount(), 0.0f);

  // Upward only: from 1 to 0 shows nothing; from 0.1 to 0.7 lands exactly on 0.7.
  text.set_text("untouched");
  // Empty braces stand for widgets not given; here only the text could show a change.
  host.start_routine(Utilities::Lerping_Float(1.0f, 0.0f, 1.0f, 0.0f, {}, text, {}, 0.01f));
  step(1.0);
  EXPECT_EQ(text.text(), "untouched");
  // The 0.2 is the delay. During it the slider keeps its initial 0 and does not even show the
  // starting 0.1. The end is compared exactly, so a remainder left by adding 0.01 steps would
  // fail.
  host.start_routine(Utilities::Lerping_Float(0.1f, 0.7f, 2.0f, 0.2f, slider, {}, {}, 0.01f));
  step(0.1);
  EXPECT_EQ(slider.value(), 0.0f);  // still in its delay
  step(1.0);
  EXPECT_EQ(slider.value(), 0.7f);
  EXPECT_TRUE(engine().log().has_line("OK"));
}

// Exact equality at the end holds only if the mover is set onto the target; easing alone would
// stop just short of it.
TEST_F(UtilitiesTest, LerpingFollowsTheTargetAndSnapsOntoIt) {
  ks::SceneObject& mover = engine().create_object("Mover");
  ks::SceneObject& target = engine().create_object("Target");
  target.transform().local_position = {4, 0, 0};
  target.transform().set_local_euler_angles({0, 90, 0});
  host.start_routine(Utilities::Lerping(mover, target, 2.0f, false));
  step(0.2);
  const float x = mover.transform().position().x;
  EXPECT_GT(x, 0.0f);
  EXPECT_LT(x, 4.0f);
  // The changed height must show up in the final position, which proves that the target is read
  // during the journey and not once at its start.
  target.transform().local_position = {4, 2, 0};  // moved on the way
  step(3.0);
  EXPECT_EQ(mover.transform().position(), glm::vec3(4, 2, 0));
  // For unit quaternions a dot product of 1 means the same rotation, so the mover has taken over
  // the target's turn of 90 degrees as well.
  EXPECT_NEAR(glm::dot(mover.transform().rotation(), target.transform().rotation()), 1.0f, 1e-5f);

  // Already there: a journey of zero snaps without dividing by it.
  ks::SceneObject& still = engine().create_object("Still");
  still.transform().local_position = {4, 2, 0};
  host.start_routine(Utilities::Lerping(still, target, 1.0f, true));
  step(0.1);
  EXPECT_EQ(still.transform().position(), glm::vec3(4, 2, 0));
  // Dividing zero by a zero distance would give NaN, which then spreads through the position.
  EXPECT_FALSE(std::isnan(still.transform().position().x));
}

TEST_F(UtilitiesTest, DelayedSwitchesWaitInRealTimeAndTheSwitchOffOutlivesItsCaller) {
  ks::SceneObject& blink = engine().create_object("Blink");
  blink.set_active(false);
  // Both waits are zero, yet each still needs the engine to run, hence the two frames before the
  // check.
  host.start_routine(Utilities::TurnOn_Obejct_For_A_While(blink, 0.0f, 0.0f));
  engine().frame(0.016);
  engine().frame(0.016);
  EXPECT_FALSE(blink.active_self());  // on, then off again after the second wait

  ks::SceneObject& lamp = engine().create_object("Lamp");
  engine().time().set_time_scale(0.0f);  // real-time waits run on in a frozen game
  // Called directly and not through host.start_routine, so the routine does not hang on the host
  // and survives the next line.
  Utilities::TurnOff_Obejct_After_A_While(lamp, 0.5f);
  // From here on the host reference is dead; the later routines are started on another component.
  engine().destroy(host.object());  // the caller goes; the switch-off still happens
  step(0.4);
  EXPECT_TRUE(lamp.active_self());
  step(0.2);
  EXPECT_FALSE(lamp.active_self());

  bool called = false;
  ks::Component& other = engine().create_object("Other").add_component<Host>();
  other.start_routine(Utilities::Call_A_Funtion_After_A_Delay([&called] { called = true; }, 0.3f));
  // Comes due inside the first 0.2 s step, so the empty function is reached while the test still
  // runs.
  other.start_routine(Utilities::Call_A_Funtion_After_A_Delay({}, 0.1f));  // none given: nothing to call
  step(0.2);
  EXPECT_FALSE(called);
  step(0.2);
  EXPECT_TRUE(called);
}

// The weighted choice reads only promotionFrequency, so any type with that field will do, and this
// one keeps the cases short.
struct Promo {
  float promotionFrequency;
};

TEST(UtilitiesChoice, WeightedPickTakesTheFirstEntryWhoseRunningSumReachesTheDraw) {
  const std::vector<Promo> three{{50}, {30}, {20}};
  struct Case {
    float draw;
    int want;
  };
  // The running sums are 0.5, 0.8 and 1.0. A draw equal to a sum still belongs to that entry, so
  // 0.5 picks the first and 0.5001 the second. A draw beyond the last sum, such as 7, falls to the
  // last entry.
  for (const Case& c :
       {Case{0.0f, 0}, {0.5f, 0}, {0.5001f, 1}, {0.8f, 1}, {0.8001f, 2}, {1.0f, 2}, {7.0f, 2}})
    EXPECT_EQ(Utilities::pick_by_weight(three, c.draw) - three.data(), c.want) << c.draw;
  const std::vector<Promo> zero_first{{0}, {100}};
  // A sum of 0 already reaches a draw of exactly 0, so an entry of no weight can be picked at that
  // one value.
  EXPECT_EQ(Utilities::pick_by_weight(zero_first, 0.0f), &zero_first[0]);
  EXPECT_EQ(Utilities::pick_by_weight(zero_first, 0.01f), &zero_first[1]);
  EXPECT_EQ(Utilities::pick_by_weight(std::vector<Promo>{}, 0.0f), nullptr);

  // Drawn: the chances follow the weights, which need not add up to 100.
  ks::Random random(7);
  const std::vector<Promo> light{{1}, {3}};
  int second = 0;
  // The second entry holds 3 of 4 parts, hence 0.75. Over 4000 draws the standard deviation of the
  // share is about 0.007, so 0.03 leaves wide room, and the fixed seed makes the run repeatable.
  for (int i = 0; i < 4000; ++i)
    second += Utilities::Get_An_Ad_Based_On_Probablity(light, random) == &light[1];
  EXPECT_NEAR(second / 4000.0, 0.75, 0.03);
  EXPECT_EQ(Utilities::Get_An_Ad_Based_On_Probablity(std::vector<Promo>{}, random), nullptr);

  // The cross-promotion's own entries.
  std::vector<Game_Cross_Promotion_Data> games(2);
  games[0].promotionFrequency = 0.0f;
  games[1].promotionFrequency = 100.0f;
  EXPECT_EQ(Utilities::pick_by_weight(games, 0.3f), &games[1]);
}

TEST(UtilitiesStrings, EditDistanceAndClosestMatch) {
  struct Case {
    const char *a, *b;
    int want;
  };
  // Case counts as a difference. Length is counted in UTF-16 units, not bytes: the accented letter
  // takes two bytes but costs one edit, while the four-byte character costs two. The pair flaw and
  // lawn needs one deletion and one insertion.
  for (const Case& c : {Case{"book", "back", 2},
                        {"flaw", "lawn", 2},
                        {"", "abc", 3},
                        {"abc", "", 3},
                        {"", "", 0},
                        {"a", "A", 1},
                        {"caf\xC3\xA9", "cafe", 1},
                        {"\xF0\x9F\x98\x80", "", 2}})
    EXPECT_EQ(Utilities::LevenshteinDistance(c.a, c.b), c.want) << c.a << " / " << c.b;
  // The result points into the list passed in, so the lists are kept in locals that outlive the
  // check. The distances from "flaw" are 3, 2 and 1.
  const std::vector<std::string> words{"lane", "lawn", "flaws"};
  EXPECT_EQ(*Utilities::FindClosestMatch("flaw", words), "flaws");
  const std::vector<std::string> tie{"bark", "back"};
  EXPECT_EQ(Utilities::FindClosestMatch("book", tie), &tie[0]);  // both at 2: the first
  EXPECT_EQ(Utilities::FindClosestMatch("book", {}), nullptr);
}

// Hue is a fraction of a full turn, so a third is green and two thirds are blue.
TEST(UtilitiesColour, HueSaturationValueBothWaysWithTheHueWrappingRound) {
  struct Case {
    float h, s, v;
    glm::vec3 rgb;
  };
  for (const Case& c : {Case{0.0f, 1.0f, 1.0f, {1, 0, 0}},
                        {1.0f / 3.0f, 1.0f, 1.0f, {0, 1, 0}},
                        {2.0f / 3.0f, 1.0f, 0.5f, {0, 0, 0.5f}},
                        {0.0f, 0.0f, 0.25f, {0.25f, 0.25f, 0.25f}}}) {
    const glm::vec4 got = Utilities::hsv_to_rgb(c.h, c.s, c.v);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.rgb[i], 1e-5f) << c.h;
    EXPECT_EQ(got.a, 1.0f);
    // Values no conversion returns, so an output left unwritten cannot pass.
    float h = -1, s = -1, v = -1;
    Utilities::Get_HSLA_Values_From_Color(glm::vec4(c.rgb, 0.3f), h, s, v);
    EXPECT_NEAR(v, c.v, 1e-5f);
    EXPECT_NEAR(s, c.s, 1e-5f);
    // Grey has no hue, so whatever comes back for it is not compared.
    if (c.s > 0) {
      EXPECT_NEAR(h, c.h, 1e-5f);
    }
  }
  // A full turn is red again, and just below it is nearly red with a touch of blue.
  const glm::vec4 wrapped = Utilities::hsv_to_rgb(1.0f, 1.0f, 1.0f);
  EXPECT_NEAR(wrapped.r, 1.0f, 1e-5f);
  EXPECT_NEAR(wrapped.b, 0.0f, 1e-5f);
  float h = 0, s = 0, v = 0;
  // Blue above green puts the hue just below zero: (0 - 0.06) / 6 = -0.01, which must wrap to 0.99
  // and not stay negative.
  Utilities::Get_HSLA_Values_From_Color({1.0f, 0.0f, 0.06f, 1.0f}, h, s, v);
  EXPECT_GT(h, 0.98f);
  EXPECT_LT(h, 1.0f);
  // With black the largest channel is 0, and saturation, a share of it, must come out as 0 and not
  // as 0 / 0.
  Utilities::Get_HSLA_Values_From_Color({0, 0, 0, 1}, h, s, v);
  EXPECT_EQ(s, 0.0f);
  // Bright colours are kept, not clamped.
  EXPECT_NEAR(Utilities::hsv_to_rgb(0.0f, 0.0f, 2.0f).g, 2.0f, 1e-5f);
}

}  // namespace
