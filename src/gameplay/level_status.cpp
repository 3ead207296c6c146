/*
 * Sets up one level button each time it is shown, from two stored values: the highest open level
 * and this level's rating. on_awake ties the click to the level number; on_enable takes either the
 * locked path, which greys the parts and stops there, or the open path, which starts two routines
 * side by side, one for the caption and one for the stars. Panels move through the MenuBoard
 * instance, and without one they are left as they are.
 */
#include "src/gameplay/level_status.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/panel_tween.h"
#include "engine/ui/text.h"
#include "src/gameplay/save_keys.h"
#include "src/shared/menu_board.h"

namespace {

glm::vec4 to_float(glm::u8vec4 c) { return glm::vec4(c) / 255.0f; }

// A missing object or one without an image is skipped, so scene references may be left unset.
void tint(ks::SceneObject* o, glm::vec4 colour) {
  if (!o) return;
  if (auto* image = o->get_component<ks::Image>()) image->color = colour;
}

ks::SceneObject* object_of(const ks::Ref<ks::PanelTween>& t) { return t ? &t->object() : nullptr; }

void bring_in(const ks::Ref<ks::PanelTween>& t) {
  MenuBoard* ui = MenuBoard::Instance();
  if (ui && t) ui->PanelAnimIn(ks::Ref<ks::SceneObject>(t->object()));
}

void take_out(const ks::Ref<ks::PanelTween>& t) {
  MenuBoard* ui = MenuBoard::Instance();
  if (ui && t) ui->PanelAnimOut(ks::Ref<ks::SceneObject>(t->object()));
}

}  // namespace

void LevelStatus::on_awake() {
  myButton = object().get_component<ks::Button>();
  if (!myButton) {
    engine().log().error("LevelStatus on " + object().path() + " has no button to select its level");
    return;
  }
  // The number is copied when the object awakes; changing levelNumber later alters what is
  // displayed but not the level a click selects.
  myButton->on_click.add("UIManager.SelectLevel(" + std::to_string(levelNumber) + ")", [level = levelNumber] {
    if (MenuBoard* ui = MenuBoard::Instance()) ui->SelectLevel(level);
  });
}

void LevelStatus::on_enable() {
  const int passed = ks::get(engine().store(), keys::LevelPassed);
  // Level 3 is open once the stored value is 3 or more.
  if (passed < levelNumber) {
    if (levelButton) levelButton->interactable = false;
    inActiveAnimator();
    const glm::vec4 grey = to_float(inActiveColor);
    for (ks::SceneObject* o : {object_of(lockIcon), object_of(circle), BG.get(), lightsIcons.get(),
                               borderIcons.get(), upperBorder.get()})
      tint(o, grey);
    if (levelName) levelName->set_text("");
    // Both star lists are hidden, as a locked level returns before the star routine starts.
    for (const auto* list : {&inActiveStars, &activeStars})
      for (const auto& star : *list)
        if (star) star->object().set_active(false);
    return;
  }
  if (levelButton) levelButton->interactable = true;
  FirstActiveAnimator();
  tint(BG.get(), to_float(activeColor));
  // White clears the grey that an earlier locked showing may have left.
  for (ks::SceneObject* o : {lightsIcons.get(), borderIcons.get(), upperBorder.get()})
    tint(o, glm::vec4(1.0f));
  const std::string caption = "Level " + std::to_string(levelNumber);
  engine().log().info(caption);
  start_routine("ShowText", ShowText(caption, 0.2f, levelName, 1.0f));
  start_routine("Stars", StarsRoutine());
}

ks::Routine LevelStatus::StarsRoutine() {
  // A routine rather than delayed calls: it stops when the grid is put away, so a page shown again does
  // not get the stars of an earlier showing on top of its own.
  co_await ks::wait_seconds(2.0f);
  // Outlines come 2 s after the start; the filled stars follow 1 s later, at 3 s.
  SecondActiveAnimator();
  co_await ks::wait_seconds(1.0f);
  ThirdActiveAnimator();
}

void LevelStatus::FirstActiveAnimator() {
  take_out(lockIcon);
  take_out(circle);
}

void LevelStatus::inActiveAnimator() {
  bring_in(lockIcon);
  bring_in(circle);
}

void LevelStatus::SecondActiveAnimator() {
  for (const auto& star : inActiveStars) bring_in(star);
}

void LevelStatus::ThirdActiveAnimator() {
  const int stars = ks::get(engine().store(), keys::Perform(levelNumber));
  if (stars <= 0) return;
  // A rating of 3 brings in three stars, 5 or more brings in the whole list, and a list shorter
  // than the rating caps the count so the loop stays inside it.
  const auto shown = std::min<std::size_t>(stars >= 5 ? activeStars.size() : static_cast<std::size_t>(stars),
                                           activeStars.size());
  for (std::size_t i = 0; i < shown; ++i) bring_in(activeStars[i]);
}

// The text is taken by value because the routine goes on after its caller's string is gone.
ks::Routine LevelStatus::ShowText(std::string fullText, float speed, ks::Ref<ks::Text> targetText,
                                  float delayTostart) {
  // Each letter is due at a fixed time from the start, so waits rounded up to whole frames do not add up
  // over the caption.
  const double start = engine().time().game_time() + delayTostart;
  // Runs one pass more than there are letters: the first clears the old caption, the last shows it
  // whole. "Level 7" at 0.2 s with a 1 s delay is cleared at 1.0 s and complete at 2.4 s.
  for (std::size_t i = 0; i <= fullText.size(); ++i) {
    const double due = start + static_cast<double>(speed) * static_cast<double>(i);
    // The small tolerance keeps rounding in the sums from costing an extra frame.
    co_await ks::wait_until([this, due] { return engine().time().game_time() >= due - 1e-6; });
    if (targetText) targetText->set_text(fullText.substr(0, i));
  }
}
