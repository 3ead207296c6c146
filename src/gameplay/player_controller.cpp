#include "src/gameplay/player_controller.h"

#include <array>
#include <functional>

#include <fmt/format.h>

#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "src/gameplay/arrow.h"
#include "src/gameplay/bike_body.h"
#include "src/gameplay/build_later.h"
#include "src/gameplay/game_manager2.h"
#include "src/gameplay/level_catalogue.h"
#include "src/gameplay/save_keys.h"
#include "src/shared/bike_color.h"
#include "src/shared/bike_status.h"
#include "src/shared/material_slots.h"
#include "vehicle/bike_controller.h"

namespace {

constexpr float kEndPanelScale = 0.000001f;

void set_text(const ks::Ref<ks::Text>& text, std::string value) {
  if (text) text->set_text(std::move(value));
}

// A contact with something already switched off or on its way out: a second collider of the bike
// touching the same coin or can in the same step.
bool gone(const ks::SceneObject& o) { return !o.active_in_hierarchy() || o.destroy_pending(); }

}  // namespace

void PlayerController::on_start() {
  levelManager();
  GetSaveColor();
  ApplyColor(ks::get(engine().store(), keys::Dress));
}

void PlayerController::levelManager() {
  engine().time().set_time_scale(1.0f);
  engine().audio_listener().set_volume(1.0f);
  level_ = ks::get(engine().store(), keys::Level);
  if (level_ < 1 || level_ > levels::count() || static_cast<std::size_t>(level_) > Levels.size() ||
      !Levels[static_cast<std::size_t>(level_ - 1)]) {
    engine().log().error("levelManager: no level " + std::to_string(level_) + " to build");
    return;
  }
  ks::SceneObject& root = *Levels[static_cast<std::size_t>(level_ - 1)];
  // A level other than the one the scene was loaded for is built now (its file's problems are logged).
  if (auto* later = root.get_component<BuildLater>()) later->run();

  transForms.clear();
  std::function<void(ks::SceneObject&)> collect = [&](ks::SceneObject& o) {
    transForms.emplace_back(o);
    if (o.tag() == "Untagged") o.set_tag("Grass");
    for (std::size_t i = 0; i < o.child_count(); ++i) collect(o.child(i));
  };
  collect(root);

  const int k = levels::coin_index(level_);
  ks::SceneObject* start = nullptr;
  if (k < 0)
    start = LevelStartPosition.get();
  else if (static_cast<std::size_t>(k) < LevelStartPosition1.size())
    start = LevelStartPosition1[static_cast<std::size_t>(k)].get();
  if (start) {
    object().transform().set_position(start->transform().position());
    object().transform().set_rotation(start->transform().rotation());
  } else {
    engine().log().error("levelManager: level " + std::to_string(level_) + " has no start point");
  }
  root.set_active(true);

  if (k >= 0) {
    if (InfoPanel) InfoPanel->set_active(true);
    coinsPresent.clear();
    for (ks::SceneObject* coin : engine().find_all_with_tag("coin")) coinsPresent.emplace_back(coin);
    TotalCoinCounter = static_cast<int>(coinsPresent.size());
    set_text(TotalCoinsPresent, std::to_string(TotalCoinCounter));
    const auto index = static_cast<std::size_t>(level_ - 1);
    set_text(TotalCoins, index < coinTargets.size() ? coinTargets[index].text : std::string());
  }
  onLevelReady.invoke();
}

void PlayerController::GetSaveColor() {
  glm::u8vec4 chosen = BikeColor::bikeColorCheck;
  // The paint stored for this bike outlasts a restart; the static only lasts the run of the game.
  const auto* status = object().get_component<BikeStatus>();
  const int number = status ? status->bikeNumber : ks::get(engine().store(), keys::PlayerCar);
  if (glm::u8vec4 stored{0}; BikeColor::ParseHex(ks::get(engine().store(), keys::BikePaint(number)), stored))
    chosen = stored;
  // All zero means no paint was chosen in this run: painting with it would leave a clear, invisible bike.
  if (chosen == glm::u8vec4(0)) return;
  const glm::vec4 colour = glm::vec4(chosen) / 255.0f;
  for (MaterialSlot* m : materials_named(object(), "Body (Instance)")) m->color = colour;
}

void PlayerController::ApplyColor(int color) {
  GameManager2* run = GameManager2::Instance();
  if (!run || color < 0 || static_cast<std::size_t>(color) >= run->driverDeatils.size()) return;
  const DriverThingsGame& outfit = run->driverDeatils[static_cast<std::size_t>(color)];
  for (MaterialSlot* m : materials_named(object(), "DriverBody (Instance)")) m->main_texture = outfit.body;
  for (MaterialSlot* m : materials_named(object(), "Helmet (Instance)")) m->main_texture = outfit.helmet;
}

int PlayerController::win_count() const {
  const auto index = static_cast<std::size_t>(level_ - 1);
  return level_ >= 1 && index < coinTargets.size() ? coinTargets[index].win : 0;
}

void PlayerController::CheckLevelStatus() {
  const int win = win_count();
  if (levels::coin_index(level_) >= 0 && win > 0 && CoinCounter == win) {
    if (GameManager2* run = GameManager2::Instance()) run->FireWorks();
  }
}

// -------------------------------------------------------------------------------------------- contacts

void PlayerController::on_trigger_enter(ks::Collider& other) {
  OnTriggerEnter(static_cast<ks::Component&>(other).object());
}

void PlayerController::on_collision_enter(const ks::Collision& collision) {
  if (collision.collider) OnCollisionEnter(static_cast<ks::Component*>(collision.collider)->object());
}

void PlayerController::on_fixed_update() {
  GameManager2* run = GameManager2::Instance();
  if (tipped_crash_ || !run || !GameManager2::levelRunning || run->run_ended()) {
    tipped_for_ = 0.0f;
    return;
  }
  const ks::SceneObject& bike = Player ? *Player : object();
  // A landing too far off the ground's angle, or too hard, throws the rider: a crash like any other.
  if (const auto* controller = bike.get_component<ks::BikeController>();
      controller && controller->rider_thrown()) {
    const ks::BikeController::Landing& l = controller->last_landing();
    engine().log().info(fmt::format(
        "The rider was thrown by a landing at {:.0f} degrees to the ground, {:.1f} m/s into it: crashed",
        l.pitch, l.impact));
    tipped_crash_ = true;
    start_routine("RotateCamera", RotateCamera());
    return;
  }
  // A bike lying on its back or its side can neither ride on nor reach a crash trigger: without this the
  // run would never end. Flips in the air pass upside down in well under the time allowed.
  if (bike.transform().up().y >= kTippedUpY) {
    tipped_for_ = 0.0f;
    return;
  }
  tipped_for_ += engine().time().fixed_delta_time();
  if (tipped_for_ + 1e-4f < kTippedCrashSeconds) return;
  tipped_crash_ = true;
  engine().log().info("The bike lay tipped over for 3 s: crashed");
  start_routine("RotateCamera", RotateCamera());
}

void PlayerController::OnTriggerEnter(ks::SceneObject& other) {
  if (gone(other)) return;
  const std::string& tag = other.tag();
  if ((tag == "levelFail" || tag == "Floor") && GameManager2::levelRunning)
    engine().log().info("The bike touched " + other.name() + " (" + tag + "): crashed");
  if (tag == "levelFail") start_routine("RotateCamera", RotateCamera());
  if (tag == "FuelPickUp") {
    if (fule_bar) fule_bar->set_fill_amount(1.0f);
    engine().destroy(other);
  }
  if (tag == "coin") {
    ++CoinCounter;
    --TotalCoinCounter;
    set_text(CoinsCollected, std::to_string(CoinCounter));
    set_text(TotalCoinsPresent, std::to_string(TotalCoinCounter));
    CheckLevelStatus();
  }
  if (tag == "Floor") start_routine("RotateCamera", RotateCamera());
  if (tag == "levelComplete") start_routine("Complete", Complete());
  if (tag == "FallOut") show_arrow(true);
}

void PlayerController::OnCollisionEnter(ks::SceneObject& other) {
  if (other.tag() == "FallIn") show_arrow(false);
}

void PlayerController::show_arrow(bool on) {
  if (!BikeArrow) return;
  if (auto* pointer = BikeArrow->get_component<arrow>()) pointer->set_enabled(on);
  BikeArrow->set_active(on);
}

void PlayerController::stop_bike() {
  if (!Player) return;
  if (auto* controller = Player->get_component<ks::BikeController>()) controller->on = false;
  freeze_body(*Player);
}

ks::Routine PlayerController::RotateCamera() {
  stop_bike();
  onCrash.invoke();
  co_await ks::wait_seconds(0.1f);
  if (GameManager2* run = GameManager2::Instance()) run->LevelFail();
  engine().audio_listener().set_volume(0.0f);
}

ks::Routine PlayerController::Complete() {
  stop_bike();
  // The main camera stops listening: nothing of the level is heard over the end panel.
  engine().audio_listener().set_volume(0.0f);
  engine().time().set_time_scale(kEndPanelScale);
  if (GameManager2* run = GameManager2::Instance()) run->FireWorks();
  co_return;
}
