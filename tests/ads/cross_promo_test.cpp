// The game's own cross-promotion: the weighted draw, the store page address, where pictures may come
// from and how they are read, and slots filled on a screen of the real game.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/ui_rect.h"
#include "scenes/game.h"
#include "src/ads/cross_promo_picture.h"
#include "src/ads/offline_ad_dealer.h"
#include "src/ads/offline_ad_on_off_controller.h"
#include "src/ads/offline_ads_manager.h"
#include "src/ads/store_page.h"
#include "src/gameplay/save_keys.h"
#include "src/remote/remote_setup.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace {

// Only the link and the weight are set, so the tests below add pictures to GameAdsData themselves
// where they need them.
Game_Cross_Promotion_Data game(std::string id, float weight) {
  Game_Cross_Promotion_Data g;
  g.targetLink = std::move(id);
  g.promotionFrequency = weight;
  return g;
}

// The draw works on running totals: weights 20, 30 and 50 add up to 20, 50 and 100. A draw r
// between 0 and 1 is measured against the total of 100, and the first game whose running total
// reaches it wins.
TEST(CrossPromo, WeightedDrawAtItsBoundaries) {
  ks::test::Harness h;
  h.boot();
  h.frames(1);
  OfflineAdDealer& dealer = *OfflineAdDealer::Instance();
  dealer.cross_Promotion_Data = {game("a", 20), game("b", 30), game("c", 50)};
  EXPECT_EQ(dealer.PickByWeight(0.9), 0) << "before the weights every draw is the first game";
  // The running totals are stored in the dealer and its entries, so this call has to follow every
  // replacement of the list, as it does again further down. The draw of 0.9, index 0 a moment ago,
  // now falls in the last game's share.
  dealer.ComputeWeights();
  EXPECT_EQ(dealer.accumulatedFrequency, 100.0f);
  EXPECT_EQ(dealer.cross_Promotion_Data[1].accumulatedChance, 50.0);
  EXPECT_EQ(dealer.cross_Promotion_Data[2].accumulatedChance, 100.0);
  // A boundary belongs to the lower game: 0.2 of 100 is 20, which is still within the first game's
  // total, while 0.2001 gives 20.01 and moves on to index 1. The same holds at 0.5 and 0.51.
  const std::vector<std::pair<double, int>> draws = {{0.0, 0}, {0.2, 0},  {0.2001, 1}, {0.35, 1},
                                                     {0.5, 1}, {0.51, 2}, {0.9999, 2}};
  for (const auto& [r, index] : draws) EXPECT_EQ(dealer.PickByWeight(r), index) << r;
  // These draws are random, so the range of the index is checked and not the distribution.
  for (int i = 0; i < 200; ++i) {
    const int pick = dealer.GetRandomAd();
    EXPECT_GE(pick, 0);
    EXPECT_LE(pick, 2);
  }
  dealer.cross_Promotion_Data = {game("a", 0), game("b", 0)};
  dealer.ComputeWeights();
  EXPECT_EQ(dealer.PickByWeight(0.7), 0) << "all weights 0: the first game";
  // An empty list also answers 0, so the returned index does not prove that a game exists. Callers
  // have to check the list before they index it.
  dealer.cross_Promotion_Data.clear();
  EXPECT_EQ(dealer.GetRandomAd(), 0);
}

TEST(CrossPromo, StorePageAddressEncodesTheIdentifierAndTheTag) {
  EXPECT_EQ(store_page::without_whitespace("Kickstand  Games\tLtd\n"), "KickstandGamesLtd");
  EXPECT_EQ(store_page::address("https://s.example/apps/details", "com.kickstand.trials",
                                store_page::without_whitespace("Kickstand Games")),
            "https://s.example/apps/details?id=com.kickstand.trials&referrer=utm_source=KickstandGames");
  // A document's identifier cannot add query keys or change the address.
  EXPECT_EQ(store_page::address("https://s.example/d", "x&referrer=evil#frag", "a/b?c"),
            "https://s.example/d?id=x%26referrer%3Devil%23frag&referrer=utm_source=a%2Fb%3Fc");

  // The opener is replaced by one that records the address and reports success, so no browser
  // starts and the number of attempts can be counted.
  ks::test::Harness h;
  std::vector<std::string> opened;
  h.engine().app().set_url_opener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  EXPECT_TRUE(store_page::open(h.engine(), "com.kickstand.trials", "Kickstand"));
  // An address without https is refused, and so is an empty identifier below. The single recorded
  // address shows that both refusals come before the opener is called.
  EXPECT_FALSE(
      store_page::open(h.engine(), "com.kickstand.trials", "Kickstand", "http://store.example/apps"));
  EXPECT_FALSE(store_page::open(h.engine(), "", "Kickstand"));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].starts_with(std::string(store_page::kStorePageAddress) + "?id=com.kickstand.trials"));
}

TEST(CrossPromo, AssetAddressesStayInsideTheAssets) {
  ks::test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "assets" / "crosspromo");
  // The content does not matter here, because asset_file resolves and checks a path without
  // decoding the picture.
  std::ofstream(dir.path() / "assets" / "crosspromo" / "a.png") << "x";
  // This file really exists beside the assets folder. The paths that climb out to it are therefore
  // turned down for where they lead and not because nothing is there.
  std::ofstream(dir.path() / "secret.txt") << "x";
  const auto assets = dir.path() / "assets";
  std::string why;
  EXPECT_FALSE(cross_promo::asset_file(assets, "asset:crosspromo/a.png", &why).empty()) << why;
  for (const char* bad : {"asset:../secret.txt", "asset:/etc/passwd", "asset:crosspromo/../../secret.txt",
                          "asset:", "asset:crosspromo/missing.png", "file:///etc/passwd"})
    EXPECT_TRUE(cross_promo::asset_file(assets, bad, &why).empty()) << bad;
}

TEST(CrossPromo, OnlyPngAndJpegPicturesWithinTheCapsAreDecoded) {
  std::string why, png;
  // The picture is one of the game's own assets, so replacing it with one of another width also
  // means changing the 256 below.
  ASSERT_TRUE(cross_promo::read_file(std::filesystem::path(KS_ASSET_DIR) / "crosspromo" / "trials_icon.png",
                                     &png, &why))
      << why;
  auto texture = cross_promo::decode(png, &why);
  ASSERT_NE(texture, nullptr) << why;
  EXPECT_EQ(texture->width(), 256);
  EXPECT_EQ(cross_promo::decode("GIF89a....", &why), nullptr);
  EXPECT_EQ(why, "not a PNG or JPEG picture");
  // Forty bytes still hold the whole PNG signature and the header chunk with the picture's size.
  // The kind is recognised, and it is the incomplete data after it that must make decoding fail.
  EXPECT_EQ(cross_promo::decode(png.substr(0, 40), &why), nullptr) << "a cut-off picture";
  EXPECT_EQ(cross_promo::decode(std::string(cross_promo::kMaxPictureBytes + 1, '\x89'), &why), nullptr);
}

TEST(CrossPromo, ScreenSlotsGetDrawnGamesAndThoseWithoutAPictureHide) {
  ks::test::Harness h;
  h.boot();
  h.frames(1);
  OfflineAdDealer& dealer = *OfflineAdDealer::Instance();
  auto picture = std::make_shared<ks::Texture>(4, 4);
  Game_Cross_Promotion_Data only = game("com.kickstand.trials", 10);
  // The entry is already marked as loaded and carries its texture, so the slots can be filled
  // without reading a file.
  only.GameAdsData.push_back({Cross_Promo_Ad_Type::Icon, "asset:x.png", true, picture});
  dealer.cross_Promotion_Data = {only};

  ks::SceneObject& screen = h.engine().create_object("Screen");
  // The screen stays inactive while its slots are built. The manager fills them when the screen is
  // activated, and by then every slot must exist and have its whichAd set.
  screen.set_active(false);
  std::vector<ks::SceneObject*> slots;
  for (auto format : {Cross_Promo_Ad_Type::Icon, Cross_Promo_Ad_Type::Icon, Cross_Promo_Ad_Type::Banner}) {
    ks::SceneObject& s = h.engine().create_object("Slot", &screen);
    s.add_component<ks::RawImage>().set_enabled(false);
    s.add_component<OfflineAdOnOffController>().whichAd = format;
    slots.push_back(&s);
  }
  auto& manager = screen.add_component<OfflineAdsManager>();
  screen.set_active(true);
  // Each slot has its own entry in the list, so a single game is repeated when there are more
  // slots than games.
  ASSERT_EQ(manager.cross_Promoted_Games.size(), 3u) << "one promoted game for all three slots";
  h.step(0.2);
  EXPECT_TRUE(slots[0]->active_self());
  EXPECT_TRUE(slots[1]->active_self());
  EXPECT_FALSE(slots[2]->active_self()) << "the game has no banner picture";
  EXPECT_EQ(slots[0]->get_component<ks::RawImage>()->texture, picture);

  std::vector<std::string> opened;
  h.engine().app().set_url_opener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  // The test adds no Button to the slot; the game's own code does that when it fills the slot.
  ASSERT_TRUE(slots[0]->get_component<ks::Button>()->click());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].ends_with("?id=com.kickstand.trials&referrer=utm_source=" +
                                  store_page::without_whitespace(ks::App::company_name())));
  // Hiding the screen drops its drawn games, so the list is valid only while the screen is shown.
  screen.set_active(false);
  EXPECT_TRUE(manager.cross_Promoted_Games.empty());
}

TEST(CrossPromo, TheLoaderReadsBuiltInPicturesAndSkipsBrokenOnesWithoutStalling) {
  ks::test::Harness h;
  h.boot();
  h.frames(1);
  OfflineAdDealer& dealer = *OfflineAdDealer::Instance();
  Game_Cross_Promotion_Data g = game("com.kickstand.trials", 10);
  // Of the four entries only this one can be read. The others have an empty address, a plain http
  // address and a path that leaves the assets folder.
  g.GameAdsData.push_back({Cross_Promo_Ad_Type::Icon, "asset:crosspromo/trials_icon.png", false, nullptr});
  g.GameAdsData.push_back({Cross_Promo_Ad_Type::Banner, "", false, nullptr});
  g.GameAdsData.push_back({Cross_Promo_Ad_Type::InterAd, "http://pictures.example/a.png", false, nullptr});
  g.GameAdsData.push_back({Cross_Promo_Ad_Type::Khari_Rectangle, "asset:../CMakeLists.txt", false, nullptr});
  dealer.cross_Promotion_Data = {g, game("com.kickstand.dirtloop", 30)};
  RemoteSetup::isValuesFetched = true;
  // One failed picture must not hold up the rest: loaded() has to become true even though three of
  // the four entries bring nothing.
  ASSERT_TRUE(h.step_until([&] { return dealer.loaded(); }, 10.0));
  const auto& pictures = dealer.cross_Promotion_Data[0].GameAdsData;
  EXPECT_TRUE(pictures[0].adLoaded);
  EXPECT_NE(pictures[0].adTexture, nullptr);
  for (std::size_t i = 1; i < pictures.size(); ++i) {
    EXPECT_FALSE(pictures[i].adLoaded) << i;
    EXPECT_EQ(pictures[i].adTexture, nullptr) << i;
  }
  // The test never calls ComputeWeights, so the sum 10 + 30 = 40 shows that loading also prepares
  // the weighted draw.
  EXPECT_EQ(dealer.accumulatedFrequency, 40.0f);
}

}  // namespace

namespace {

TEST(CrossPromo, ClickingTheGaragesBillboardOpensItsGamesStorePage) {
  ks::test::Harness h;
  ks::set(h.store(), keys::FirstReward, 1);
  std::vector<std::string> opened;
  h.engine().app().set_url_opener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  h.load(scenes::kMenu);
  h.step(1.0);
  ks::SceneObject* board = h.object("CrossPromoBillboard");
  ASSERT_NE(board, nullptr);
  const ks::Camera* camera = ks::Camera::main();
  ASSERT_NE(camera, nullptr);
  // The z of the result is the depth before the camera. It has to be checked, because a point
  // behind the camera also gets x and y values.
  const glm::vec3 at = camera->world_to_screen_point(board->transform().position());
  ASSERT_GT(at.z, 0.0f) << "in front of the menu's camera";
  const glm::vec2 point{at.x, at.y};
  // Press and release are fed in separate frames, so that the input code sees both changes of the
  // button.
  auto tap = [&](glm::vec2 p) {
    h.engine().input().feed_mouse_position(p);
    h.engine().input().feed_mouse_button(0, true);
    h.frames(1);
    h.engine().input().feed_mouse_button(0, false);
    h.frames(1);
  };
  tap({5.0f, 700.0f});  // on the menu's column, not the billboard
  EXPECT_TRUE(opened.empty());
  tap(point);
  ASSERT_EQ(opened.size(), 1u);
  // The billboard tags its link with the product name, whereas the slots of a screen use the
  // company name.
  EXPECT_EQ(opened[0], store_page::address(store_page::kStorePageAddress, "com.kickstand.dirtloop",
                                           store_page::without_whitespace(ks::App::product_name())));
  // Behind a button, the button takes the tap.
  const glm::vec2 play =
      h.object("mainUiCanvas/MainPanel/PlayButton")->get_component<ks::UiRect>()->screen_rect().center();
  const ks::Camera::Ray ray = camera->screen_point_to_ray(play);
  // The board is moved 8 units along the ray through the button's centre. It then lies under the
  // same screen point, and one tap could reach both.
  board->transform().set_position(ray.origin + 8.0f * ray.direction);
  tap(play);
  EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
