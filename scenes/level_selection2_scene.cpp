/*
 * Builds the menu where the player pages through tracks and then picks a bike shown on a stand.
 * Every button calls a method of one LevelSelectionController, and the code here only creates
 * objects and hands their addresses to that controller's fields and lists. Pages, locks, bikes and
 * buy buttons are appended in loop order, so a position in one list matches the same position in
 * its partner.
 */
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "scenes/bike_model.h"
#include "scenes/classic_kit.h"
#include "scenes/older_scenes.h"
#include "scenes/rider_model.h"
#include "src/gameplay/circle_rotator.h"
#include "src/menus/level_selection_controller.h"

namespace {
using kit::centered;
using kit::top_left;
using LSC = LevelSelectionController;
// Sets the number of pages, the level numbers 1 to 21 and, less one, the number of locks.
constexpr int kPages = 21;
}  // namespace

ks::SceneBuild build_level_selection2_scene(ks::Scene& scene) {
  scene.create_object("EventSystem").add_component<ks::EventSystem>();
  ks::SceneObject& room = scene.create_object("Showroom");
  ks::SceneObject& stand = classic::showroom(room);
  classic::showroom_camera(scene, {0.0f, 2.0f, -6.2f}, {12.0f, 0.0f, 0.0f});

  ks::SceneObject& canvas = kit::canvas(scene, "LevelSelection2Canvas");
  // Created before the panels because the buttons below bind to it by reference; its fields fill
  // up as the panels are made.
  auto& c = scene.create_object("LevelSelectionController").add_component<LSC>();
  c.BGMusic = &classic::music(scene);

  ks::SceneObject& levels = classic::panel(canvas, "SelectionPanel", kit::kVeil);
  levels.set_active(true);
  kit::title(levels, "Title", "Race: pick a track", centered({0, -400}, {1400, 110}), 80);
  for (int p = 0; p < kPages; ++p) {
    ks::SceneObject& page = classic::panel(levels, "Page" + std::to_string(p), kit::kBadge,
                                           centered({0, 0}, {900, 560}), {0.08f, 0.1f, 0.16f, 0.92f});
    kit::title(page, "Title", "Track " + std::to_string(p + 1), centered({0, -170}, {800, 120}), 90);
    // Levels count from 1 and pages from 0: Page0 calls SelectLevel(1), Page20 calls
    // SelectLevel(21). The lambda copies the number, since it runs long after this loop has ended.
    const int level = p + 1;
    classic::button(page, "PlayButton", "Race", centered({0, 150}, {420, 130}), c,
                    "SelectLevel(" + std::to_string(level) + ")", [level](LSC& l) { l.SelectLevel(level); });
    // All pages occupy the same rectangle, so just the first starts visible.
    page.set_active(p == 0);
    c.LevelButtons.emplace_back(&page);
    // The last page gets no lock, so LockImages holds 20 entries against 21 in LevelButtons; index
    // 20 is valid only in the latter.
    if (p < kPages - 1) {
      // The lock covers its page (and takes the taps meant for it).
      ks::Image& lock = kit::image(levels, "Lock" + std::to_string(p), {0.02f, 0.02f, 0.04f, 0.85f},
                                   centered({0, 0}, {900, 560}));
      kit::title(lock.object(), "Text", "LOCKED", kit::stretch(), 100);
      // A lock is a sibling of its page, not a child, so hiding the page leaves the lock as it
      // was; each has to be switched separately.
      lock.object().set_active(false);
      c.LockImages.emplace_back(&lock.object());
    }
  }
  // Mouse, fingers, or the arrow keys (return picks, escape goes back from the bikes).
  classic::shortcut(classic::button(levels, "PreviousButton", "<", centered({-600, 0}, {140, 140}), c,
                                    "PreviousLevel", [](LSC& l) { l.PreviousLevel(); }),
                    ks::Key::Left, ks::Key::A);
  classic::shortcut(classic::button(levels, "NextButton", ">", centered({600, 0}, {140, 140}), c, "NextLevel",
                                    [](LSC& l) { l.NextLevel(); }),
                    ks::Key::Right, ks::Key::D);
  classic::button(levels, "BackButton", "Exit", centered({-780, 420}, {300, 110}), c, "Back",
                  [](LSC& l) { l.Back(); });
  c.SelectionPanel = &levels;

  ks::SceneObject& bikes = classic::panel(canvas, "BikePanel", kit::kClear);
  kit::title(bikes, "Title", "Pick your bike", centered({0, -400}, {1400, 110}), 80);
  for (int i = 0; i < 3; ++i) {
    // Bikes hang from the showroom stand rather than from BikePanel, so switching the panel does
    // not switch them. Bike 0 starts on display.
    ks::SceneObject& bike = scene.create_object("Bike" + std::to_string(i), &stand);
    build_bike_model(bike, i);
    build_rider_model(bike, i);
    bike.set_active(i == 0);
    c.Bikes.emplace_back(&bike);
    // The price is only label text: all three buttons call UnlockBike with no argument, so editing
    // a label here passes no new price to the controller.
    ks::Button& buy =
        classic::button(bikes, "BuyBikeButton" + std::to_string(i),
                        i == 0   ? "Free"
                        : i == 1 ? "Buy 4000"
                                 : "Buy 8000",
                        centered({0, 380}, {440, 120}), c, "UnlockBike", [](LSC& l) { l.UnlockBike(); });
    classic::shortcut(buy, ks::Key::Return);
    // The buy buttons and SelectBike share one position and the Return key, so these start hidden
    // to leave SelectBike alone there.
    buy.object().set_active(false);
    c.BuyBikeButton.emplace_back(&buy.object());
  }
  c.SelectBike =
      &classic::shortcut(classic::button(bikes, "SelectBike", "Ride", centered({0, 380}, {440, 120}), c,
                                         "OnSelectBike", [](LSC& l) { l.OnSelectBike(); }),
                         ks::Key::Return)
           .object();
  classic::shortcut(classic::button(bikes, "PreviousBikeButton", "<", centered({-600, 0}, {140, 140}), c,
                                    "PreviousBike", [](LSC& l) { l.PreviousBike(); }),
                    ks::Key::Left, ks::Key::A);
  classic::shortcut(classic::button(bikes, "NextBikeButton", ">", centered({600, 0}, {140, 140}), c,
                                    "NextBike", [](LSC& l) { l.NextBike(); }),
                    ks::Key::Right, ks::Key::D);
  classic::shortcut(classic::button(bikes, "BackButton", "Back", centered({-780, 420}, {300, 110}), c,
                                    "BacktoLevelSelection", [](LSC& l) { l.BacktoLevelSelection(); }),
                    ks::Key::Escape);
  c.BikePanel = &bikes;

  ks::SceneObject& loading = classic::panel(canvas, "LoadingPanel", kit::kBackdrop);
  kit::title(loading, "Text", "Loading...", centered({0, 120}, {800, 120}), 80);
  // A turning wheel while the race loads.
  ks::Image& wheel = kit::image(loading, "Spinner", kit::kButtonColour, centered({0, -80}, {140, 140}));
  wheel.sprite = "Coin";
  wheel.object().add_component<CircleRotator>();
  c.LoadingPanel = &loading;
  // Over the panels' veils, so the balance reads on every page.
  c.Score = &kit::title(canvas, "ScoreText", "$ : 0", top_left({250, 60}, {460, 80}), 56);
  // No progress is yielded on the way; this statement is what makes the function a coroutine, as
  // its SceneBuild result requires.
  co_return;
}
