// Scene loading: the level loading panel's timed bar and hand-over, the real progress of the scene load,
// the held load, and the animated loading texts.
#include "src/menus/loading.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "scenes/game.h"
#include "scenes/gameplay_scene.h"
#include "src/gameplay/save_keys.h"
#include "src/menus/donot_destroy.h"
#include "src/menus/loading_panel.h"
#include "src/menus/loading_scene.h"
#include "src/menus/scene_dealer.h"
#include "src/ui/ui_manager.h"
#include "tests/menus/menu_fixture.h"

namespace {

using ks::test::Harness;
using menu_test::ui;

// A scene holding only a LoadingScene (bar and text), and the scene after it, built in slices that report
// 10 %, 50 % and then the rest.
constexpr int kLoaderScene = 60;
// Registers the two scenes under neighbouring indexes, which matters because LoadingScene goes on
// to the scene after its own. The second one yields its progress in slices, so the loader has
// several frames in which to show it.
void register_loader_scenes(Harness& h) {
  auto& scenes = h.engine().scenes();
  scenes.register_scene(kLoaderScene, "Loader", [](ks::Scene& scene) -> ks::SceneBuild {
    ks::SceneObject& o = scene.create_object("Loader");
    auto& loader = o.add_component<LoadingScene>();
    loader.loadingSlider = &scene.create_object("Bar", &o).add_component<ks::Slider>();
    loader.progressText = &scene.create_object("Percent", &o).add_component<ks::Text>();
    // A coroutine needs at least one co_ keyword in its body. Without this line the lambda would
    // be a plain function that returns no SceneBuild.
    co_return;
  });
  scenes.register_scene(kLoaderScene + 1, "Loaded", [](ks::Scene& scene) -> ks::SceneBuild {
    co_yield 0.1f;
    co_yield 0.5f;
    co_yield 0.5f;  // a slice without progress: "50%" stays up for a frame the test can see
    scene.create_object("Arrived");
  });
}

TEST(LoadingScene, ShowsTheLoadsProgressStretchedOverTheWholeBar) {
  struct Case {
    float load;
    float bar;
    const char* text;
  };
  // Shown divides the load by 0.9 and stops at 1: 0.045 becomes 0.05, 0.45 becomes 0.5, and both
  // 0.9 and 1.0 fill the bar. Percent pads to two digits, so 0.05 reads "05%".
  for (const Case c : {Case{0.0f, 0.0f, "00%"}, Case{0.045f, 0.05f, "05%"}, Case{0.45f, 0.5f, "50%"},
                       Case{0.9f, 1.0f, "100%"}, Case{1.0f, 1.0f, "100%"}}) {
    SCOPED_TRACE(c.load);
    EXPECT_NEAR(LoadingScene::Shown(c.load), c.bar, 1e-6f);
    EXPECT_EQ(LoadingScene::Percent(LoadingScene::Shown(c.load)), c.text);
  }
}

TEST(LoadingScene, LoadsTheNextSceneShowingEachFramesProgress) {
  Harness h;
  register_loader_scenes(h);
  h.load(kLoaderScene);
  std::vector<std::string> texts;
  float bar_at_half = -1.0f;
  while (h.active_scene() == kLoaderScene && texts.size() < 20) {
    const std::string t = h.text("Loader/Percent");
    // The text is read before the frame advances, so the opening "00%" is caught. Repeats are
    // dropped, which is why the slice yielded twice at 0.5 adds one entry and not two.
    if (texts.empty() || texts.back() != t) texts.push_back(t);
    // The bar has to be read while the loader scene is still active, since its objects are looked
    // up by path and go away with the scene.
    if (t == "50%") bar_at_half = h.object("Loader/Bar")->get_component<ks::Slider>()->value();
    h.frames(1);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"00%", "10%", "50%"}));
  EXPECT_FLOAT_EQ(bar_at_half, 0.5f);
  EXPECT_EQ(h.active_scene(), kLoaderScene + 1);
  EXPECT_NE(h.object("Arrived"), nullptr);
}

class LevelLoadingTest : public menu_test::MenuTest {
 protected:
  // The scene after the menu is set up first, because the panels end by loading it. A fill speed
  // of 0.5 means the bar needs 1 / 0.5 = 2 s, so with the 2 s wait the whole showing takes 4 s.
  void SetUp() override {
    menu_test::ensure_scene_after_menu(h);
    open_menu();
    panel().Fill_Speed = 0.5f;
  }
  LoadingPanel& panel() { return *h.object(ui("LevelLoadingPanel"))->get_component<LoadingPanel>(); }
};

// Runs frames until the scene loading panel shows; returns the seconds that took (or -1 after `limit`).
double seconds_until_hand_over(Harness& h, double limit) {
  const double start = h.engine().time().real_time();
  // Stepping stops as soon as the panel is active, so the result is the moment of the hand-over
  // and not the limit. A timeout gives -1, which is far enough from the expected times to fail the
  // callers' checks.
  if (!h.step_until([&] { return h.active(ui("GameLoadingPanel")); }, limit)) return -1.0;
  return h.engine().time().real_time() - start;
}

TEST_F(LevelLoadingTest, HandsOverTwoSecondsPlusOneOverTheFillSpeedAfterItShows) {
  UIManager::Instance()->SelectLevel(7);
  EXPECT_EQ(ks::get(h.store(), keys::Level), 7);
  EXPECT_TRUE(shown(ui("LevelLoadingPanel")));
  auto* bar = h.object(ui("LevelLoadingPanel/LoadingBar"))->get_component<ks::Slider>();
  h.step(1.9);
  EXPECT_EQ(bar->value(), 0.0f) << "the bar waits 2 s";
  // Now 3.0 s have passed, 1 s of it filling at 0.5 per second, so the bar stands at about half.
  h.step(1.1);
  EXPECT_NEAR(bar->value(), 0.5f, 0.02f);
  // The helper counts from its own call, so the 3.0 s already stepped are added. About 1 s should
  // remain. A timeout would give 3.0 - 1.0 = 2.0 and fail.
  EXPECT_NEAR(3.0 + seconds_until_hand_over(h, 2.0), 4.0, 0.05);
  EXPECT_FALSE(panel().loadingCompleted) << "ready for the next use";
  EXPECT_TRUE(h.step_until([&] { return h.active_scene() == scenes::kMenu + 1; }, 5.0))
      << "the scene loading panel loads the scene after the menu";
}

TEST_F(LevelLoadingTest, ShownAgainItStartsOverFromAnEmptyBar) {
  h.object(ui("LevelLoadingPanel"))->set_active(true);
  // This uses up 1.5 s of the 2 s wait before the panel is hidden. If that time were kept, the
  // second showing would hand over after about 2.5 s instead of 4 s.
  h.step(1.5);
  h.object(ui("LevelLoadingPanel"))->set_active(false);
  h.step(0.2);
  h.object(ui("LevelLoadingPanel"))->set_active(true);
  EXPECT_NEAR(seconds_until_hand_over(h, 6.0), 4.0, 0.05) << "the first showing's wait does not carry over";
}

// The texts shown by `path` over `seconds`, one entry per change, each with how long it stayed.
std::vector<std::pair<std::string, double>> watch(Harness& h, const std::string& path, double seconds) {
  std::vector<std::pair<std::string, double>> seen;
  // The durations are counted in frames and not read from a clock, so this must match the length
  // of a harness frame.
  const double dt = 1.0 / 60.0;
  for (double t = 0; t < seconds; t += dt) {
    const std::string text = h.text(path);
    // A new entry starts when the text differs from the last one; otherwise the frame's time is
    // added to the entry already there. The first and last entries may therefore be cut short by
    // the limits of the watch.
    if (seen.empty() || seen.back().first != text) seen.emplace_back(text, 0.0);
    seen.back().second += dt;
    h.frames(1);
  }
  return seen;
}

TEST_F(LevelLoadingTest, LoadingTextsCycleEveryQuarterSecond) {
  struct Case {
    const char* panel;
    std::vector<std::string> cycle;
  };
  // The two cycles differ in length: the level panel goes up to three dots, the cover up to four.
  // Each must return to the bare word after its last text.
  const Case cases[] = {
      {"LevelLoadingPanel", {"Loading", "Loading.", "Loading..", "Loading..."}},
      {"LoadingCover", {"Loading", "Loading.", "Loading..", "Loading...", "Loading...."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel);
    const std::string text = ui(std::string(c.panel) + "/LoadingText");
    for (int showing = 0; showing < 2; ++showing) {  // a second showing animates as well
      h.object(ui(c.panel))->set_active(true);
      h.frames(2);
      // At 0.25 s a text, 1.9 s covers between seven and eight changes, enough for the five-text
      // cycle and the two extra entries the next check asks for.
      const auto seen = watch(h, text, 1.9);
      ASSERT_GE(seen.size(), c.cycle.size() + 2);
      const std::size_t n = c.cycle.size();
      std::size_t first = 0;
      while (first < seen.size() && seen[first].first != c.cycle[0]) ++first;
      // Starts after the first "Loading", which may have been up before the watch began, and
      // leaves out the last entry, which the end of the watch cuts off. With four texts, the fifth
      // entry after first gives 5 % 4 = 1, so "Loading." is expected.
      for (std::size_t i = first + 1; i + 1 < seen.size(); ++i) {  // whole steps only
        EXPECT_EQ(seen[i].first, c.cycle[(i - first) % n]) << i;
        EXPECT_NEAR(seen[i].second, 0.25, 0.02) << seen[i].first;
      }
      // Hiding the panel and running a frame makes the next pass a real second showing, so an
      // animation that starts just once would be caught.
      h.object(ui(c.panel))->set_active(false);
      h.frames(1);
    }
  }
}

// A held load of the scene "Game" (the showcase), confirmed with the space bar.
constexpr int kDealerScene = 62;
// Builds a scene with a SceneDealer and the button and text it works on. The target is not set
// here, as the dealer goes to the scene "Game" by itself.
void register_dealer_scenes(Harness& h) {
  auto& scenes = h.engine().scenes();
  scenes.register_scene(kDealerScene, "Dealer", [](ks::Scene& scene) -> ks::SceneBuild {
    ks::SceneObject& o = scene.create_object("Dealer");
    auto& dealer = o.add_component<SceneDealer>();
    dealer.m_Button = &scene.create_object("LoadButton", &o).add_component<ks::Button>();
    dealer.m_Text = &scene.create_object("Message", &o).add_component<ks::Text>();
    co_return;
  });
}

TEST(SceneDealer, HoldsAtNinetyPercentUntilThePlayerConfirms) {
  Harness h;
  register_dealer_scenes(h);
  h.load(kDealerScene);
  h.frames(1);
  ASSERT_TRUE(h.click("Dealer/LoadButton"));
  h.frames(2);
  EXPECT_TRUE(h.engine().log().has_line("Pro :0"));
  EXPECT_EQ(h.text("Dealer/Message"), "Loading progress: 45%");
  h.frames(1);
  EXPECT_EQ(h.text("Dealer/Message"), "Press the space bar to continue");
  // The load has already reached its hold, so two more seconds would be ample for it to finish if
  // it did not wait for the key.
  h.step(2.0);
  EXPECT_EQ(h.active_scene(), kDealerScene) << "held while the player has not confirmed";
  h.press(ks::Key::Space);
  h.frames(3);
  EXPECT_EQ(h.active_scene(), scenes::kGame);
  EXPECT_NE(h.object("Showroom"), nullptr);
}

TEST(Loading, ShowsTheFirstStartRewardOncePerInstall) {
  Harness h;
  ks::SceneObject& root = h.engine().create_object("LoadingRoot");
  ks::SceneObject& reward = h.engine().create_object("RewardPanel", &root);
  ks::SceneObject& loading_panel = h.engine().create_object("LoadingPanel", &root);
  reward.set_active(false);
  loading_panel.set_active(false);
  auto& loading = root.add_component<Loading>();
  loading.rewardpanel = reward;
  loading.loadingPanel = loading_panel;
  EXPECT_EQ(Loading::Instance(), &loading);
  // Time is stopped beforehand so that the scale of 1 checked after StartLoading must have been
  // set by that call.
  h.engine().time().set_time_scale(0.0f);

  loading.StartLoading();
  EXPECT_EQ(h.engine().time().time_scale(), 1.0f);
  EXPECT_TRUE(reward.active_self());
  EXPECT_FALSE(loading_panel.active_self());
  // The mark is stored when the reward panel is shown, before anything is collected, so
  // StartLoading offers the reward no second time.
  EXPECT_EQ(ks::get(h.store(), keys::F), 1);

  // A balance other than zero tells replacing from adding: a sum would give 1734, not 500.
  ks::set(h.store(), keys::Coin, 1234);
  loading.RewardCollect();
  EXPECT_EQ(ks::get(h.store(), keys::Coin), 500) << "replaces whatever was there";
  EXPECT_FALSE(reward.active_self());
  EXPECT_TRUE(loading_panel.active_self());

  // RewardCollect left this panel open. It is closed here so that the last check proves the second
  // StartLoading opened it.
  loading_panel.set_active(false);
  loading.StartLoading();
  EXPECT_FALSE(reward.active_self()) << "once per install";
  EXPECT_TRUE(loading_panel.active_self());
}

TEST(DonotDestroy, KeepsItsObjectAcrossSceneLoads) {
  Harness h;
  menu_test::open_menu(h);
  ks::SceneObject& keeper = h.engine().create_object("Keeper");
  keeper.add_component<DonotDestroy>();
  // An object without the component, made in the same way, as the counterpart: its loss shows that
  // the load really clears what is not kept.
  h.engine().create_object("Ordinary");
  // The component needs a frame to run before the load, or the keeper would go with its scene.
  h.frames(1);
  h.engine().scenes().load(scenes::kMenu);
  h.frames(1);
  EXPECT_NE(h.object("Keeper"), nullptr);
  EXPECT_EQ(h.object("Ordinary"), nullptr);
}

}  // namespace

namespace {

// In the start scene it sits on the ads object: the ads live through every load after it, and a second
// start scene (the older level selection goes back to it) adds no second copy, because the newcomer's own
// single-instance rule removes it before a first frame could keep it.
TEST(DonotDestroy, TheStartScenesAdsObjectLivesThroughEveryLoadOnce) {
  Harness h;
  h.load(scenes::kStart);
  h.frames(1);
  ks::SceneObject* ads = h.object("AdsManager");
  ASSERT_NE(ads, nullptr);
  ASSERT_NE(ads->get_component<DonotDestroy>(), nullptr);
  // The Ref can be asked later whether its object still exists. The raw pointer could not, as it
  // would stay non-null after the object was destroyed.
  const ks::Ref<ks::SceneObject> first(ads);
  // The start scene comes third so that a second ads object is created while the first is alive.
  // The last load then checks that the first outlives that meeting as well.
  for (int scene : {scenes::kMenu, scenes::kGamePlay, scenes::kStart, scenes::kMenu}) {
    SCOPED_TRACE("after loading scene " + std::to_string(scene));
    h.load(scene);
    h.frames(2);
    EXPECT_TRUE(first) << "the ads object went with the scene it came in";
    EXPECT_EQ(h.engine().find_all<DonotDestroy>().size(), 1u);
  }
}

}  // namespace
