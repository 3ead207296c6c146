/*
 * Builds the whole menu in code: the managers, one canvas, a panel for each screen and dialog, and
 * the click handlers that move between them. Builder functions make the panels and hand back small
 * structs of references, and the wiring functions near the end use these to join the screens.
 * UIManager and UIAnimator are the shared state: builders store panels, buttons and texts in their
 * fields, and clicks call their methods later. Order matters, because some wiring reads fields
 * that an earlier builder has filled, and the stacking of the overlays is settled last.
 */
#include "scenes/menu_scene.h"

#include <array>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/panel_tween.h"
#include "engine/ui/ui_rect.h"
#include "scenes/ads_parts.h"
#include "scenes/menu_garage.h"
#include "scenes/rider_model.h"
#include "scenes/settings_menu.h"
#include "scenes/sound_events.h"
#include "scenes/ui_kit.h"
#include "src/gameplay/level_catalogue.h"
#include "src/gameplay/level_objectives.h"
#include "src/gameplay/level_status.h"
#include "src/menus/animation_controller.h"
#include "src/menus/bool_dealer.h"
#include "src/menus/driver_color_lock_manager.h"
#include "src/menus/garage_checker.h"
#include "src/menus/level_editor.h"
#include "src/menus/level_panel_status.h"
#include "src/menus/loading_bar_animation.h"
#include "src/menus/loading_panel.h"
#include "src/menus/loading_scene.h"
#include "src/menus/loading_text.h"
#include "src/menus/player_scroller.h"
#include "src/menus/text_animator.h"
#include "src/menus/unlock_car.h"
#include "src/shared/bike_color.h"
#include "src/shared/bike_status.h"
#include "src/shared/currency_manager.h"
#include "src/shared/driver_customize.h"
#include "src/ui/mirror_reflection.h"
#include "src/ui/ui_animator.h"
#include "src/ui/ui_manager.h"

namespace {

using kit::centered;
using Obj = ks::Ref<ks::SceneObject>;

// Tied to the layout in build_level_grid, which places two rows of five. With a larger value the
// eleventh card would land on the sixth, as the column repeats after five and there is no third
// row.
constexpr int kLevelsPerPage = 10;
constexpr glm::vec4 kGrey{0.49f, 0.49f, 0.49f, 0.49f};
constexpr glm::vec4 kStarGold{1.0f, 0.8f, 0.1f, 1.0f};
constexpr glm::vec4 kStarOutline{0.3f, 0.3f, 0.35f, 1.0f};
constexpr glm::vec4 kLockColour{0.9f, 0.9f, 0.95f, 1.0f};

// Wires a button that hides one panel and shows another, the way most menu buttons move around.
void switch_panels(UIManager& ui, ks::Button& button, ks::SceneObject& from, ks::SceneObject& to) {
  // The clicks come long after this function has returned, so each handler keeps its own Ref by
  // value. The same pattern is used by the helpers below.
  Obj out(from), in(to);
  // The second argument is a readable name for the handler, for instance
  // "UIManager.PanelAnimOut(MainPanel)". It is built from the panel's name and is separate from
  // the call itself, so the two have to be kept in step by hand.
  kit::on_click(button, "UIManager.PanelAnimOut(" + from.name() + ")",
                kit::bind(ui, [out](UIManager& u) { u.PanelAnimOut(out); }));
  kit::on_click(button, "UIManager.PanelAnimIn(" + to.name() + ")",
                kit::bind(ui, [in](UIManager& u) { u.PanelAnimIn(in); }));
}

// The showing half of switch_panels, for a dialog that opens over a screen which stays, or where
// UIAnimator moves the other panel of the pair.
void show_panel(UIManager& ui, ks::Button& button, ks::SceneObject& panel) {
  Obj in(panel);
  kit::on_click(button, "UIManager.PanelAnimIn(" + panel.name() + ")",
                kit::bind(ui, [in](UIManager& u) { u.PanelAnimIn(in); }));
}

// The hiding half of switch_panels, used by buttons that close a dialog and by those whose next
// panel is brought in by UIAnimator.
void hide_panel(UIManager& ui, ks::Button& button, ks::SceneObject& panel) {
  Obj out(panel);
  kit::on_click(button, "UIManager.PanelAnimOut(" + panel.name() + ")",
                kit::bind(ui, [out](UIManager& u) { u.PanelAnimOut(out); }));
}

// Switches the object at once, without the panel animation, which suits the turntable as it is no
// UI panel. The Ref is tested at the click, so an empty one makes the click do nothing.
void set_active_on_click(ks::Button& button, ks::SceneObject& target, bool on) {
  kit::on_click(button, target.name() + ".SetActive(" + (on ? "true" : "false") + ")", [t = Obj(target), on] {
    if (t) t->set_active(on);
  });
}

// Takes the move as a pointer to a member function, so one helper serves the different camera
// moves. The label only names the handler; passing a label that does not match the move would
// still compile and run the move.
void camera_move(ks::Button& button, AnimationController& camera, const char* label,
                 void (AnimationController::*move)()) {
  kit::on_click(button, std::string("AnimationController.") + label,
                kit::bind(camera, [move](AnimationController& a) { (a.*move)(); }));
}

// ------------------------------------------------------------------------------------------ level grid

// One level button: an opaque plate (so a greyed, see-through locked card never shows the 3D view),
// background, decorations, caption, the level's number, a corner lock with its circle (where a locked card
// has no caption), star outlines and stars.
void level_button(ks::SceneObject& page, int level, glm::vec2 at) {
  // Cards stand 300 apart across and 285 apart down (rows at -125 and 160), so 260 by 250 leaves
  // gaps of 40 and 35. A bigger card has to be checked against both.
  constexpr glm::vec2 kCard{260, 250};
  // The plate is a child of the page and not of the card, made first and at the same place. It
  // takes no pointer hits, so clicks are left to the card's button.
  kit::image(page, "Plate" + std::to_string(level), {0.07f, 0.08f, 0.11f, 1.0f}, centered(at, kCard))
      .raycast_target = false;
  // A level gets one card on the grid and another in each theme that lists it, so the name
  // "Level5" can occur more than once on the canvas. Look a card up from its own page or theme
  // panel.
  ks::Image& bg = kit::image(page, "Level" + std::to_string(level), kGrey, centered(at, kCard));
  ks::SceneObject& o = bg.object();
  auto& button = o.add_component<ks::Button>();
  kit::image(o, "Lights", kGrey, {{0, 0}, {1, 0}, {0, 14}, {-40, 10}});
  kit::image(o, "Border", kGrey, {{0, 1}, {1, 1}, {0, -8}, {0, 16}});
  kit::image(o, "UpperBorder", kGrey, {{0, 0}, {1, 0}, {0, 4}, {0, 8}});
  // Wide enough for "Level 32" at every step of its typing, so no letter is ever cut off.
  ks::Text& caption = kit::text(o, "LevelName", "", centered({0, -78}, {250, 56}), 40);
  caption.alignment = ks::TextAlign::Center;
  // The number shows on every card, locked ones too, so a player can count how far away a level is.
  ks::Text& number = kit::text(o, "Number", std::to_string(level), centered({0, 6}, {200, 110}), 92);
  // The circle, the lock and the stars are made with kit::panel because LevelStatus takes them as
  // PanelTween references, which are fetched from these objects below. The 58 wide circle comes
  // before the 38 wide lock at the same centre, so it frames it.
  ks::SceneObject& circle =
      kit::panel(o, "Circle", kit::kBadge, centered({94, -80}, {58, 58}), {0.2f, 0.2f, 0.25f, 1.0f});
  kit::show_icon(circle, "Circle");
  ks::SceneObject& lock = kit::panel(o, "LockIcon", kit::kBadge, centered({94, -80}, {38, 38}), kLockColour);
  kit::show_icon(lock, "Lock");

  // This function only builds the parts and hands them over; the caption is still empty and
  // nothing here decides whether the card is locked or how many stars it has. That is left to
  // LevelStatus, which knows its card by levelNumber.
  auto& status = o.add_component<LevelStatus>();
  status.levelButton = button;
  status.lockIcon = lock.get_component<ks::PanelTween>();
  status.circle = circle.get_component<ks::PanelTween>();
  status.BG = o;
  // These three are found by name, so the strings have to match the names given to the images
  // above.
  status.lightsIcons = o.find_child("Lights");
  status.borderIcons = o.find_child("Border");
  status.upperBorder = o.find_child("UpperBorder");
  status.levelName = caption;
  status.levelNumber = level;
  // Five places 46 apart, starting at -92, give -92, -46, 0, 46 and 92, centred on the card. At 42
  // wide, neighbours keep a gap of 4.
  for (int s = 0; s < 5; ++s) {
    const glm::vec2 p{-92.0f + 46.0f * static_cast<float>(s), 90.0f};
    ks::SceneObject& outline = kit::panel(o, "StarOutline" + std::to_string(s + 1), kit::kBadge,
                                          centered(p, {42, 42}), kStarOutline);
    kit::show_icon(outline, "StarOutline");
    status.inActiveStars.emplace_back(outline.get_component<ks::PanelTween>());
  }
  // The filled stars use the same places as the outlines, so index s means the same star in both
  // lists. A second loop puts them after the whole set of outlines in the card's children.
  for (int s = 0; s < 5; ++s) {
    const glm::vec2 p{-92.0f + 46.0f * static_cast<float>(s), 90.0f};
    ks::SceneObject& star =
        kit::panel(o, "Star" + std::to_string(s + 1), kit::kBadge, centered(p, {42, 42}), kStarGold);
    kit::show_icon(star, "Star");
    status.activeStars.emplace_back(star.get_component<ks::PanelTween>());
  }
  // The card's record of its parts: every star it shows, not only the three a record starts with.
  auto& entry = o.add_component<LevelEditor>();
  entry.levelNumber = number.object();
  entry.levelLock = lock;
  // The five stars are appended below, so without this the three starting entries would stay in
  // front and the list would hold eight.
  entry.stars.clear();
  for (const auto& star : status.activeStars) entry.stars.emplace_back(&star->object());
}

// Four pages of ten (the last holds 31 and 32), five cards a row, so the page rule on "LevelPassed"
// (0 to 10 page 1, 11 to 20 page 2, ...) opens the page that holds the next level.
void build_level_grid(UIManager& ui, ks::SceneObject& levels) {
  // The component sits on the level panel itself and gets the four pages and both arrows here; the
  // arrows' clicks go to it and not to UIManager.
  auto& pages = levels.add_component<LevelPanelStatus>();
  // Pointers to the four separate fields, so that the loop can fill them by index. The array is
  // only needed while this function runs.
  std::array<ks::Ref<ks::PanelTween>*, 4> slots = {&pages.panel1, &pages.panel2, &pages.panel3,
                                                   &pages.panel4};
  // Four pages are made whatever the level count, so each slot is filled. With 25 levels, page 3
  // would hold 21 to 25 and page 4 would be an empty panel; levels past 40 would get no card here.
  for (int p = 0; p < 4; ++p) {
    ks::SceneObject& page = kit::panel(levels, "Page" + std::to_string(p + 1), kit::kPage);
    *slots[static_cast<std::size_t>(p)] = page.get_component<ks::PanelTween>();
    for (int i = 0; i < kLevelsPerPage && p * kLevelsPerPage + i < ::levels::count(); ++i) {
      // Index 7 on a page is column 2 of the second row: x is -600 + 300 * 2 = 0 and y is 160. The
      // first five cards take the upper row, as y grows downwards.
      const glm::vec2 at{-600.0f + 300.0f * static_cast<float>(i % 5), i < 5 ? -125.0f : 160.0f};
      level_button(page, p * kLevelsPerPage + i + 1, at);
    }
  }
  // The outer cards reach 600 + 130 = 730 from the centre and the arrows begin at 840 - 70 = 770,
  // so they stay clear. Their y of 18 is about halfway between the two card rows.
  ks::Button& previous = kit::button(levels, "PreviousPageButton", "<", centered({-840, 18}, {140, 140}));
  ks::Button& next = kit::button(levels, "NextPageButton", ">", centered({840, 18}, {140, 140}));
  // With no page that way the arrow greys right down, so it never looks like it would turn.
  for (ks::Button* arrow : {&previous, &next}) arrow->disabled_color = {0.35f, 0.35f, 0.4f, 0.35f};
  pages.previousPageButton = previous;
  pages.nextPageButton = next;
  kit::on_click(previous, "LevelPanelStatus.PreviousPage",
                kit::bind(pages, [](LevelPanelStatus& l) { l.PreviousPage(); }));
  kit::on_click(next, "LevelPanelStatus.NextPage",
                kit::bind(pages, [](LevelPanelStatus& l) { l.NextPage(); }));

  ks::Button& skip = kit::button(levels, "SkipLevelButton", "Skip level", centered({0, 430}, {360, 100}));
  // Behind a rewarded video (the menu's ads make it a rewarded button).
  kit::on_click(skip, "UIManager.ShowRewarded(SkipLevel)",
                kit::bind(ui, [](UIManager& u) { u.ShowRewarded("SkipLevel"); }));
  kit::on_click(skip, "UIManager.SkipLevel", kit::bind(ui, [](UIManager& u) { u.SkipLevel(); }));
}

// --------------------------------------------------------------------------------------- level themes

// The levels by what they ask of the rider. A level may stand in two lists (a coin hunt over the lava).
struct Theme {
  const char* panel;   // the panel's name
  const char* button;  // its button on the theme chooser
  const char* name;    // what the player reads
  const char* line;    // under the name on the chooser
  // Level numbers counted from 1, in the order their cards are laid out.
  std::vector<int> levels;
  // The member pointers let one loop in build_level_themes serve the different themes. The field
  // and the handler have to belong to the same UIAnimator panel, or the buttons would move a panel
  // other than the one stored.
  ks::Ref<ks::SceneObject> UIAnimator::*field;
  void (UIAnimator::*handler)(const std::string&);
  // Only goes into the readable name of the click; the call is made through the handler pointer.
  const char* handler_name;
};

// Four lists are picked by hand, while the coin list is gathered from the catalogue and follows it
// by itself. A new level therefore appears under a hand-picked theme only once its number is added
// here.
std::vector<Theme> themes() {
  std::vector<int> coins;
  // Levels count from 1, so the loop includes count() itself.
  for (int level = 1; level <= ::levels::count(); ++level)
    if (::levels::is_coin_level(level)) coins.push_back(level);
  std::vector<Theme> list = {
      {"SpeedLevelsPanel",
       "SpeedButton",
       "Speed",
       "Long, fast roads",
       {1, 4, 9, 18, 20, 21, 25, 28},
       &UIAnimator::speedLevelPanel,
       &UIAnimator::SpeedLevelAnimator,
       "SpeedLevelAnimator"},
      {"StuntLevelsPanel",
       "StuntButton",
       "Stunt",
       "Loops and big air",
       {2, 5, 16, 22, 26, 27, 31, 32},
       &UIAnimator::stuntLevelPanel,
       &UIAnimator::StuntLevelAnimator,
       "StuntLevelAnimator"},
      {"MachineLevelsPanel",
       "MachineButton",
       "Machines",
       "Harbour and factory",
       {10, 13, 19, 24, 29},
       &UIAnimator::scificLevelPanel,
       &UIAnimator::ScificLevelAnimator,
       "ScificLevelAnimator"},
      {"LavaLevelsPanel",
       "LavaButton",
       "Lava",
       "Fire below",
       {15, 23, 30},
       &UIAnimator::LavaLevelPanel,
       &UIAnimator::LavaLevelAnimator,
       "LavaLevelAnimator"},
      {"BonusLevelsPanel", "BonusButton", "Coins", "Coin hunts", std::move(coins),
       &UIAnimator::BonusLevelPanel, &UIAnimator::BonusAnimator, "BonusAnimator"},
  };
  // A level the files do not have (a shorter build) is left out.
  for (Theme& t : list) std::erase_if(t.levels, [](int level) { return level > ::levels::count(); });
  // Order is kept when levels drop out: with 20 levels, Speed becomes 1, 4, 9, 18, 20 and Lava
  // only 15. A theme that loses its last level stays in the list, with its button and an empty
  // panel.
  return list;
}

// The direction is copied into the handler as a std::string, since the UIAnimator methods take one
// by const reference and the call is made later. The values passed in this scene are "in" and
// "out".
void animator_click(ks::Button& button, UIAnimator& animator, const char* handler,
                    void (UIAnimator::*move)(const std::string&), const char* direction) {
  kit::on_click(button, std::string("UIAnimator.") + handler + "(" + direction + ")",
                kit::bind(animator, [move, d = std::string(direction)](UIAnimator& a) { (a.*move)(d); }));
}

// The theme chooser, opened from the level grid, and one panel of level cards for each theme; the panel
// animator moves them (its game-time waits: a second before a panel slides in, two before one goes off).
void build_level_themes(UIManager& ui, UIAnimator& animator, ks::SceneObject& canvas,
                        ks::SceneObject& levels) {
  ks::SceneObject& modes = kit::panel(canvas, "ModePanel", kit::kDialog);
  kit::text(modes, "Title", "Ride by theme", centered({0, -270}, {1100, 110}), 72);
  animator.modePanel = modes;
  // This button sits on the level grid but opens a panel on the canvas. UIManager takes the grid
  // off while UIAnimator brings the chooser in, and the chooser's Back button does the reverse
  // with the same pair.
  ks::Button& open = kit::button(levels, "ThemesButton", "Themes", kit::top_left({170, 190}, {300, 100}));
  open.object().get_component<ks::Image>()->color = {0.16f, 0.22f, 0.34f, 0.95f};
  hide_panel(ui, open, levels);
  animator_click(open, animator, "ModeAnimator", &UIAnimator::ModeAnimator, "in");
  ks::Button& modes_back = kit::button(modes, "BackButton", "Back", centered({0, 270}, {340, 100}));
  animator_click(modes_back, animator, "ModeAnimator", &UIAnimator::ModeAnimator, "out");
  show_panel(ui, modes_back, levels);

  // The list ends with this function. That is fine for the clicks, because their handlers hold
  // copies of the member pointers and of the direction, not references to a Theme.
  const std::vector<Theme> list = themes();
  for (std::size_t t = 0; t < list.size(); ++t) {
    const Theme& theme = list[t];
    // Three on the first row, two centred under them.
    const glm::vec2 at = t < 3 ? glm::vec2{-420.0f + 420.0f * static_cast<float>(t), -90.0f}
                               : glm::vec2{-210.0f + 420.0f * static_cast<float>(t - 3), 90.0f};
    // The first row is centred at -420, 0 and 420 and the second at -210 and 210; theme 4, for
    // example, gets -210 + 420 * 1 = 210. At 390 wide the buttons are 30 apart. The second row is
    // centred for two, so a sixth theme would need new places.
    ks::Button& choose = kit::button(modes, theme.button, theme.name, centered(at, {390, 150}));
    choose.object().get_component<ks::Image>()->color = {0.16f, 0.22f, 0.34f, 0.95f};
    // Dereferenced without a test, so this relies on kit::button giving its caption a child named
    // "Label".
    ks::SceneObject& label = *choose.object().find_child("Label");
    // Makes room for the second line of text: on a button 150 high the label becomes 150 - 44 =
    // 106 high and moves up 22, so it spans -75 to 31 and centres the name above the line placed
    // at 42.
    label.get_component<ks::UiRect>()->set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -22}, {0, -44});
    label.get_component<ks::Text>()->font_size = 58;
    kit::text(choose.object(), "Line", theme.line, centered({0, 42}, {380, 50}), 34).color = {1.0f, 0.78f,
                                                                                              0.5f, 1.0f};

    // A child of the canvas and not of the chooser, so the chooser can be moved away while this
    // panel is in.
    ks::SceneObject& panel = kit::panel(canvas, theme.panel, kit::kVeil);
    kit::image(panel, "Shade", {0.02f, 0.03f, 0.07f, 0.55f}, kit::stretch()).raycast_target = false;
    kit::title(panel, "Title", std::string(theme.name) + " levels",
               kit::Place{{0.5f, 0}, {0.5f, 0}, {0, 180}, {1200, 120}}, 80);
    const std::size_t n = theme.levels.size();
    for (std::size_t i = 0; i < n; ++i) {
      // Counts the cards in this card's own row, so that a short row can be centred. The
      // subtraction cannot wrap, because i < n means at least one card is left in the row.
      const std::size_t row = i / 5, in_row = std::min<std::size_t>(n - row * 5, 5);
      // With 8 levels the second row holds 3, so it starts at -150 * 2 = -300 and card 6 gets -300
      // + 300 * 1 = 0. A full row starts at -600, as on the grid.
      const float x = -150.0f * static_cast<float>(in_row - 1) + 300.0f * static_cast<float>(i % 5);
      // Up to five levels make one row at mid height, more make two. There is no third height, so
      // a theme has room for ten cards.
      const float y = n <= 5 ? 18.0f : (row == 0 ? -125.0f : 160.0f);
      level_button(panel, theme.levels[i], {x, y});
    }
    // Back and the theme's button on the chooser are mirror images: one sends this panel out and
    // the chooser in, the other the chooser out and this panel in.
    ks::Button& back = kit::button(panel, "BackButton", "Back", kit::centered({-780, 420}, {300, 110}));
    animator_click(back, animator, theme.handler_name, theme.handler, "out");
    animator_click(back, animator, "ModeAnimator", &UIAnimator::ModeAnimator, "in");
    animator_click(choose, animator, "ModeAnimator", &UIAnimator::ModeAnimator, "out");
    animator_click(choose, animator, theme.handler_name, theme.handler, "in");
    // Stores the panel in the UIAnimator field that belongs to this theme. The handlers were added
    // before this line, but they read the field only when clicked.
    animator.*theme.field = panel;
  }
}

// ------------------------------------------------------------------------------------------- garage UI

struct UpgradeRow {
  // Plain pointers, so that a row can start empty and be filled step by step. They own nothing and
  // only carry the parts from upgrade_row to upgrade_rows.
  ks::Slider* bar;
  ks::Text* count;
  ks::Text* price;
  ks::Button* buy;
};

// One upgrade row: the stat's name and its count once, a gauge of the stat against its ceiling, and the buy
// button with the price of the next upgrade.
UpgradeRow upgrade_row(UIManager& ui, ks::SceneObject& parent, const char* row, const char* caption,
                       const char* button, const char* feature, float y) {
  // The row's texts start as plain fillers and are handed on for UIManager to hold. The caption is
  // what the player reads, while the feature is the key passed to UpgradeBike; "Wheelie" on screen
  // goes with "Wheel" in the call, so captions can be reworded freely.
  ks::SceneObject& o =
      kit::image(parent, row, {0.1f, 0.12f, 0.18f, 0.8f}, centered({0, y}, {560, 115})).object();
  kit::text(o, "Name", caption, centered({-150, -26}, {230, 44}), 34).alignment = ks::TextAlign::Left;
  UpgradeRow r{};
  r.count = &kit::text(o, "Count", "0/ 10", centered({20, -26}, {110, 40}), 30);
  r.count->alignment = ks::TextAlign::Right;
  r.bar = &kit::slider(o, "Bar", centered({-110, 20}, {320, 30}));
  ks::Button& buy = kit::button(o, button, "", centered({175, 0}, {190, 95}));
  r.buy = &buy;
  r.price = &kit::text(buy.object(), "Price", "0", centered({0, 0}, {180, 60}), 40);
  // The feature is copied into the handler as a std::string, so the handler does not depend on the
  // caller's pointer.
  kit::on_click(buy, std::string("UIManager.UpgradeBike(") + feature + ")",
                kit::bind(ui, [f = std::string(feature)](UIManager& u) { u.UpgradeBike(f); }));
  return r;
}

struct Paint {
  const char* button;
  glm::u8vec4 colour;
};

// The lock display sits on the turntable below the bike; browsing sits under the turntable, either side of
// the ride button, so the bike stays in view.
void bike_browsing(UIManager& ui, ks::SceneObject& garage, ks::SceneObject& purchase) {
  ks::SceneObject& circle =
      kit::image(garage, "Circle", {0.1f, 0.1f, 0.14f, 0.85f}, centered({0, 262}, {110, 110})).object();
  kit::show_icon(circle, "Circle");
  ks::SceneObject& lock = kit::image(garage, "LockIcon", kLockColour, centered({0, 262}, {62, 62})).object();
  kit::show_icon(lock, "Lock");
  ks::Button& previous = kit::button(garage, "PreviousBikeButton", "<", centered({-330, 380}, {120, 120}));
  ks::Button& next = kit::button(garage, "NextBikeButton", ">", centered({330, 380}, {120, 120}));
  // Unlock and Ride fill exactly the same place, so they are meant to be shown one at a time. The
  // figure in this label is a literal, whereas the purchase dialog prints
  // PlayerScroller::kBikePrice.
  ks::Button& unlock =
      kit::button(garage, "UnlockBikeButton", "Unlock 30000", centered({0, 380}, {440, 120}));
  ks::Button& select = kit::button(garage, "SelectBikeButton", "Ride", centered({0, 380}, {440, 120}));
  ui.circle = circle;
  ui.lockIcon = lock;
  ui.unlockButton = unlock.object();
  // The name is misleading: nextButton holds the Ride button, not the ">" arrow made above.
  // wire_screen_moves reads the button back from this field.
  ui.nextButton = select.object();
  show_panel(ui, unlock, purchase);
  // The scroller is looked up at each click instead of being captured, as none is passed to this
  // function. If there is none, the click does nothing.
  kit::on_click(previous, "PlayerScroller.ChangePlayerCar_Back", [] {
    if (PlayerScroller* p = PlayerScroller::Instance()) p->ChangePlayerCar_Back();
  });
  kit::on_click(next, "PlayerScroller.ChangePlayerCar_Next", [] {
    if (PlayerScroller* p = PlayerScroller::Instance()) p->ChangePlayerCar_Next();
  });
}

// Upgrades on the right.
void upgrade_rows(UIManager& ui, ks::SceneObject& garage) {
  // A fully transparent image that only groups the rows. It spans a large part of the right side,
  // so pointer hits are turned off for it on the next line.
  ks::SceneObject& upgrades =
      kit::image(garage, "Upgrades", {0, 0, 0, 0}, centered({640, -40}, {560, 620})).object();
  upgrades.get_component<ks::Image>()->raycast_target = false;
  kit::text(upgrades, "Title", "Upgrades", centered({0, -280}, {400, 60}), 44);
  // The rows step by 125 and are 115 high, which leaves 10 between them.
  const UpgradeRow speed =
      upgrade_row(ui, upgrades, "SpeedRow", "Top speed", "UpgradeSpeedButton", "Speed", -200);
  const UpgradeRow acc = upgrade_row(ui, upgrades, "AccRow", "Acceleration", "UpgradeAccButton", "Acc", -75);
  const UpgradeRow air = upgrade_row(ui, upgrades, "AirRow", "Air control", "UpgradeAirButton", "Air", 50);
  const UpgradeRow wheel =
      upgrade_row(ui, upgrades, "WheelRow", "Wheelie", "UpgradeWheelButton", "Wheel", 175);
  ui.speedOfBikeSlider = speed.bar;
  ui.accelerationOfBikeSlider = acc.bar;
  ui.inAirRotationOfBikeSlider = air.bar;
  ui.wheelieStrengthOfBikeSlider = wheel.bar;
  ui.speedUpgradesIndicator = speed.count;
  ui.accUpgradesIndicator = acc.count;
  ui.inAirUpgradesIndicator = air.count;
  ui.wheelUpgradesIndicator = wheel.count;
  // The buttons go in as speed, acceleration, air, wheelie, the order of the rows on screen.
  // Anything that picks an upgrade button by index depends on it.
  for (const UpgradeRow* r : {&speed, &acc, &air, &wheel}) ui.upgradeButtons.emplace_back(*r->buy);
  ui.CostspeedUpgradesIndicator = speed.price;
  ui.CostaccUpgradesIndicator = acc.price;
  ui.CostinAirUpgradesIndicator = air.price;
  ui.CostwheelUpgradesIndicator = wheel.price;
}

// Paints on the left: each button's image is exactly its paint; its second child is its lock badge.
void paint_buttons(UIManager& ui, ks::SceneObject& garage, ks::SceneObject& paint_panel) {
  kit::text(garage, "PaintTitle", "Paint", centered({-700, -270}, {300, 60}), 40);
  const std::array<Paint, 6> paints = {{{"BluePaintButton", {0, 0, 255, 255}},
                                        {"RedPaintButton", {255, 0, 0, 255}},
                                        {"YellowPaintButton", {255, 255, 0, 255}},
                                        {"GreenPaintButton", {0, 128, 0, 255}},
                                        {"OrangePaintButton", {255, 165, 0, 255}},
                                        {"PinkPaintButton", {255, 192, 203, 255}}}};
  // Two rows of three: paint 4, orange, gets x = -820 + 120 * 1 = -700 and y = -100. The list
  // order is also the order of ui.colorButtons, with blue at index 0.
  for (std::size_t i = 0; i < paints.size(); ++i) {
    const glm::vec2 at{-820.0f + 120.0f * static_cast<float>(i % 3), i < 3 ? -190.0f : -100.0f};
    ks::Button& b = kit::button(garage, paints[i].button, "", centered(at, {80, 80}));
    // Bytes are scaled to the 0 to 1 range, so orange's 165 becomes about 0.647. The click below
    // passes the button's object and no colour value, so this tint must stay the exact paint.
    b.object().get_component<ks::Image>()->color = glm::vec4(paints[i].colour) / 255.0f;
    // Has to be the first thing added after kit::button, which makes the label. Another child
    // added before it would push the badge out of second place.
    ks::Image& badge = kit::image(b.object(), "LockBadge", kLockColour, centered({26, -26}, {34, 34}));
    badge.raycast_target = false;
    badge.sprite = "Lock";
    badge.object().set_active(i > 0);  // blue is free
    kit::on_click(b, "UIManager.ApplyColor(" + b.object().name() + ")",
                  kit::bind(ui, [colour = Obj(b.object())](UIManager& u) { u.ApplyColor(colour); }));
    ui.colorButtons.emplace_back(b);
  }
  // Starts hidden and is handed to UIManager. Its click only opens the paint dialog; the unlocking
  // is asked for there.
  ks::Button& unlock_paint =
      kit::button(garage, "PaintUnlockButton", "Unlock paint", centered({-700, -10}, {300, 70}));
  unlock_paint.object().set_active(false);
  ui.unlockColorBikeButton = unlock_paint.object();
  show_panel(ui, unlock_paint, paint_panel);
}

// Rider outfits below the paints.
void outfit_buttons(UIManager& ui, ks::SceneObject& garage, ks::SceneObject& outfit_panel) {
  kit::text(garage, "OutfitTitle", "Rider", centered({-700, 60}, {300, 60}), 40);
  // The number n ties the parts together: it picks the suit colour, goes to DriverColorChanger and
  // to the lock manager, and is the index in drivercolorButtons. The label shows n + 1, so the
  // first outfit reads "1".
  for (int n = 0; n < 6; ++n) {
    const glm::vec2 at{-820.0f + 120.0f * static_cast<float>(n % 3), n < 3 ? 140.0f : 230.0f};
    ks::Button& b = kit::button(garage, "Outfit" + std::to_string(n) + "Button", std::to_string(n + 1),
                                centered(at, {80, 80}));
    // Each outfit button wears its suit's colour; the number stays readable on light suits.
    const glm::vec4 suit = rider_outfit_colour(n);
    b.object().get_component<ks::Image>()->color = suit;
    // A weighted brightness in which green counts most. White gives 1.0 and pure yellow 0.89, so
    // both get dark digits; pure red gives 0.3 and gets white ones.
    const float light = 0.3f * suit.r + 0.59f * suit.g + 0.11f * suit.b;
    b.object().find_child("Label")->get_component<ks::Text>()->color =
        light > 0.6f ? glm::vec4(0.08f, 0.08f, 0.1f, 1.0f) : glm::vec4(1.0f);
    ks::Image& badge = kit::image(b.object(), "LockBadge", kLockColour, centered({26, -26}, {34, 34}));
    badge.raycast_target = false;
    badge.sprite = "Lock";
    badge.object().set_active(n > 0);  // the first outfit is free
    kit::on_click(b, "UIManager.DriverColorChanger(" + std::to_string(n) + ")",
                  kit::bind(ui, [n](UIManager& u) { u.DriverColorChanger(n); }));
    // The starting lock flag follows the same n > 0 rule as the badge above, so the two agree from
    // the beginning; change them together.
    auto& lock_manager = b.object().add_component<DriverColorLockManager>();
    lock_manager.colorNumber = n;
    lock_manager.locked = n > 0;
    ui.drivercolorButtons.emplace_back(b);
  }
  ks::Button& unlock_outfit =
      kit::button(garage, "OutfitUnlockButton", "Unlock outfit", centered({-700, 310}, {300, 70}));
  unlock_outfit.object().set_active(false);
  ui.unlockColorDriverButton = unlock_outfit.object();
  show_panel(ui, unlock_outfit, outfit_panel);
}

// The three dialogs must already exist, as the unlock buttons are wired to them while they are
// being made.
void build_garage_ui(UIManager& ui, ks::SceneObject& garage, ks::SceneObject& purchase,
                     ks::SceneObject& paint_panel, ks::SceneObject& outfit_panel) {
  garage.add_component<GarageChecker>();
  bike_browsing(ui, garage, purchase);
  upgrade_rows(ui, garage);
  paint_buttons(ui, garage, paint_panel);
  outfit_buttons(ui, garage, outfit_panel);
}

// Before the player leaves the garage: nothing only looked at is kept, then the bike, paint and outfit on
// show are chosen for the next ride.
void leave_garage(UIManager& ui, ks::Button& button) {
  // The order of these five handlers matters. The first three put back what is unlocked and the
  // last two store what is on show; with the storing first, a locked bike, paint or outfit that
  // was only being viewed could be taken for the next ride.
  kit::on_click(button, "PlayerScroller.ShowRiddenCarIfLocked", [] {
    if (PlayerScroller* p = PlayerScroller::Instance()) p->ShowRiddenCarIfLocked();
  });
  kit::on_click(button, "BikeColor.RestoreUnlockedPaint", [] {
    if (BikeColor* c = BikeColor::bikeColor()) c->RestoreUnlockedPaint();
  });
  kit::on_click(button, "DriverCustomize.RestoreUnlockedOutfit", [] {
    if (DriverCustomize* d = DriverCustomize::driverChecker()) d->RestoreUnlockedOutfit();
  });
  kit::on_click(button, "UIManager.SelectVehicle", kit::bind(ui, [](UIManager& u) { u.SelectVehicle(); }));
  kit::on_click(button, "UIManager.SaveBikeColor", kit::bind(ui, [](UIManager& u) { u.SaveBikeColor(); }));
}

// Serves both the paint and the outfit dialog: the driver flag is passed to UnlockColor, true for
// the outfit and false for the paint. Here only the "Not now" button is wired to hide the dialog.
ks::SceneObject& unlock_dialog(UIManager& ui, ks::SceneObject& canvas, const char* name, const char* message,
                               const char* confirm, const char* close, bool driver) {
  ks::SceneObject& dialog = kit::panel(canvas, name, kit::kDialog);
  kit::text(dialog, "Message", message, centered({0, -120}, {1100, 110}), 64);
  ks::Button& yes = kit::button(dialog, confirm, "Unlock", centered({-250, 150}, {400, 120}));
  ks::Button& no = kit::button(dialog, close, "Not now", centered({250, 150}, {400, 120}));
  // Behind a rewarded video (the menu's ads make it a rewarded button).
  kit::on_click(yes, std::string("UIManager.UnlockColor(") + (driver ? "true" : "false") + ")",
                kit::bind(ui, [driver](UIManager& u) { u.UnlockColor(driver); }));
  hide_panel(ui, no, dialog);
  return dialog;
}

ks::SceneObject& bike_purchase_dialog(UIManager& ui, ks::SceneObject& canvas) {
  ks::SceneObject& dialog = kit::panel(canvas, "BikePurchasePanel", kit::kDialog);
  kit::text(dialog, "Message", "Unlock this bike?", centered({0, -200}, {1100, 110}), 64);
  // Both badges are made by this lambda at the same place and with the same price, and UnlockCar
  // gets one for bike 2 and one for bike 3. Returning a reference is fine, because the badge lives
  // in the scene and not in the lambda.
  auto badge = [&](const char* name) -> ks::SceneObject& {
    ks::SceneObject& b =
        kit::image(dialog, name, {0.1f, 0.1f, 0.14f, 1.0f}, centered({0, -40}, {420, 110})).object();
    kit::image(b, "CoinIcon", kit::kCoinColour, centered({-140, 0}, {70, 70})).sprite = "Coin";
    kit::text(b, "Price", std::to_string(PlayerScroller::kBikePrice), centered({40, 0}, {260, 90}), 64);
    return b;
  };
  auto& prices = dialog.add_component<UnlockCar>();
  prices.bike2Price = badge("Bike2PriceBadge");
  prices.bike3Price = badge("Bike3PriceBadge");
  ks::Button& buy = kit::button(dialog, "BuyBikeButton", "Buy", centered({-250, 150}, {400, 120}));
  ks::Button& close =
      kit::button(dialog, "CloseBikePurchaseButton", "Not now", centered({250, 150}, {400, 120}));
  kit::on_click(buy, "PlayerScroller.PurchaseCar", [] {
    if (PlayerScroller* p = PlayerScroller::Instance()) p->PurchaseCar();
  });
  hide_panel(ui, close, dialog);
  return dialog;
}

// ------------------------------------------------------------------------------------- loading panels

// The level loading panel: the chosen level's objective and a timed bar, then the scene loading panel.
ks::SceneObject& level_loading_panels(ks::SceneObject& canvas) {
  ks::SceneObject& level_panel = kit::panel(canvas, "LevelLoadingPanel", kit::kBackdrop);
  kit::text(level_panel, "Title", "Get ready!", centered({0, -300}, {1200, 140}), 90);
  ks::SceneObject& objective =
      kit::image(level_panel, "Objective", {0.12f, 0.14f, 0.2f, 1.0f}, centered({0, -40}, {700, 240}))
          .object();
  ks::Image& icon = kit::image(objective, "ObjectiveIcon", glm::vec4(1.0f), centered({-200, 0}, {180, 180}));
  // The number is the level's, under its caption: a bare figure on the loading screen said nothing.
  kit::text(objective, "ObjectiveCaption", "LEVEL", centered({130, -72}, {360, 60}), 44).color =
      kit::kCoinColour;
  ks::Text& number = kit::text(objective, "ObjectiveNumber", "", centered({130, 30}, {360, 140}), 110);
  auto& objectives = objective.add_component<LevelObjectives>();
  objectives.objNumber = number;
  objectives.objRepresentationInGame.emplace_back(icon);
  // Names of the objective pictures. The list is separate from levelObjs, which holds level
  // numbers, so its length need not follow the level count.
  objectives.objRepresentaion = {"ObjectiveFinish", "ObjectiveStunt", "ObjectiveCoins", "ObjectiveFuel",
                                 "ObjectiveTime"};
  // Entry k holds k + 1, so looking up a level's entry gives the level's own number, which is what
  // the caption "LEVEL" promises.
  for (int level = 1; level <= levels::count(); ++level) objectives.levelObjs.push_back(level);
  ks::Slider& bar = kit::slider(level_panel, "LoadingBar", centered({0, 250}, {1100, 40}));
  ks::Text& text = kit::text(level_panel, "LoadingText", "Loading", centered({0, 330}, {600, 80}), 56);
  text.object().add_component<LoadingText>();

  // The second stage of loading, with its own bar, percentage and text. It is separate from the
  // first panel because LoadingScene works on this one and LoadingPanel on the other.
  ks::SceneObject& scene_panel = kit::panel(canvas, "GameLoadingPanel", kit::kBackdrop);
  ks::Slider& progress = kit::slider(scene_panel, "ProgressBar", centered({0, 250}, {1100, 40}));
  ks::Text& percent = kit::text(scene_panel, "ProgressText", "00%", centered({0, 170}, {400, 90}), 64);
  ks::Text& animated = kit::text(scene_panel, "LoadingText", "Loading", centered({0, 330}, {600, 80}), 56);
  animated.object().add_component<TextAnimator>().loadingText = animated;
  auto& loader = scene_panel.add_component<LoadingScene>();
  loader.loadingSlider = progress;
  loader.progressText = percent;

  // Links the two stages: the component sits on the first panel, fills that panel's bar and holds
  // the second as its target. Only the first is returned, so the start of a level has to go
  // through it.
  auto& timed = level_panel.add_component<LoadingPanel>();
  timed._bar = bar;
  timed.Fill_Speed = 1.0f;
  timed.targetPanel = scene_panel;
  return level_panel;
}

// The short cover the level skip slides over the grid.
ks::SceneObject& loading_cover(ks::SceneObject& canvas) {
  // Ends up in ui.loadingPanel, while the level loading panel goes to ui.loadingPanel2. The two
  // are easy to swap, as both are plain scene objects.
  ks::SceneObject& cover = kit::panel(canvas, "LoadingCover", kit::kBackdrop);
  ks::Text& text = kit::text(cover, "LoadingText", "Loading", centered({0, 0}, {600, 90}), 64);
  text.object().add_component<TextAnimator>().loadingText = text;
  ks::Slider& bar = kit::slider(cover, "LoadingBar", centered({0, 120}, {900, 30}));
  auto& fill = cover.add_component<Loading_Bar_Animation>();
  fill._bar = bar;
  fill.Fill_Speed = 1.0f;
  return cover;
}

// ------------------------------------------------------------------------------------------- screens

struct RewardPanel {
  // The members are references, as in the other screen structs below, so a struct must be built in
  // one go once its panel and buttons exist. It owns none of them.
  ks::SceneObject& panel;
  ks::Button& claim;
};

// First-time reward.
RewardPanel first_reward_panel(ks::SceneObject& canvas) {
  ks::SceneObject& reward = kit::panel(canvas, "1stTimeReward", kit::kDialog);
  kit::text(reward, "Title", "Welcome, rider!", centered({0, -220}, {1000, 120}), 80);
  // The 2000 here and in the large figure below is only text. No amount is passed to ClaimReward,
  // so changing the reward means checking these two strings as well.
  kit::text(reward, "RewardText", "Here are 2000 coins to start your career.", centered({0, -60}, {1100, 90}),
            48);
  ks::Image& reward_coin = kit::image(reward, "CoinIcon", kit::kCoinColour, centered({-150, 60}, {90, 90}));
  reward_coin.raycast_target = false;
  reward_coin.sprite = "Coin";
  kit::text(reward, "Amount", "2000", centered({40, 60}, {300, 110}), 90).color = kit::kCoinColour;
  ks::Button& claim = kit::button(reward, "ClaimButton", "Claim", centered({0, 220}, {420, 120}));
  return {reward, claim};
}

struct MainPanel {
  ks::SceneObject& panel;
  ks::Button& play;
  ks::Button& garage;
  ks::Button& settings;
  ks::Button& quit;
};

// Main menu: a column on the left; the garage and the bike on show fill the rest of the screen.
MainPanel main_panel(ks::Scene& scene, ks::SceneObject& canvas) {
  ks::SceneObject& main = kit::panel(canvas, "MainPanel", kit::kVeil);
  // Anchored to the left edge over the full height: centred at 380 and 760 wide, it covers 0 to
  // 760. The edge strip, 6 wide at 762, covers 759 to 765 and so hides the seam.
  kit::image(main, "Sidebar", {0.02f, 0.03f, 0.07f, 0.72f}, {{0, 0}, {0, 1}, {380, 0}, {760, 0}})
      .raycast_target = false;
  kit::image(main, "SidebarEdge", kit::kButtonColour, {{0, 0}, {0, 1}, {762, 0}, {6, 0}}).raycast_target =
      false;
  kit::title(main, "Title", "KICKSTAND", centered({-580, -300}, {700, 160}), 118);
  ks::Text& tagline =
      kit::text(main, "Tagline", "Ride it. Flip it. Land it.", centered({-580, -195}, {700, 60}), 40);
  tagline.color = {1.0f, 0.78f, 0.5f, 1.0f};
  // The column is centred 580 left of the middle. On a canvas 1920 wide that is 960 - 580 = 380
  // from the left, the middle of the sidebar.
  ks::Button& play = kit::button(main, "PlayButton", "Play", centered({-580, -95}, {520, 110}));
  ks::Button& garage = kit::button(main, "GarageButton", "Garage", centered({-580, 10}, {520, 85}));
  ks::Button& settings = kit::button(main, "SettingsButton", "Settings", centered({-580, 105}, {520, 85}));
  ks::Button& quit = kit::button(main, "QuitButton", "Quit", centered({-580, 200}, {520, 85}));
  // The older screens, behind their own two-mode menu.
  ks::Button& classic = kit::button(main, "ClassicButton", "Classic", centered({-580, 295}, {520, 85}));
  // Wired here because it leaves the scene and needs no other panel; the other four buttons are
  // returned and wired once their targets exist. The handler captures the engine, not the scene
  // that the load will replace.
  kit::on_click(classic, "SceneManager.LoadScene(MainMenu)",
                [&engine = scene.engine()] { engine.scenes().load("MainMenu"); });
  for (ks::Button* secondary : {&garage, &settings, &quit, &classic})
    secondary->object().get_component<ks::Image>()->color = {0.16f, 0.22f, 0.34f, 0.95f};
  // Filled by position, and the four buttons have the same type, so a swapped pair would compile
  // and send the player to the wrong screen. Keep the order of the struct.
  return {main, play, garage, settings, quit};
}

struct LevelsPanel {
  ks::SceneObject& panel;
  ks::Button& back;
  ks::Button& change_bike;
};

// Level grid.
LevelsPanel levels_panel(UIManager& ui, ks::SceneObject& canvas) {
  ks::SceneObject& levels = kit::panel(canvas, "LevelsPanel", kit::kVeil);
  kit::image(levels, "Shade", {0.02f, 0.03f, 0.07f, 0.55f}, kit::stretch()).raycast_target = false;
  // From the top, so a short screen keeps it clear of the coin bar.
  kit::title(levels, "Title", "Select a level", kit::Place{{0.5f, 0}, {0.5f, 0}, {0, 180}, {1200, 120}}, 80);
  ks::Button& levels_back = kit::button(levels, "BackButton", "Back", kit::centered({-780, 420}, {300, 110}));
  ks::Button& change_bike =
      kit::button(levels, "ChangeBikeButton", "Garage", kit::centered({780, 420}, {300, 110}));
  // The grid is filled here, while the Themes button is added to the same panel later by
  // build_level_themes.
  ui.levelPanel = levels;
  build_level_grid(ui, levels);
  return {levels, levels_back, change_bike};
}

struct GaragePanel {
  ks::SceneObject& panel;
  ks::Button& back;
};

// Garage (transparent: the turntable shows through).
GaragePanel garage_panel(ks::SceneObject& canvas) {
  ks::SceneObject& garage_panel = kit::panel(canvas, "GaragePanel", kit::kClear);
  kit::title(garage_panel, "Title", "Garage", centered({-700, -375}, {420, 100}), 72);
  ks::Button& garage_back =
      kit::button(garage_panel, "BackButton", "Back", kit::centered({-780, 420}, {300, 110}));
  return {garage_panel, garage_back};
}

// The coin balance along the top.
ks::SceneObject& coin_bar(ks::SceneObject& canvas) {
  ks::SceneObject& upper = kit::panel(canvas, "UpperBar", kit::kBar);
  kit::image(upper, "CoinIcon", kit::kCoinColour, kit::top_right({-330, 60}, {80, 80})).sprite = "Coin";
  ks::Text& balance = kit::text(upper, "CurrencyText", "0", kit::top_right({-150, 60}, {260, 90}), 60);
  // The tag is how the balance text is found; no field of UIManager is set to it here. Renaming
  // the tag would cut that link without a compile error.
  balance.object().set_tag("CurrencyIndicator");
  upper.set_active(true);  // on from the start, so the balance text can be found by its tag
  return upper;
}

// Garage dialogs, then the loading panels.
void garage_dialogs(UIManager& ui, ks::SceneObject& canvas, ks::SceneObject& garage_panel) {
  // The dialogs come first because build_garage_ui wires its unlock buttons to them.
  ks::SceneObject& purchase = bike_purchase_dialog(ui, canvas);
  ks::SceneObject& paint_panel =
      unlock_dialog(ui, canvas, "PaintUnlockPanel", "Unlock this paint for this bike?",
                    "ConfirmPaintUnlockButton", "ClosePaintUnlockButton", false);
  ks::SceneObject& outfit_panel = unlock_dialog(ui, canvas, "OutfitUnlockPanel", "Unlock this outfit?",
                                                "ConfirmOutfitUnlockButton", "CloseOutfitUnlockButton", true);
  // The numbered fields mean bike, paint and outfit in that order.
  ui.purchasePanel = purchase;
  ui.purchasePanel2 = paint_panel;
  ui.purchasePanel3 = outfit_panel;
  build_garage_ui(ui, garage_panel, purchase, paint_panel, outfit_panel);
  ui.loadingPanel2 = level_loading_panels(canvas);
  ui.loadingPanel = loading_cover(canvas);
}

struct QuitAndCoins {
  ks::SceneObject& quit_panel;
  ks::Button& yes;
  ks::Button& no;
  ks::SceneObject& out_of_coins;
  ks::Button& ok;
  ks::Button& earn;
};

// The quit confirmation and the out-of-coins notice, on top of the rest.
QuitAndCoins quit_and_coins_panels(UIManager& ui, ks::SceneObject& canvas) {
  ks::SceneObject& quit_panel = kit::panel(canvas, "QuitPanel", kit::kDialog);
  kit::text(quit_panel, "Question", "Leave Kickstand?", centered({0, -120}, {1000, 120}), 80);
  ks::Button& yes = kit::button(quit_panel, "YesButton", "Yes", centered({-250, 120}, {380, 120}));
  ks::Button& no = kit::button(quit_panel, "NoButton", "No", centered({250, 120}, {380, 120}));
  ks::SceneObject& out_of_coins = kit::panel(canvas, "OutOfCoinsPanel", kit::kDialog);
  kit::text(out_of_coins, "Message", "Not enough coins", centered({0, -80}, {1000, 120}), 80);
  ks::Button& ok = kit::button(out_of_coins, "OkButton", "OK", centered({-250, 140}, {380, 120}));
  ks::Button& earn =
      kit::button(out_of_coins, "FreeCoinsButton", "Free coins", centered({250, 140}, {380, 120}));
  earn.object().get_component<ks::Image>()->color = {0.16f, 0.22f, 0.34f, 0.95f};
  // Also kept by UIManager, so that it can reach the notice itself and not only through the
  // buttons.
  ui.outOfCurrency = out_of_coins;
  // By position again: two panels and four buttons, where a mix-up within either type would go
  // unnoticed by the compiler.
  return {quit_panel, yes, no, out_of_coins, ok, earn};
}

// ------------------------------------------------------------------------------------------- wiring

struct MenuScreens {
  // Copies of the structs, which still refer to the same panels and buttons because their members
  // are references.
  RewardPanel reward;
  MainPanel main;
  LevelsPanel levels;
  GaragePanel garage;
  ks::SceneObject& garage_bike;
};

// The moves between the screens: each button hides one panel, shows the next, turns the turntable on or
// off and moves the camera.
void wire_screen_moves(UIManager& ui, AnimationController& camera_moves, const MenuScreens& s) {
  // Claiming is added before the panel change, so the reward is asked for while its panel is still
  // the one on screen.
  kit::on_click(s.reward.claim, "UIManager.ClaimReward",
                kit::bind(ui, [](UIManager& u) { u.ClaimReward(); }));
  switch_panels(ui, s.reward.claim, s.reward.panel, s.main.panel);

  switch_panels(ui, s.main.play, s.main.panel, s.levels.panel);
  camera_move(s.main.play, camera_moves, "GoToLevels", &AnimationController::GoToLevels);
  switch_panels(ui, s.levels.back, s.levels.panel, s.main.panel);
  camera_move(s.levels.back, camera_moves, "BackToMain", &AnimationController::BackToMain);

  switch_panels(ui, s.main.garage, s.main.panel, s.garage.panel);
  set_active_on_click(s.main.garage, s.garage_bike, true);
  camera_move(s.main.garage, camera_moves, "GoToGarage", &AnimationController::GoToGarage);
  // The garage can be entered from the main panel or from the level grid. The panels and the
  // turntable are handled alike, but the camera move differs, GoToGarage against BackToGarage.
  switch_panels(ui, s.levels.change_bike, s.levels.panel, s.garage.panel);
  set_active_on_click(s.levels.change_bike, s.garage_bike, true);
  camera_move(s.levels.change_bike, camera_moves, "BackToGarage", &AnimationController::BackToGarage);

  // Added before the panel and turntable handlers, so that the choice is settled before the garage
  // is put away. Ride does the same below and differs in leading to the level grid instead of the
  // main panel.
  leave_garage(ui, s.garage.back);
  switch_panels(ui, s.garage.back, s.garage.panel, s.main.panel);
  set_active_on_click(s.garage.back, s.garage_bike, false);
  camera_move(s.garage.back, camera_moves, "BackToMain", &AnimationController::BackToMain);
  // Dereferenced without a test: garage_dialogs must have run before this, since it reaches
  // bike_browsing, which fills nextButton.
  ks::Button& ride = *ui.nextButton->get_component<ks::Button>();
  leave_garage(ui, ride);
  switch_panels(ui, ride, s.garage.panel, s.levels.panel);
  set_active_on_click(ride, s.garage_bike, false);
  camera_move(ride, camera_moves, "GoToLevels", &AnimationController::GoToLevels);
}

// Wires the two notices except for the "Free coins" button. That one opens a panel through
// UIAnimator, which is not passed in, so build_menu_scene wires it.
void wire_quit_and_coins(UIManager& ui, ks::Button& quit, const QuitAndCoins& d) {
  ks::Ref<ks::SceneObject> quit_ref(d.quit_panel), coins_ref(d.out_of_coins);
  kit::on_click(quit, "UIManager.PanelAnimIn(QuitPanel)",
                kit::bind(ui, [quit_ref](UIManager& u) { u.PanelAnimIn(quit_ref); }));
  kit::on_click(d.yes, "UIManager.Exit", kit::bind(ui, [](UIManager& u) { u.Exit(); }));
  kit::on_click(d.no, "UIManager.BackFromQuit", kit::bind(ui, [](UIManager& u) { u.BackFromQuit(); }));
  kit::on_click(d.no, "UIManager.PanelAnimOut(QuitPanel)",
                kit::bind(ui, [quit_ref](UIManager& u) { u.PanelAnimOut(quit_ref); }));
  kit::on_click(d.ok, "UIManager.PanelAnimOut(OutOfCoinsPanel)",
                kit::bind(ui, [coins_ref](UIManager& u) { u.PanelAnimOut(coins_ref); }));
}

// The panel animator's panels, then what covers the screens, in the order they stack: the level's loading,
// the quit question, the out-of-coins notice, and the cover a quality change or a skip hides behind.
void hand_panels_to_animator(UIAnimator& animator, const UIManager& ui, ks::SceneObject& canvas,
                             const MenuScreens& s, ks::SceneObject& out_of_coins) {
  // Copied from UIManager, so the cover must already be built and stored there. Both managers then
  // refer to the same object.
  animator.loadingPanel = ui.loadingPanel;
  animator.outOfCashPanel = out_of_coins;
  animator.mainPanel = s.main.panel;
  animator.giftsPanel = s.reward.panel;
  animator.garagePanel = s.garage.panel;
  animator.levelPanel = s.levels.panel;
  // Found by name, as no builder above makes a panel called that. The step that adds it has to run
  // before this function.
  animator.currencyPurchasePanel = Obj(canvas.find_child("FreeCoinsPanel"));
  // Each call moves one panel to the end of the canvas's children, so the last name in the list,
  // LoadingCover, finishes on top. Panels added to the canvas after this would stack above them,
  // and a name that is not found is skipped.
  for (const char* overlay :
       {"LevelLoadingPanel", "GameLoadingPanel", "QuitPanel", "OutOfCoinsPanel", "LoadingCover"})
    if (ks::SceneObject* o = canvas.find_child(overlay)) o->set_as_last_sibling();
}

}  // namespace

// Panels are made first, then the 3D world, then the clicks that need both. When adding a step,
// place it after whatever creates the objects it refers to and before the final stacking.
ks::SceneBuild build_menu_scene(ks::Scene& scene) {
  scene.create_object("EventSystem").add_component<ks::EventSystem>();
  scene.create_object("CurrencyManager").add_component<CurrencyManager>();
  scene.create_object("BoolDealer").add_component<BoolDealer>();
  ks::SceneObject& garage_bike = scene.create_object("GarageBike");  // the turntable, shown in the garage
  // Off from the start because the first screens do not show the turntable; the buttons that enter
  // and leave the garage switch it.
  garage_bike.set_active(false);

  ks::SceneObject& canvas = kit::canvas(scene, "mainUiCanvas");
  UIManager& ui = scene.create_object("UIManager").add_component<UIManager>();
  ui.mainUiCanvas = canvas;
  // Both fields refer to the one turntable, so hiding it through either affects the other.
  ui.garageBike = garage_bike;
  ui.playerCarParentRamp = garage_bike;

  const RewardPanel reward = first_reward_panel(canvas);
  const MainPanel main = main_panel(scene, canvas);
  const LevelsPanel levels = levels_panel(ui, canvas);
  // The panel animator: the menu's fixed panels, each moved by its own handler.
  UIAnimator& animator = scene.create_object("UIAnimator").add_component<UIAnimator>();
  // Needs the finished level panel, as it adds the Themes button to it and wires that button to
  // hide it.
  build_level_themes(ui, animator, canvas, levels.panel);
  const GaragePanel garage = garage_panel(canvas);
  ks::SceneObject& upper = coin_bar(canvas);
  // Fills the purchase, loading and Ride button fields of UIManager that the wiring below reads.
  garage_dialogs(ui, canvas, garage.panel);
  const QuitAndCoins dialogs = quit_and_coins_panels(ui, canvas);
  // The garage world: the arena, then bikes and rider on the podium, the orbiting camera and its moves.
  AnimationController& camera_moves = menu_garage::build_world(scene, ui, garage_bike, garage.panel);

  const MenuScreens screens{reward, main, levels, garage, garage_bike};
  wire_screen_moves(ui, camera_moves, screens);
  wire_quit_and_coins(ui, main.quit, dialogs);
  ads_parts::add_menu_ads(scene, ui, canvas);

  // Out of coins: the free-coins ladder is the way to more.
  hide_panel(ui, dialogs.earn, dialogs.out_of_coins);
  // The notice is closed by UIManager while the coins panel is brought in by UIAnimator. The panel
  // is looked up only at the click, so it need not be known yet; hand_panels_to_animator supplies
  // it below.
  animator_click(dialogs.earn, animator, "CurrencyAnimator", &UIAnimator::CurrencyAnimator, "in");

  // Settings, the rating prompt, privacy, the energy row, the menu's music and every button's click.
  menu_settings::build(scene, ui, animator, canvas, main.panel, upper, main.settings);
  // Kept last so that the overlays also end up above what the ads and the settings put on the
  // canvas.
  hand_panels_to_animator(animator, ui, canvas, screens, dialogs.out_of_coins);
  // Makes this function a coroutine, as its SceneBuild return type requires. There is no wait in
  // the body, so once it runs, the steps above follow each other without a pause.
  co_return;
}
