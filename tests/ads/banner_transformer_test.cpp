// Banner layouts: the anchor table, then layouts applied in the real start scene to the first network's
// banners with their backgrounds, the second network's fallback, custom points and the large label.
#include "src/ads/banner_transformer.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "sdk/first_network.h"
#include "sdk/mediation_network.h"
#include "src/gameplay/save_keys.h"
#include "tests/ads/ads_fixture.h"

namespace {

using A = ks::BannerAnchor;
using P = ks::BannerPosition;
using Entry = BannerTransformer::BannerData;
using Slot = BannerTransformer::TargetBanner;

// The first network gets no centre position from this table: the middle row, 3 to 5, and the value
// 12 all become Top. Vectors are fractions of the screen, so a bottom edge has y = 1.
TEST(BannerLayout, AnchorTable) {
  struct Row {
    int anchor;
    P position;
    glm::vec2 vector;  // y runs down
  };
  const std::vector<Row> rows = {
      {0, P::TopLeft, {0, 0}},    {1, P::Top, {0.5f, 0}},    {2, P::TopRight, {1, 0}},
      {3, P::Top, {0.5f, 0}},     {4, P::Top, {0.5f, 0}},    {5, P::Top, {0.5f, 0}},
      {6, P::BottomLeft, {0, 1}}, {7, P::Bottom, {0.5f, 1}}, {8, P::BottomRight, {1, 1}},
      {12, P::Top, {0.5f, 0}},
  };
  for (const Row& r : rows) {
    const P p = BannerTransformer::FirstNetworkPosition(static_cast<A>(r.anchor));
    EXPECT_EQ(p, r.position) << r.anchor;
    // The vector is taken from the converted position, not from the anchor. Anchor 4 becomes Top
    // and so gives (0.5, 0) instead of the middle of the screen.
    EXPECT_EQ(BannerTransformer::AnchorVector(p), r.vector) << r.anchor;
  }
  // No row above yields Center, so its vector is checked directly.
  EXPECT_EQ(BannerTransformer::AnchorVector(P::Center), glm::vec2(0.5f, 0.5f));
}

// The start scene with the first network's small 1 and large 1 slots, and the second network's banner
// and medium rectangle as fallbacks.
class Layouts : public ::testing::Test {
 protected:
  Layouts()
      : game([](AdsDataManager& d, GameTunner&, Max_Ads_Controller& max) {
          d.SmallBannerAdsOnOff = true;
          d.LargeBannerAdsOnOff = true;
          max.isUsingMaxAds = true;
          max.MaxSdkKey = std::string(ks::MediationNetwork::kTestSdkKey);
          max.isUsingMaxBannerAds = true;
          max.BannerAdUnitId = std::string(ks::MediationNetwork::kTestBannerUnit);
          max.isUsingMaxMRECAds = true;
          max.MRecAdUnitId = std::string(ks::MediationNetwork::kTestMRecUnit);
        }) {
    // The tests start with banners already loaded, so what they see depends on the layout and not
    // on load times. EXPECT is used because gtest's ASSERT macros cannot return from a
    // constructor.
    EXPECT_TRUE(game.until([] {
      const AdsDataManager* d = AdsDataManager::Instance();
      return d->SmallBannerLoaded && d->LargeBannerLoaded;
    }));
    EXPECT_TRUE(game.until([&] { return game.h.engine().log().has_line("MRec ad loaded"); }));
  }

  // The object is made inactive before the component is added, so that enabling cannot apply a
  // layout before its entries are set. Tests call ShowBannerAds themselves or activate the object
  // later. The engine owns the object, and each call makes another one.
  BannerTransformer& layout(std::vector<Entry> entries) {
    ks::SceneObject& screen = game.h.engine().create_object("Screen");
    screen.set_active(false);
    auto& t = screen.add_component<BannerTransformer>();
    t.bannerData = std::move(entries);
    return t;
  }
  AdsStarter& first() { return *AdsStarter::Instance(); }
  bool second_banner_visible() {
    return game.sdk().second().banner_visible(std::string(ks::MediationNetwork::kTestBannerUnit));
  }

  ads_test::AdsGame game;
};

TEST_F(Layouts, ALoadedSmallBannerGoesToTheBottomWithItsBackground) {
  layout({{Slot::smallBanner, false, {}, A::BottomCenter}}).ShowBannerAds();
  game.h.frames(1);
  ASSERT_TRUE(first().smallBanner->visible());
  const auto r = first().smallBanner->screen_rect();
  // Since y runs down, y + h is the banner's lower edge, which must meet the screen height within
  // a pixel.
  EXPECT_NEAR(r.y + r.h, static_cast<float>(game.h.engine().app().screen_height()), 1.0f);
  ks::SceneObject& bg = *first().BG_For_Small_Banner;
  EXPECT_TRUE(bg.active_self());
  EXPECT_EQ(bg.get_component<ks::UiRect>()->anchor_min, glm::vec2(0.5f, 1.0f));
  // Anchor and pivot are the same point, so the background's bottom centre sits on the screen's
  // bottom centre.
  EXPECT_EQ(bg.get_component<ks::UiRect>()->pivot, glm::vec2(0.5f, 1.0f));
  EXPECT_TRUE(AdsDataManager::Instance()->SmallBannerShowing);
  EXPECT_FALSE(second_banner_visible());
}

TEST_F(Layouts, ASlotSwitchedOffFallsBackToTheSecondNetworkWithoutABackground) {
  // The slot is switched off after its banner has loaded. The fallback is therefore chosen by the
  // switch, even though a first-network banner is at hand.
  AdsDataManager::Instance()->SmallBannerAdsOnOff = false;
  layout({{Slot::smallBanner, false, {}, A::BottomCenter}}).ShowBannerAds();
  game.h.frames(2);
  EXPECT_FALSE(first().smallBanner->visible());
  EXPECT_FALSE(first().BG_For_Small_Banner->active_self());
  EXPECT_TRUE(second_banner_visible());
  EXPECT_EQ(game.sdk().second().banner_anchor(std::string(ks::MediationNetwork::kTestBannerUnit)),
            A::BottomCenter);
}

// The same entry is applied twice, first with the slot on and then with it off. The first network
// turns Centered into Top, hence y = 0 for the background, while the second receives the anchor
// unchanged.
TEST_F(Layouts, ACentredEntryIsTopForTheFirstNetworkButCentredForTheSecond) {
  layout({{Slot::smallBanner, false, {}, A::Centered}}).ShowBannerAds();
  EXPECT_EQ(first().BG_For_Small_Banner->get_component<ks::UiRect>()->anchor_min, glm::vec2(0.5f, 0.0f));
  AdsDataManager::Instance()->SmallBannerAdsOnOff = false;
  layout({{Slot::smallBanner, false, {}, A::Centered}}).ShowBannerAds();
  EXPECT_EQ(game.sdk().second().banner_anchor(std::string(ks::MediationNetwork::kTestBannerUnit)),
            A::Centered);
}

// The banner takes whole pixels, so (100.7, 50.9) becomes (100, 50), where rounding would give
// (101, 51). The background keeps the fractions.
TEST_F(Layouts, ACustomPointIsTruncatedForTheBannerAndExactForTheBackground) {
  layout({{Slot::smallBanner, true, {100.7f, 50.9f}, A::TopLeft}}).ShowBannerAds();
  game.h.frames(1);
  const auto r = first().smallBanner->screen_rect();
  EXPECT_EQ(r.x, 100.0f);
  EXPECT_EQ(r.y, 50.0f);
  const glm::vec3 at = first().BG_For_Small_Banner->transform().local_position;
  EXPECT_EQ(at, glm::vec3(100.7f, 50.9f, 0.0f));
  // The background's pivot (its top-left corner here) sits on that screen point.
  const ks::LayoutRect bg = first().BG_For_Small_Banner->get_component<ks::UiRect>()->screen_rect();
  // Half a pixel of tolerance still tells the two apart: a background at the truncated point would
  // be off by 0.7 and 0.9.
  EXPECT_NEAR(bg.position.x, 100.7f, 0.5f);
  EXPECT_NEAR(bg.position.y, 50.9f, 0.5f);
}

TEST_F(Layouts, TheLargeBannersLabelGoesAwayFromTheScreensEdge) {
  ks::SceneObject& bg = *first().BG_For_Large_Banner;
  std::vector<ks::Text*> texts;
  // The last argument includes inactive objects, which is needed because no layout has shown this
  // background yet.
  bg.get_components_in_children<ks::Text>(texts, true);
  ASSERT_FALSE(texts.empty());
  ks::UiRect& label = *texts.front()->object().get_component<ks::UiRect>();
  layout({{Slot::largeBanner, false, {}, A::TopCenter}}).ShowBannerAds();
  // The label's anchor is relative to the background. A banner at the top of the screen has its
  // label at y = 1, below it, and one at the bottom has it at y = 0, above it.
  EXPECT_EQ(label.anchor_min, glm::vec2(0.5f, 1.0f)) << "at the bottom edge";
  layout({{Slot::largeBanner, false, {}, A::BottomRight}}).ShowBannerAds();
  EXPECT_EQ(label.anchor_min, glm::vec2(0.5f, 0.0f)) << "at the top edge";
  EXPECT_TRUE(first().largeBanner->visible());
}

TEST_F(Layouts, AnEmptyLayoutHidesEverythingAndTheAdsMarkLeavesEverythingAsItWas) {
  layout({{Slot::smallBanner, false, {}, A::BottomCenter}, {Slot::largeBanner, false, {}, A::TopRight}})
      .ShowBannerAds();
  ASSERT_TRUE(first().smallBanner->visible());
  ASSERT_TRUE(first().largeBanner->visible());
  // With the saved mark at 1 a layout returns before touching any banner, so even an empty one
  // changes nothing. Setting it back to 0 lets the next empty layout hide both banners and the
  // background.
  ks::set(game.h.store(), keys::Ads, 1);
  layout({}).ShowBannerAds();
  EXPECT_TRUE(first().smallBanner->visible()) << "the mark stops layouts before they hide anything";
  ks::set(game.h.store(), keys::Ads, 0);
  layout({}).ShowBannerAds();
  EXPECT_FALSE(first().smallBanner->visible());
  EXPECT_FALSE(first().largeBanner->visible());
  EXPECT_FALSE(first().BG_For_Large_Banner->active_self());
}

TEST_F(Layouts, EnablingAndClickingApplyTheLayout) {
  BannerTransformer& on_open = layout({{Slot::smallBanner, false, {}, A::BottomCenter}});
  // The display status is left at its default here, with which activating the object is enough to
  // apply the layout.
  on_open.object().set_active(true);
  EXPECT_TRUE(first().smallBanner->visible());
  // Clears the banner shown by the first half, so that the visible one after the click can only
  // come from the click.
  AdsController::Instance()->HideAllBanners();
  BannerTransformer& on_click = layout({{Slot::smallBanner, false, {}, A::TopCenter}});
  // Set before activation, because enabling the object is the moment when the status decides
  // whether the layout is applied at once.
  on_click.showStatus = BannerTransformer::kOnClick;
  on_click.object().set_active(true);
  EXPECT_FALSE(first().smallBanner->visible());
  // The test adds no button itself, so one must be there through the transformer by the time it is
  // enabled.
  ASSERT_NE(on_click.object().get_component<ks::Button>(), nullptr);
  on_click.object().get_component<ks::Button>()->click();
  EXPECT_TRUE(first().smallBanner->visible());
}

}  // namespace
