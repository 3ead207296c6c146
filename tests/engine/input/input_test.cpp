// Key edges per frame and the virtual axes the bike reads.
#include "engine/input/input.h"

#include <gtest/gtest.h>

namespace ks {
namespace {

// Feeds raw keys, axis values and touches to an Input with no engine around it and checks what the
// following frame shows. The order is the same throughout: feed, call begin_frame, then read. Time
// enters only as the argument of begin_frame, so eased axis values can be worked out by hand. The
// last test needs no Input and checks the names by which keys are looked up.
TEST(Input, ATapBetweenFramesIsDownForExactlyOneFrame) {
  Input in;
  in.feed_key(Key::Escape, true);
  in.feed_key(Key::Escape, false);
  // Press and release both came before this call, yet held, down and up all read true for the
  // frame; looking only at the final key state would lose the tap.
  in.begin_frame(1.0f / 60);
  EXPECT_TRUE(in.back_pressed());
  EXPECT_TRUE(in.key(Key::Escape));
  EXPECT_TRUE(in.key_up(Key::Escape));
  in.begin_frame(1.0f / 60);
  EXPECT_FALSE(in.back_pressed());
  EXPECT_FALSE(in.key(Key::Escape));
}

TEST(Input, AxesEaseTowardKeysAndSnapThroughZeroOnReversal) {
  Input in;
  in.feed_key(Key::Right, true);
  in.begin_frame(0.1f);
  EXPECT_FLOAT_EQ(in.axis_raw("Horizontal"), 1.0f);
  EXPECT_NEAR(in.axis("Horizontal"), 0.3f, 1e-5f);  // sensitivity 3 per second
  // Each frame adds 3 * 0.1 = 0.3, so the axis goes 0.6, 0.9 and then stops at the limit of 1.
  for (int i = 0; i < 5; ++i) in.begin_frame(0.1f);
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), 1.0f);

  in.feed_key(Key::Right, false);
  in.feed_key(Key::A, true);  // the other binding of the same axis
  // The value drops from 1 to 0 at once and then moves 0.3 the other way; easing down from 1 would
  // give 0.7.
  in.begin_frame(0.1f);
  EXPECT_NEAR(in.axis("Horizontal"), -0.3f, 1e-5f) << "reversing starts from zero";

  in.feed_key(Key::A, false);
  for (int i = 0; i < 2; ++i) in.begin_frame(0.1f);
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0.0f) << "gravity brings it back";
  EXPECT_FLOAT_EQ(in.axis("NoSuchAxis"), 0.0f);
}

TEST(Input, AnalogueSourcesWinOverIdleKeysAndButtonsEdge) {
  Input in;
  in.feed_axis("Vertical", "gamepad", 0.4f);
  // Strength is judged by size and the sign is kept: 0.7 beats 0.4, so the axis reads -0.7.
  in.feed_axis("Vertical", "touch", -0.7f);
  in.begin_frame(1.0f / 60);
  EXPECT_FLOAT_EQ(in.axis("Vertical"), -0.7f) << "the strongest source, without easing";
  in.feed_axis("Vertical", "touch", 0.0f);
  in.feed_key(Key::W, true);
  in.begin_frame(1.0f / 60);
  EXPECT_FLOAT_EQ(in.axis_raw("Vertical"), 1.0f) << "a held key beats a weaker stick";

  in.feed_key(Key::Space, true);
  in.begin_frame(1.0f / 60);
  EXPECT_TRUE(in.button_down("Fire1"));
  in.begin_frame(1.0f / 60);
  EXPECT_TRUE(in.button("Fire1"));
  EXPECT_FALSE(in.button_down("Fire1"));
}

TEST(Input, TouchesKeepTheirFingerAndShowEveryPress) {
  Input in;
  in.feed_touch(7, {10, 10}, TouchPhase::Began);
  in.feed_touch(7, {12, 10}, TouchPhase::Ended);
  // Both phases arrived before one frame, but they are shown one per frame: Began, then Ended,
  // then no touch.
  in.begin_frame(1.0f / 60);
  ASSERT_EQ(in.touches().size(), 1u);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
  in.begin_frame(1.0f / 60);
  ASSERT_EQ(in.touches().size(), 1u);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
  EXPECT_EQ(in.touches()[0].finger_id, 7);
  in.begin_frame(1.0f / 60);
  EXPECT_TRUE(in.touches().empty());
}

TEST(Input, KeyNamesFromScripts) {
  EXPECT_EQ(key_from_name("Escape"), Key::Escape);
  EXPECT_EQ(key_from_name("back"), Key::Escape);
  EXPECT_EQ(key_from_name("f11"), Key::F11);
  EXPECT_EQ(key_from_name("7"), Key::Num7);
  // An unknown name gives an empty optional, not some default key.
  EXPECT_FALSE(key_from_name("hyperdrive").has_value());
}

}  // namespace
}  // namespace ks
