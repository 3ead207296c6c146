/*
 * Reads a garage bike's paint from its body material, matches it against six fixed colours and
 * keeps the menu's paint buttons, unlock button and padlocks in step. The material is the only
 * record of the current paint: ColorCheck, SaveColor and UnlockColor read it back through
 * CurrentPaint, so paint() has to run before them. Unlocks and the chosen paint go to the store
 * under keys numbered by bike, while bikeColorCheck holds the last saved choice in memory.
 * RestoreUnlockedPaint must come before SaveColor, which stores whatever paint is shown, locked or
 * not.
 */
#include "src/shared/bike_color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/scene_object.h"
#include "engine/core/single_instance.h"
#include "engine/core/statics.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "src/gameplay/save_keys.h"
#include "src/shared/bike_status.h"
#include "src/shared/material_slots.h"
#include "src/shared/menu_board.h"

KS_STATIC_RESET({ BikeColor::bikeColorCheck = glm::u8vec4(0); });

namespace {

constexpr const char* kBody = "Body (Instance)";
constexpr int kPaints = 6;

// Clamped first, because a channel outside 0..1 would not fit a byte. Rounding makes the trip
// through to_float lossless: 128 / 255 * 255 may land just under 128, and truncation would then
// give 127.
glm::u8vec4 to_bytes(glm::vec4 c) {
  glm::u8vec4 out;
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint8_t>(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
  return out;
}

glm::vec4 to_float(glm::u8vec4 c) { return glm::vec4(c) / 255.0f; }

void set_shown(const ks::Ref<ks::SceneObject>& o, bool on) {
  if (o) o->set_active(on);
}

// A paint button's lock badge is its second child.
ks::SceneObject* badge_of(const ks::Ref<ks::Button>& button) {
  if (!button || button->object().child_count() < 2) return nullptr;
  return &button->object().child(1);
}

}  // namespace

BikeColor* BikeColor::bikeColor() { return ks::SingleInstance<BikeColor>::get(); }

void BikeColor::on_awake() {
  lastUnlocked_ = to_float(blueColor);
  // The menu is built anew after every level and at every start: each bike shows the paint chosen for it.
  glm::u8vec4 saved = bikeColorCheck;
  // bikeColorCheck holds one paint for one bike, so it is a fallback only for the bike stored
  // under PlayerCar. Another bike without a readable stored paint drops it and keeps the colour of
  // its model.
  const bool ridden = bike_number() == ks::get(engine().store(), keys::PlayerCar);
  glm::u8vec4 stored{0};
  if (ParseHex(ks::get(engine().store(), keys::BikePaint(bike_number())), stored))
    saved = stored;
  else if (!ridden)
    saved = glm::u8vec4(0);
  if (saved != glm::u8vec4(0)) {
    const int index = PaintIndex(to_float(saved));
    // A saved colour that is none of the six paints, or whose unlock is absent for this bike, is
    // ignored, and lastUnlocked_ stays blue.
    if (index >= 0 && IsUnlocked(index)) {
      paint(to_float(saved));
      lastUnlocked_ = to_float(saved);
    }
  }
}

void BikeColor::on_enable() {
  ks::SingleInstance<BikeColor>::set(this);
  start_routine("ColorCheck", CheckSoon());
}

ks::Routine BikeColor::CheckSoon() {
  co_await ks::wait_seconds(0.25f);
  ColorCheck();
}

// The status on the same object comes first, since Instance() is the bike enabled last and may be
// a different one. The final 0 is also the first bike's number.
int BikeColor::bike_number() const {
  if (auto* status = object().get_component<BikeStatus>()) return status->bikeNumber;
  if (BikeStatus* current = BikeStatus::Instance()) return current->bikeNumber;
  return 0;
}

glm::u8vec4 BikeColor::paint_colour(int index) const {
  switch (index) {
    case 0:
      return blueColor;
    case 1:
      return redColor;
    case 2:
      return yellowColor;
    case 3:
      return greenColor;
    case 4:
      return orangeColor;
    default:
      return pinkColor;
  }
}

int BikeColor::PaintIndex(glm::vec4 colour) const {
  // The comparison is exact and works because both sides are normally a byte divided by 255. A
  // colour off by the smallest fraction is no paint and gives -1.
  for (int i = 0; i < kPaints; ++i)
    if (colour == to_float(paint_colour(i))) return i;
  return -1;
}

bool BikeColor::IsUnlocked(int index) const {
  if (index == 0) return true;
  if (index < 0 || index >= kPaints) return false;
  // The key is built from the colour itself, such as "FF0000FF" for red, so changing a paint's
  // bytes makes its earlier unlocks unreachable.
  return ks::get(engine().store(), keys::Paint(Hex(to_float(paint_colour(index))), bike_number())) != 0;
}

bool BikeColor::ParseHex(std::string_view text, glm::u8vec4& out) {
  if (text.size() != 8) return false;
  glm::u8vec4 c{0};
  for (std::size_t i = 0; i < 8; ++i) {
    const char ch = text[i];
    int digit = -1;
    if (ch >= '0' && ch <= '9')
      digit = ch - '0';
    else if (ch >= 'A' && ch <= 'F')
      digit = ch - 'A' + 10;
    else if (ch >= 'a' && ch <= 'f')
      digit = ch - 'a' + 10;
    if (digit < 0) return false;
    // Two digits fill one channel, high digit first: in "008000FF" the pair at i = 2 and 3 gives 0
    // * 16 + 8 = 8, then 8 * 16 + 0 = 128 for green.
    c[static_cast<int>(i / 2)] = static_cast<std::uint8_t>(c[static_cast<int>(i / 2)] * 16 + digit);
  }
  if (c.a == 0) return false;
  // Written only after the whole text has passed, so a rejected one leaves the caller's colour
  // untouched.
  out = c;
  return true;
}

std::string BikeColor::Hex(glm::vec4 colour) {
  const glm::u8vec4 b = to_bytes(colour);
  char text[9];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", b.r, b.g, b.b, b.a);
  return text;
}

glm::vec4 BikeColor::CurrentPaint() const {
  glm::vec4 colour{0.0f};
  if (object().child_count() == 0 || object().child(0).child_count() == 0) return colour;
  const ks::SceneObject& holder = object().child(0).child(0);
  if (auto* renderer = holder.get_component<ks::MeshRenderer>())
    for (const std::shared_ptr<ks::Material>& m : renderer->shared_materials())
      if (m && m->name == kBody) colour = m->color;
  // All zeros means no body material was found; PaintIndex then gives -1 and SaveColor stores
  // nothing for the bike.
  return colour;
}

void BikeColor::paint(glm::vec4 colour) {
  for (MaterialSlot* m : materials_named(object(), kBody)) m->color = colour;
}

void BikeColor::ColorCheck() {
  MenuBoard* ui = MenuBoard::Instance();
  const glm::vec4 current = CurrentPaint();
  const std::string hex = Hex(current);
  engine().log().info(hex);
  if (!ui) return;
  for (const auto& b : ui->colorButtons)
    if (b) b->interactable = true;
  // With every button enabled again, only the one for the current paint is switched off. The index
  // may be -1 and the list may be shorter than six, so both are checked before it is used.
  const int index = PaintIndex(current);
  if (index >= 0 && static_cast<std::size_t>(index) < ui->colorButtons.size() && ui->colorButtons[index])
    ui->colorButtons[index]->interactable = false;
  if (index == 0) {
    set_shown(ui->unlockColorBikeButton, false);
  } else if (index > 0) {
    const bool unlocked = ks::get(engine().store(), keys::Paint(hex, bike_number())) != 0;
    set_shown(ui->unlockColorBikeButton, !unlocked);
  }
  // Only an owned paint is remembered, so a locked preview never becomes the colour
  // RestoreUnlockedPaint returns to.
  if (index >= 0 && IsUnlocked(index)) lastUnlocked_ = current;
  Locker();
}

void BikeColor::Locker() {
  MenuBoard* ui = MenuBoard::Instance();
  if (!ui) return;
  // From blue: the free paint is owned and never shows a padlock.
  for (int i = 0; i < kPaints && static_cast<std::size_t>(i) < ui->colorButtons.size(); ++i)
    if (ks::SceneObject* badge = badge_of(ui->colorButtons[static_cast<std::size_t>(i)]))
      badge->set_active(!IsUnlocked(i));
}

void BikeColor::ApplyColor(ks::Ref<ks::SceneObject> colorObject) {
  ks::Image* image = colorObject ? colorObject->get_component<ks::Image>() : nullptr;
  if (!image) {
    engine().log().error("ApplyColor: the paint button has no colour to apply");
    return;
  }
  // The colour comes from the button's image, not its position, so the image must hold exactly one
  // of the six paints to be recognised afterwards.
  paint(image->color);
  ColorCheck();
}

void BikeColor::SaveColor() {
  bikeColorCheck = to_bytes(CurrentPaint());
  // Kept only in memory the choice would be gone at the next start while its unlock stays.
  if (bikeColorCheck.a != 0) ks::set(engine().store(), keys::BikePaint(bike_number()), Hex(CurrentPaint()));
  const glm::u8vec4& c = bikeColorCheck;
  engine().log().info("RGBA(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " +
                      std::to_string(c.b) + ", " + std::to_string(c.a) + ")");
}

// Takes no coins and checks no balance; payment is up to the caller. The panel closes even when
// there was nothing to unlock.
void BikeColor::UnlockColor() {
  const glm::vec4 current = CurrentPaint();
  const std::string hex = Hex(current);
  MenuBoard* ui = MenuBoard::Instance();
  if (PaintIndex(current) > 0) {
    ks::set(engine().store(), keys::Paint(hex, bike_number()), 1);
    lastUnlocked_ = current;
    if (ui) set_shown(ui->unlockColorBikeButton, false);
  }
  Locker();
  if (ui) ui->PanelAnimOut(ui->purchasePanel2);
}

void BikeColor::RestoreUnlockedPaint() {
  const int index = PaintIndex(CurrentPaint());
  // Blue (0) and a colour that is no paint (-1) are left alone. With red owned and green
  // previewed, index 3 is locked, so the bike turns red again and ColorCheck updates the buttons.
  if (index <= 0 || IsUnlocked(index)) return;
  paint(lastUnlocked_);
  ColorCheck();
}
