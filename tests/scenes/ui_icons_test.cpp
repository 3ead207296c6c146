// The icons drawn in code: each is a clean shape on a clear background, and only our names exist.
#include "scenes/ui_icons.h"

#include <gtest/gtest.h>

#include "engine/render/texture.h"

namespace {

TEST(UiIcons, EachIconIsAShapeOnAClearSquare) {
  for (const char* name : {"Star", "StarOutline", "Lock", "Circle", "Coin", "Fuel", "ObjectiveFinish",
                           "ObjectiveStunt", "ObjectiveCoins", "ObjectiveFuel", "ObjectiveTime"}) {
    SCOPED_TRACE(name);
    const auto icon = kit::icon(name);
    ASSERT_NE(icon, nullptr);
    const ks::Bitmap& px = icon->pixels();
    // The assertions here and above end the whole test, so the names after a bad one go unchecked.
    ASSERT_EQ(px.width, px.height);
    int opaque = 0, soft = 0;
    for (int y = 0; y < px.height; ++y)
      for (int x = 0; x < px.width; ++x) {
        const int a = px.at(x, y).a;
        opaque += a == 255;
        soft += a > 0 && a < 255;
      }
    EXPECT_EQ(px.at(0, 0).a, 0) << "the corner is clear";
    // For a 64 by 64 icon the bound is 4096 / 20 = 204, so at least 205 pixels must be fully
    // opaque.
    EXPECT_GT(opaque, px.width * px.height / 20) << "something solid is drawn";
    EXPECT_GT(soft, 0) << "edges are smoothed";
    // This compares the returned pointers, not the pixels, so a second lookup must hand back the
    // same object.
    EXPECT_EQ(kit::icon(name), icon) << "drawn once";
  }
  EXPECT_EQ(kit::icon("NoSuchIcon"), nullptr);
}

}  // namespace
