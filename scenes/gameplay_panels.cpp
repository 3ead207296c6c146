/*
 * Lays out the gameplay screens as children of a canvas and returns, for each, a struct of
 * references to the parts that change or get wired later. No button handler is attached here and
 * the texts hold placeholders; the caller supplies both. Small helpers build repeated pieces such
 * as reward lines, sliding buttons, stars and gauges. The returned structs are filled by position,
 * so the order in each return must follow the member order in the header. Y grows downwards
 * throughout: negative offsets from the centre lie above it.
 */
#include "scenes/gameplay_panels.h"

#include <array>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/input/touch_controls.h"
#include "engine/ui/panel_tween.h"
#include "engine/ui/ui_rect.h"
#include "scenes/ui_kit.h"
#include "src/gameplay/count_down.h"
#include "src/gameplay/performance_calculator.h"

namespace gameplay_panels {

namespace {

using kit::centered;
using kit::top_left;
using kit::top_right;

// Short lines, so none wraps and leaves a word on a line of its own.
const char* const kControls =
    "Up: throttle      Down: brake\n"
    "Left / Right: lean back and forward\n"
    "Take fuel cans before the tank runs dry\n"
    "Esc: leave the game";

// A reward line of the complete panel: a caption on the left, the counted figure on the right.
ks::Text& line(ks::SceneObject& parent, std::string name, std::string caption, float y) {
  // The name is copied for the label before it is moved into the figure, so this order matters.
  // The label spans x -510 to 50 and the figure 100 to 400; aligning them to opposite sides keeps
  // the figures in a column however many digits they have.
  kit::text(parent, name + "Label", std::move(caption), centered({-230, y}, {560, 60}), 40).alignment =
      ks::TextAlign::Left;
  ks::Text& figure = kit::text(parent, std::move(name), "0", centered({250, y}, {300, 60}), 44);
  figure.alignment = ks::TextAlign::Right;
  figure.color = kit::kCoinColour;
  return figure;
}

// A button that is also a panel: the double buttons slide out on their own after a claim.
ks::Button& tween_button(ks::SceneObject& parent, std::string name, std::string caption, kit::Place place) {
  ks::Button& b = kit::button(parent, std::move(name), std::move(caption), place);
  // The tween sits on the button's own object, so the button can be played in or out while the
  // panel around it stays.
  b.object().add_component<ks::PanelTween>().scale_from = 0.6f;
  return b;
}

// Dark plates under the HUD's texts and gauges, so they read over any level (lit windows, snow, sky).
constexpr glm::vec4 kPlate{0.02f, 0.03f, 0.06f, 0.78f};

// Thumb pads for touch screens: brake and lean back on the left, lean forward and throttle on the right.
void touch_pads(ks::SceneObject& play) {
  ks::SceneObject& pads = child(play, "TouchPads");
  auto& touch = pads.add_component<ks::TouchControls>();
  const glm::vec4 pad_colour{1.0f, 1.0f, 1.0f, 0.22f};
  // Makes one pad and returns a handle to its object, which TouchControls keeps in order to find
  // the pad's area and show it.
  auto pad = [&](const char* name, const char* caption, kit::Place place) {
    ks::Image& img = kit::image(pads, name, pad_colour, place);
    img.raycast_target = false;  // the pads read fingers themselves; buttons above them still take taps
    kit::text(img.object(), "Label", caption, kit::stretch(), 56);
    img.object().set_active(ks::TouchControls::wanted);  // the controls show them once a screen is found
    return ks::Ref<ks::SceneObject>(&img.object());
  };
  // Anchor y 1 is the bottom edge, so -130 lifts a pad's centre above it. With pads 220 wide, the
  // left pair covers x 20 to 240 and 260 to 480, a gap of 20. The right pair mirrors this from the
  // right edge, with throttle outermost.
  touch.brake_pad = pad("BrakePad", "BRAKE", {{0, 1}, {0, 1}, {130, -130}, {220, 220}});
  touch.lean_back_pad = pad("LeanBackPad", "<", {{0, 1}, {0, 1}, {370, -130}, {220, 220}});
  touch.lean_forward_pad = pad("LeanForwardPad", ">", {{1, 1}, {1, 1}, {-370, -130}, {220, 220}});
  touch.throttle_pad = pad("ThrottlePad", "GAS", {{1, 1}, {1, 1}, {-130, -130}, {220, 220}});
}

// The fuel gauge; returns its fill.
ks::Image& fuel_gauge(ks::SceneObject& play) {
  ks::Image& fuel_back =
      kit::image(play, "FuelBar", {0.1f, 0.1f, 0.1f, 0.8f}, top_left({300, 150}, {480, 44}));
  // The fill is a child of the dark bar, inset by 4 so that a rim of the bar stays visible. It
  // starts full; later changes go through its fill amount, not its size.
  ks::Image& fuel_fill = kit::image(fuel_back.object(), "Fill", {0.95f, 0.3f, 0.15f, 1.0f}, kit::stretch(4));
  fuel_fill.fill_method = ks::Image::FillMethod::Horizontal;
  fuel_fill.set_fill_amount(1.0f);
  kit::text(play, "FuelCaption", "FUEL", top_left({600, 150}, {120, 44}), 32);
  kit::image(play, "FuelIcon", glm::vec4(1.0f), top_left({28, 150}, {50, 50})).sprite = "Fuel";
  return fuel_fill;
}

// The coin target sits under the clock, clear of the fuel gauge: "15 / 25" and nothing else to read.
CoinTargetHud coin_target_hud(ks::SceneObject& play) {
  ks::SceneObject& coin_target = child(play, "CoinTarget");
  // Anchored to the middle of the top edge, so it stays centred at any screen width.
  coin_target.add_component<ks::UiRect>().set({0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}, {0, 160}, {380, 86});
  coin_target.add_component<ks::Image>().color = kPlate;
  // Starts hidden, so a run with a coin target has to switch the panel on through the returned
  // reference.
  coin_target.set_active(false);
  kit::image(coin_target, "CoinIcon", kit::kCoinColour, centered({-130, 0}, {58, 58})).sprite = "Coin";
  // The two counts meet at the slash: this box covers x -85 to 25 and is right-aligned, the slash
  // 25 to 55, and the target 55 to 165, left-aligned. Extra digits therefore grow outwards and the
  // slash keeps its place.
  ks::Text& collected_text = kit::text(coin_target, "CoinsCollected", "0", centered({-30, 0}, {110, 70}), 50);
  collected_text.alignment = ks::TextAlign::Right;
  kit::text(coin_target, "Slash", "/", centered({40, 0}, {30, 70}), 50);
  ks::Text& target_text = kit::text(coin_target, "TotalCoins", "0", centered({110, 0}, {110, 70}), 50);
  target_text.alignment = ks::TextAlign::Left;
  target_text.color = kit::kCoinColour;
  // Still kept up to date (the coins left in the level), but a second count beside the first only
  // confused: it stays off screen.
  ks::Text& present_text =
      kit::text(coin_target, "TotalCoinsPresent", "0", centered({280, 0}, {100, 60}), 36);
  present_text.object().set_active(false);
  return {coin_target, collected_text, target_text, present_text};
}

// The five stars the rating fills, over their outlines.
std::array<ks::Image*, 5> rating_stars(ks::SceneObject& complete) {
  // The row has a node of its own, so the stars are placed relative to its centre: x = -240, -120,
  // 0, 120 and 240. At 96 wide they stand 24 apart.
  ks::SceneObject& stars = child(complete, "Stars");
  stars.add_component<ks::UiRect>().set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -255}, {700, 100});
  std::array<ks::Image*, 5> star{};
  for (int k = 0; k < 5; ++k) {
    // The outline is made first, and the star then gets the same rectangle on top of it. If either
    // position changes, the other must follow.
    kit::image(stars, "StarBack" + std::to_string(k + 1), {0.45f, 0.47f, 0.55f, 1.0f},
               centered({-240.0f + 120.0f * static_cast<float>(k), 0}, {96, 96}))
        .sprite = "StarOutline";
    star[static_cast<std::size_t>(k)] =
        &kit::image(stars, "Star" + std::to_string(k + 1), kit::kCoinColour,
                    centered({-240.0f + 120.0f * static_cast<float>(k), 0}, {96, 96}));
    star[static_cast<std::size_t>(k)]->sprite = "Star";
    // The fill sweeps round the star, so a fraction shows part of one: 0.5 covers half the turn.
    // At 0 only the outline is seen, which is the state before a rating is given.
    star[static_cast<std::size_t>(k)]->fill_method = ks::Image::FillMethod::Radial360;
    star[static_cast<std::size_t>(k)]->set_fill_amount(0.0f);
  }
  return star;
}

}  // namespace

Hud hud(ks::SceneObject& canvas) {
  ks::SceneObject& play = kit::panel(canvas, "PlayPanel", kit::kClear);
  // The plates are decoration and must not catch taps meant for the controls. They are created
  // ahead of the texts and gauges so that they lie beneath them.
  auto backing = [&](const char* name, kit::Place place) {
    kit::image(play, name, kPlate, place).raycast_target = false;
  };
  // A plate is placed apart from what it backs, so the two must be moved together. This one covers
  // x 20 to 310, enough for the coin icon (35 to 105) and the count (120 to 300).
  backing("CoinPlate", top_left({165, 60}, {290, 96}));
  backing("FuelPlate", top_left({350, 150}, {680, 64}));
  backing("TimePlate", centered({0, -480}, {300, 90}));
  backing("LevelPlate", top_right({-420, 66}, {190, 116}));
  kit::image(play, "CoinIcon", kit::kCoinColour, top_left({70, 60}, {70, 70})).sprite = "Coin";
  ks::Text& coins_text = kit::text(play, "CoinsText", "0", top_left({210, 60}, {180, 80}), 56);
  kit::text(play, "LevelCaption", "LEVEL", top_right({-420, 36}, {200, 50}), 34);
  ks::Text& level_text = kit::text(play, "LevelText", "00", top_right({-420, 86}, {200, 70}), 56);
  ks::Text& time_text = kit::text(play, "TimeText", "00:00", centered({0, -480}, {300, 80}), 60);
  ks::Button& pause_button = kit::button(play, "PauseButton", "II", top_right({-90, 70}, {110, 110}));
  touch_pads(play);
  ks::Image& fuel_fill = fuel_gauge(play);
  const CoinTargetHud target = coin_target_hud(play);
  // Empty and hidden at first. Showing the bar and filling it are separate steps, both made
  // through the returned reference.
  ks::Image& parking_bar =
      kit::image(play, "ParkingBar", {0.2f, 0.85f, 0.3f, 1.0f}, centered({0, 300}, {600, 40}));
  parking_bar.fill_method = ks::Image::FillMethod::Horizontal;
  parking_bar.set_fill_amount(0.0f);
  parking_bar.object().set_active(false);
  // Several neighbouring members have the same type, such as coins, level and time. Swapping two
  // of them here would still compile and would send values to the wrong text.
  return {play, coins_text, level_text, time_text, pause_button, fuel_fill, target, parking_bar};
}

RunDialogs run_dialogs(ks::SceneObject& canvas) {
  ks::SceneObject& help = kit::panel(canvas, "HelpPanel", kit::kDialog);
  kit::text(help, "Title", "How to ride", centered({0, -230}, {1000, 110}), 76);
  kit::text(help, "Controls", kControls, centered({0, -20}, {1200, 260}), 42);
  ks::Button& help_start = kit::button(help, "StartButton", "Let's go", centered({0, 220}, {420, 120}));

  ks::SceneObject& info = kit::panel(canvas, "InfoPanel", kit::kDialog);
  kit::text(info, "Title", "Coin level", centered({0, -200}, {1000, 110}), 76);
  // Returned so that the wording can be replaced for the level; the text given here is only the
  // starting value.
  ks::Text& objective =
      kit::text(info, "Objective", "Collect the coins to win", centered({0, 0}, {1200, 120}), 52);

  // The clear look leaves out the dialog's dressing, so the ride stays visible behind the large
  // digits.
  ks::SceneObject& start = kit::panel(canvas, "StartPanel", kit::kClear);
  ks::Text& countdown = kit::text(start, "CountDown", "3", centered({0, -40}, {600, 300}), 220);
  countdown.color = kit::kCoinColour;
  // Added disabled, so the count does not run by itself as soon as the scene is built; it has to
  // be enabled when the run is about to start.
  countdown.object().add_component<CountDown>().set_enabled(false);

  ks::SceneObject& pause = kit::panel(canvas, "PausePanel", kit::kDialog);
  kit::text(pause, "Title", "Paused", centered({0, -230}, {1000, 110}), 80);
  // The rows lie at y -70, 80 and 230. Steps of 150 with buttons 110 high leave 40 between rows,
  // so a further row needs the same step.
  ks::Button& resume = kit::button(pause, "ResumeButton", "Resume", centered({0, -70}, {460, 110}));
  ks::Button& pause_restart =
      kit::button(pause, "RestartButton", "Restart", centered({-250, 80}, {420, 110}));
  ks::Button& pause_home = kit::button(pause, "HomeButton", "Home", centered({250, 80}, {420, 110}));
  ks::Button& pause_skip = kit::button(pause, "SkipButton", "Skip level", centered({0, 230}, {460, 110}));

  ks::SceneObject& exit_panel = kit::panel(canvas, "ExitPanel", kit::kDialog);
  kit::text(exit_panel, "Question", "Leave Kickstand?", centered({0, -120}, {1000, 120}), 80);
  // Leaving sits on the left and staying on the right, with 120 between them: 380 wide at -250 and
  // 250, they end at -60 and 60.
  ks::Button& exit_yes = kit::button(exit_panel, "ExitButton", "Leave", centered({-250, 120}, {380, 120}));
  ks::Button& exit_no =
      kit::button(exit_panel, "CancelButton", "Keep riding", centered({250, 120}, {380, 120}));
  // Four pause buttons and two exit buttons stand side by side with one type, so check this list
  // against RunDialogs whenever a member is added or moved.
  return {help,          help_start, info,       objective,  start,    pause,  resume,
          pause_restart, pause_home, pause_skip, exit_panel, exit_yes, exit_no};
}

FailPanel fail_panel(ks::SceneObject& canvas) {
  ks::SceneObject& fail = kit::panel(canvas, "FailPanel", kit::kDialog);
  kit::text(fail, "Title", "Level failed", centered({0, -300}, {1000, 100}), 72);
  // Left empty because the words depend on how the run failed; the caller fills them in before the
  // panel is shown.
  ks::Text& fail_words = kit::text(fail, "Message", "", centered({0, -190}, {1200, 110}), 42);
  ks::Text& fail_collected = line(fail, "CollectedCoins", "Coins collected", -70);
  ks::Text& fail_total = line(fail, "TotalCoins", "Total", 0);
  ks::Button& fail_claim = kit::button(fail, "ClaimButton", "Claim", centered({-250, 120}, {380, 100}));
  // Only the double button gets a tween of its own; the claim button beside it comes and goes with
  // the panel.
  ks::Button& fail_double = tween_button(fail, "DoubleButton", "Double it", centered({250, 120}, {380, 100}));
  // The bottom row has unequal widths, so its centres are uneven too: the buttons span -570 to
  // -270, -250 to 50 and 70 to 450, leaving 20 between neighbours.
  ks::Button& fail_restart = kit::button(fail, "RestartButton", "Retry", centered({-420, 270}, {300, 100}));
  ks::Button& fail_home = kit::button(fail, "HomeButton", "Home", centered({-100, 270}, {300, 100}));
  ks::Button& fail_skip = kit::button(fail, "SkipButton", "Skip level", centered({260, 270}, {380, 100}));
  return {fail,        fail_words,   fail_collected, fail_total, fail_claim,
          fail_double, fail_restart, fail_home,      fail_skip};
}

CompletePanel complete_panel(ks::SceneObject& canvas) {
  // The dialog look has to supply a child named "Card", because the next step looks it up by that
  // name to resize it.
  ks::SceneObject& complete = kit::panel(canvas, "CompletePanel", kit::kDialog);
  // A taller card than the other dialogs: stars, praise, five lines and two rows of buttons all sit on it.
  if (auto* card = complete.find_child("Card")->get_component<ks::UiRect>()) card->size_delta = {1300, 800};
  // The card is 800 high, so content must stay within y -400 to 400. The title's top edge is at
  // -385 and the lowest row ends at 381, which leaves little room for another line.
  kit::text(complete, "Title", "Level complete", centered({0, -345}, {1000, 80}), 66);
  const std::array<ks::Image*, 5> star = rating_stars(complete);
  ks::Text& praise = kit::text(complete, "Message", "", centered({0, -162}, {1200, 90}), 38);
  // The failures so far, a line of its own under the praise.
  kit::text(complete, "TriedCaption", "Failures so far", centered({-230, -95}, {560, 50}), 34).alignment =
      ks::TextAlign::Left;
  // Built by hand rather than with line(), because this row is smaller and keeps the default text
  // colour: it is a count of failures, not coins earned.
  ks::Text& tried = kit::text(complete, "TriedTimes", "0", centered({250, -95}, {300, 50}), 38);
  tried.alignment = ks::TextAlign::Right;
  // The reward lines step by 50, with 55 before the total to set it off. The total's box ends at
  // 195 and the claim row starts at 207, so a further line would mean moving the buttons.
  ks::Text& done_coins = line(complete, "CollectedCoins", "Coins collected", -40);
  ks::Text& done_fuel = line(complete, "FuelBonus", "Fuel bonus", 10);
  ks::Text& done_timer = line(complete, "TimerBonus", "Timer bonus", 60);
  ks::Text& done_tries = line(complete, "TriesBonus", "Tries bonus", 110);
  ks::Text& done_total = line(complete, "Total", "Total", 165);
  ks::Button& claim = kit::button(complete, "ClaimButton", "Claim", centered({-200, 250}, {340, 86}));
  ks::Button& doubled = tween_button(complete, "DoubleButton", "Double it", centered({200, 250}, {340, 86}));
  // The buttons below lie apart from the claim row: 72 high at 345, they start at 309, while the
  // claim row ends at 293. The last is wider for its longer caption and ends at x 585, inside the
  // card's edge at 650.
  ks::Button& next = kit::button(complete, "NextButton", "Next", centered({-450, 345}, {250, 72}));
  ks::Button& done_restart =
      kit::button(complete, "RestartButton", "Replay", centered({-170, 345}, {250, 72}));
  ks::Button& done_home = kit::button(complete, "HomeButton", "Home", centered({110, 345}, {250, 72}));
  ks::Button& change_bike =
      kit::button(complete, "ChangeBikeButton", "Change bike", centered({420, 345}, {330, 72}));
  // The rating component lives on the panel itself and is returned with it. Its star fields are
  // set from left to right, star1 being the one at x -240, so the array order decides which star
  // fills first.
  auto& rating = complete.add_component<PerformanceCalculator>();
  rating.star1 = star[0];
  rating.star2 = star[1];
  rating.star3 = star[2];
  rating.star4 = star[3];
  rating.star5 = star[4];
  return {complete, praise,  tried, done_coins,   done_fuel, done_timer,  done_tries, done_total,
          claim,    doubled, next,  done_restart, done_home, change_bike, rating};
}

// A panel of its own, so it can be shown without the play panel. The balance covers x -280 to -20
// from the right edge, where hud() has its pause button (-145 to -35), so the two panels compete
// for that corner.
UpperBar upper_bar(ks::SceneObject& canvas) {
  ks::SceneObject& upper = kit::panel(canvas, "UpperBar", kit::kBar);
  kit::image(upper, "CoinIcon", kit::kCoinColour, top_right({-330, 60}, {80, 80})).sprite = "Coin";
  ks::Text& balance = kit::text(upper, "CoinsText", "0", top_right({-150, 60}, {260, 90}), 60);
  return {upper, balance};
}

}  // namespace gameplay_panels
