#include "scenes/gameplay_scene.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/sound_bank.h"
#include "engine/runtime/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/input/touch_controls.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/ui/panel_tween.h"
#include "engine/ui/ui_rect.h"
#include "scenes/ads_parts.h"
#include "scenes/bike_model.h"
#include "scenes/classic_hud.h"
#include "scenes/sound_events.h"
#include "scenes/ui_kit.h"
#include "src/ads/rewarded_button.h"
#include "src/gameplay/arrow.h"
#include "src/shared/bike_status.h"
#include "src/gameplay/coin_collect.h"
#include "src/gameplay/complete_performer.h"
#include "src/gameplay/count_down.h"
#include "src/gameplay/fire_works.h"
#include "src/gameplay/fule_dec.h"
#include "src/gameplay/game_manager2.h"
#include "src/gameplay/level_builder.h"
#include "src/gameplay/level_loader.h"
#include "src/gameplay/performance_calculator.h"
#include "src/gameplay/player_check_points.h"
#include "src/gameplay/player_colliders.h"
#include "src/gameplay/player_controller.h"
#include "src/gameplay/save_keys.h"
#include "src/gameplay/sound_manger.h"
#include "src/shared/currency_manager.h"
#include "src/menus/game_audio_manager.h"
#include "src/menus/tutorial.h"
#include "src/ui/ui_animator_game.h"
#include "src/shared/material_slots.h"
#include "src/gameplay/level_catalogue.h"
#include "vehicle/bike_controller.h"
#include "vehicle/bike_rig.h"
#include "vehicle/wheel_spray.h"
#include "vehicle/follow_camera.h"

namespace {

using kit::centered;
using kit::top_left;
using kit::top_right;

constexpr int kBikeCount = 3;
// The finish levels are laid out around one start point: the bike on the road at the origin. The bike
// rides toward +X on its own +X axis, so the start is unturned.
constexpr glm::vec3 kSharedStart{0.0f, 0.3f, 0.0f};
constexpr glm::vec3 kStartRotation{0.0f, 0.0f, 0.0f};

// Short lines, so none wraps and leaves a word on a line of its own.
const char* const kControls =
    "Up: throttle      Down: brake\n"
    "Left / Right: lean back and forward\n"
    "Take fuel cans before the tank runs dry\n"
    "Esc: leave the game";

// A button action on the run manager that does nothing once it is gone.
template <class F>
void on_run(ks::Button& button, std::string label, GameManager2& run, F f) {
  kit::on_click(button, "GameManager2." + std::move(label), kit::bind(run, f));
}

// A 2D sound from the game's generated clips (silent when the bank has no such clip).
ks::AudioSource& sound(ks::SceneObject& o, ks::Engine& engine, const char* clip) {
  auto& source = o.add_component<ks::AudioSource>();
  if (auto* bank = engine.service<ks::SoundBank>()) source.set_clip(bank->get(clip));
  return source;
}

// A sound of the run's verdict: heard over the end of a run, which silences the listener.
ks::AudioSource& verdict(ks::AudioSource& source) {
  source.set_ignore_listener_volume(true);
  return source;
}

// One burst of fireworks over the complete panel. The panel holds game time nearly still, so the effect
// runs on real time.
ks::ParticleSystem& firework(ks::SceneObject& parent, std::string name, glm::vec3 at, glm::vec4 colour) {
  ks::SceneObject& o = child(parent, std::move(name));
  o.transform().local_position = at;
  auto& effect = o.add_component<ks::ParticleSystem>();
  effect.use_unscaled_time = true;
  effect.play_on_awake = false;
  effect.looping = true;
  effect.duration = 1.2f;
  effect.rate_over_time = 0.0f;
  effect.bursts = {{0.0f, 80}};
  effect.shape = ks::ParticleSystem::Shape::Sphere;
  effect.start_speed = {3.0f, 6.0f};
  effect.start_lifetime = {0.8f, 1.4f};
  effect.start_size = {0.15f, 0.3f};
  effect.gravity_modifier = 0.4f;
  effect.drag = 0.8f;
  effect.start_color_a = colour;
  effect.start_color_b = glm::vec4(1.0f);
  return effect;
}

ks::SceneObject& point(ks::SceneObject& parent, std::string name, glm::vec3 position, glm::vec3 rotation) {
  ks::SceneObject& o = child(parent, std::move(name));
  o.transform().local_position = position;
  o.transform().set_local_euler_angles(rotation);
  return o;
}

// A reward line of the complete panel: a caption on the left, the counted figure on the right.
ks::Text& line(ks::SceneObject& parent, std::string name, std::string caption, float y) {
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
  b.object().add_component<ks::PanelTween>().scale_from = 0.6f;
  return b;
}

// What the player sees of a roster bike: the bike's model in the free blue paint and the rider in the
// first outfit, the same models the garage shows. Paint and outfit are found by their materials' names.
void bike_look(ks::SceneObject& bike, const ks::BikeRig& rig, int number) {
  const BikeModel model = build_bike_model(bike, number);
  build_rider_model(bike, number);
  ks::AudioSource& motor = sound(child(bike, "EngineSound"), bike.engine(), "engine");
  motor.set_loop(true);
  motor.set_play_on_awake(true);
  rig.controller->engine_sound = ks::Ref<ks::AudioSource>(&motor);
  rig.controller->rear_wheel_model = model.rear_wheel;
  rig.controller->front_wheel_model = model.front_wheel;
  if (ks::SceneObject* rear = rig.rear_wheel.get())
    ks::add_wheel_spray(bike, *rig.controller, rear->transform().local_position,
                        bike_model_info(number).wheel_radius);
}

// One bike of the roster: the vehicle's rig (body, colliders, wheels, controller), its upgrades and the
// run's handlers. Switched off: the run manager switches on the one the player rides.
ks::SceneObject& bike(ks::SceneObject& parent, int number, PlayerController*& controller_out) {
  ks::SceneObject& b = child(parent, "Bike" + std::to_string(number));
  b.set_active(false);
  const BikeModelInfo look = bike_model_info(number);
  const ks::BikeRig rig =
      ks::build_bike_rig(b, {.wheelbase = look.wheelbase, .wheel_radius = look.wheel_radius});
  bike_look(b, rig, number);
  // Every part carries the player's tag: pickups test the part that touched them.
  for (ks::SceneObject* part : {&b, rig.frame.get(), rig.rear_wheel.get(), rig.front_wheel.get()})
    part->set_tag("Player");
  // On the body, which hears the contacts of all its colliders (frame and wheels), each pair once: boards
  // only the wheels touch count too.
  b.add_component<Player_Colliders>();
  b.add_component<BikeStatus>().bikeNumber = number;
  // The controller comes before the collector: it counts a coin toward the target while the coin is still
  // there, then the collector takes it.
  controller_out = &b.add_component<PlayerController>();
  b.add_component<CoinCollect>();
  b.add_component<PlayerCheckPoints>();

  ks::SceneObject& pointer = child(b, "BikeArrow");
  pointer.transform().local_position = {0.0f, 2.2f, 0.0f};
  pointer.set_active(false);
  pointer.add_component<arrow>().set_enabled(false);
  controller_out->BikeArrow = pointer;
  controller_out->Player = b;
  return b;
}

}  // namespace

ks::SceneBuild build_gameplay_scene(ks::Scene& scene) {
  ks::Engine& engine = scene.engine();
  ks::install_physics(engine);
  auto& store = engine.store();
  const int current_level = ks::get(store, keys::Level);

  scene.create_object("EventSystem").add_component<ks::EventSystem>();
  scene.create_object("CurrencyManager").add_component<CurrencyManager>();  // leaves if one lives already
  // The camera looks at the track from the side the screen shows; the bike's follow camera moves it.
  ks::SceneObject& camera = scene.create_object("MainCamera");
  camera.transform().local_position = {0.0f, 3.0f, -14.0f};
  camera.transform().set_local_euler_angles({8.0f, 0.0f, 0.0f});
  camera.add_component<ks::Camera>().clear_flags = ks::Camera::ClearFlags::Skybox;
  camera.set_tag("MainCamera");
  auto& follow = camera.add_component<ks::FollowCamera>();
  // Close enough that the rider reads at a glance, with room ahead for what is coming.
  follow.offset = {0.0f, 2.0f, -8.0f};
  follow.max_lead = 5.0f;
  follow.find_target = [] {
    GameManager2* run = GameManager2::Instance();
    ks::SceneObject* bike = run ? run->current_bike() : nullptr;
    return bike && bike->active_in_hierarchy() ? bike : nullptr;
  };
  ks::SceneObject& sun = scene.create_object("Sun");
  sun.transform().set_local_euler_angles({50.0f, 30.0f, 0.0f});
  sun.add_component<ks::Light>();

  // --- start points ---
  ks::SceneObject& shared_start = scene.create_object("LevelStartPosition");
  shared_start.transform().local_position = kSharedStart;
  shared_start.transform().set_local_euler_angles(kStartRotation);
  ks::SceneObject& coin_starts = scene.create_object("LevelStartPosition1");

  // --- the UI ---
  ks::SceneObject& canvas = kit::canvas(scene, "GameCanvas");

  ks::SceneObject& play = kit::panel(canvas, "PlayPanel", kit::kClear);
  // Dark plates under the HUD's texts and gauges, so they read over any level (lit windows, snow, sky).
  const glm::vec4 plate{0.02f, 0.03f, 0.06f, 0.78f};
  auto backing = [&](const char* name, kit::Place place) {
    kit::image(play, name, plate, place).raycast_target = false;
  };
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
  // Thumb pads for touch screens: brake and lean back on the left, lean forward and throttle on the right.
  {
    ks::SceneObject& pads = child(play, "TouchPads");
    auto& touch = pads.add_component<ks::TouchControls>();
    const glm::vec4 pad_colour{1.0f, 1.0f, 1.0f, 0.22f};
    auto pad = [&](const char* name, const char* caption, kit::Place place) {
      ks::Image& img = kit::image(pads, name, pad_colour, place);
      img.raycast_target = false;  // the pads read fingers themselves; buttons above them still take taps
      kit::text(img.object(), "Label", caption, kit::stretch(), 56);
      img.object().set_active(ks::TouchControls::wanted);  // the controls show them once a screen is found
      return ks::Ref<ks::SceneObject>(&img.object());
    };
    touch.brake_pad = pad("BrakePad", "BRAKE", {{0, 1}, {0, 1}, {130, -130}, {220, 220}});
    touch.lean_back_pad = pad("LeanBackPad", "<", {{0, 1}, {0, 1}, {370, -130}, {220, 220}});
    touch.lean_forward_pad = pad("LeanForwardPad", ">", {{1, 1}, {1, 1}, {-370, -130}, {220, 220}});
    touch.throttle_pad = pad("ThrottlePad", "GAS", {{1, 1}, {1, 1}, {-130, -130}, {220, 220}});
  }
  ks::Image& fuel_back =
      kit::image(play, "FuelBar", {0.1f, 0.1f, 0.1f, 0.8f}, top_left({300, 150}, {480, 44}));
  ks::Image& fuel_fill = kit::image(fuel_back.object(), "Fill", {0.95f, 0.3f, 0.15f, 1.0f}, kit::stretch(4));
  fuel_fill.fill_method = ks::Image::FillMethod::Horizontal;
  fuel_fill.set_fill_amount(1.0f);
  kit::text(play, "FuelCaption", "FUEL", top_left({600, 150}, {120, 44}), 32);
  kit::image(play, "FuelIcon", glm::vec4(1.0f), top_left({28, 150}, {50, 50})).sprite = "Fuel";
  // The coin target sits under the clock, clear of the fuel gauge: "15 / 25" and nothing else to read.
  ks::SceneObject& coin_target = child(play, "CoinTarget");
  coin_target.add_component<ks::UiRect>().set({0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}, {0, 160}, {380, 86});
  coin_target.add_component<ks::Image>().color = plate;
  coin_target.set_active(false);
  kit::image(coin_target, "CoinIcon", kit::kCoinColour, centered({-130, 0}, {58, 58})).sprite = "Coin";
  ks::Text& collected_text =
      kit::text(coin_target, "CoinsCollected", "0", centered({-30, 0}, {110, 70}), 50);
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
  ks::Image& parking_bar =
      kit::image(play, "ParkingBar", {0.2f, 0.85f, 0.3f, 1.0f}, centered({0, 300}, {600, 40}));
  parking_bar.fill_method = ks::Image::FillMethod::Horizontal;
  parking_bar.set_fill_amount(0.0f);
  parking_bar.object().set_active(false);

  ks::SceneObject& help = kit::panel(canvas, "HelpPanel", kit::kDialog);
  kit::text(help, "Title", "How to ride", centered({0, -230}, {1000, 110}), 76);
  kit::text(help, "Controls", kControls, centered({0, -20}, {1200, 260}), 42);
  ks::Button& help_start = kit::button(help, "StartButton", "Let's go", centered({0, 220}, {420, 120}));

  ks::SceneObject& info = kit::panel(canvas, "InfoPanel", kit::kDialog);
  kit::text(info, "Title", "Coin level", centered({0, -200}, {1000, 110}), 76);
  ks::Text& objective =
      kit::text(info, "Objective", "Collect the coins to win", centered({0, 0}, {1200, 120}), 52);

  ks::SceneObject& start = kit::panel(canvas, "StartPanel", kit::kClear);
  ks::Text& countdown = kit::text(start, "CountDown", "3", centered({0, -40}, {600, 300}), 220);
  countdown.color = kit::kCoinColour;
  countdown.object().add_component<CountDown>().set_enabled(false);

  ks::SceneObject& pause = kit::panel(canvas, "PausePanel", kit::kDialog);
  kit::text(pause, "Title", "Paused", centered({0, -230}, {1000, 110}), 80);
  ks::Button& resume = kit::button(pause, "ResumeButton", "Resume", centered({0, -70}, {460, 110}));
  ks::Button& pause_restart =
      kit::button(pause, "RestartButton", "Restart", centered({-250, 80}, {420, 110}));
  ks::Button& pause_home = kit::button(pause, "HomeButton", "Home", centered({250, 80}, {420, 110}));
  ks::Button& pause_skip = kit::button(pause, "SkipButton", "Skip level", centered({0, 230}, {460, 110}));

  ks::SceneObject& exit_panel = kit::panel(canvas, "ExitPanel", kit::kDialog);
  kit::text(exit_panel, "Question", "Leave Kickstand?", centered({0, -120}, {1000, 120}), 80);
  ks::Button& exit_yes = kit::button(exit_panel, "ExitButton", "Leave", centered({-250, 120}, {380, 120}));
  ks::Button& exit_no =
      kit::button(exit_panel, "CancelButton", "Keep riding", centered({250, 120}, {380, 120}));

  ks::SceneObject& fail = kit::panel(canvas, "FailPanel", kit::kDialog);
  kit::text(fail, "Title", "Level failed", centered({0, -300}, {1000, 100}), 72);
  ks::Text& fail_words = kit::text(fail, "Message", "", centered({0, -190}, {1200, 110}), 42);
  ks::Text& fail_collected = line(fail, "CollectedCoins", "Coins collected", -70);
  ks::Text& fail_total = line(fail, "TotalCoins", "Total", 0);
  ks::Button& fail_claim = kit::button(fail, "ClaimButton", "Claim", centered({-250, 120}, {380, 100}));
  ks::Button& fail_double = tween_button(fail, "DoubleButton", "Double it", centered({250, 120}, {380, 100}));
  ks::Button& fail_restart = kit::button(fail, "RestartButton", "Retry", centered({-420, 270}, {300, 100}));
  ks::Button& fail_home = kit::button(fail, "HomeButton", "Home", centered({-100, 270}, {300, 100}));
  ks::Button& fail_skip = kit::button(fail, "SkipButton", "Skip level", centered({260, 270}, {380, 100}));

  ks::SceneObject& complete = kit::panel(canvas, "CompletePanel", kit::kDialog);
  // A taller card than the other dialogs: stars, praise, five lines and two rows of buttons all sit on it.
  if (auto* card = complete.find_child("Card")->get_component<ks::UiRect>()) card->size_delta = {1300, 800};
  kit::text(complete, "Title", "Level complete", centered({0, -345}, {1000, 80}), 66);
  ks::SceneObject& stars = child(complete, "Stars");
  stars.add_component<ks::UiRect>().set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -255}, {700, 100});
  std::array<ks::Image*, 5> star{};
  for (int k = 0; k < 5; ++k) {
    kit::image(stars, "StarBack" + std::to_string(k + 1), {0.45f, 0.47f, 0.55f, 1.0f},
               centered({-240.0f + 120.0f * static_cast<float>(k), 0}, {96, 96}))
        .sprite = "StarOutline";
    star[static_cast<std::size_t>(k)] =
        &kit::image(stars, "Star" + std::to_string(k + 1), kit::kCoinColour,
                    centered({-240.0f + 120.0f * static_cast<float>(k), 0}, {96, 96}));
    star[static_cast<std::size_t>(k)]->sprite = "Star";
    star[static_cast<std::size_t>(k)]->fill_method = ks::Image::FillMethod::Radial360;
    star[static_cast<std::size_t>(k)]->set_fill_amount(0.0f);
  }
  ks::Text& praise = kit::text(complete, "Message", "", centered({0, -162}, {1200, 90}), 38);
  // The failures so far, a line of its own under the praise.
  kit::text(complete, "TriedCaption", "Failures so far", centered({-230, -95}, {560, 50}), 34).alignment =
      ks::TextAlign::Left;
  ks::Text& tried = kit::text(complete, "TriedTimes", "0", centered({250, -95}, {300, 50}), 38);
  tried.alignment = ks::TextAlign::Right;
  ks::Text& done_coins = line(complete, "CollectedCoins", "Coins collected", -40);
  ks::Text& done_fuel = line(complete, "FuelBonus", "Fuel bonus", 10);
  ks::Text& done_timer = line(complete, "TimerBonus", "Timer bonus", 60);
  ks::Text& done_tries = line(complete, "TriesBonus", "Tries bonus", 110);
  ks::Text& done_total = line(complete, "Total", "Total", 165);
  ks::Button& claim = kit::button(complete, "ClaimButton", "Claim", centered({-200, 250}, {340, 86}));
  ks::Button& doubled = tween_button(complete, "DoubleButton", "Double it", centered({200, 250}, {340, 86}));
  ks::Button& next = kit::button(complete, "NextButton", "Next", centered({-450, 345}, {250, 72}));
  ks::Button& done_restart =
      kit::button(complete, "RestartButton", "Replay", centered({-170, 345}, {250, 72}));
  ks::Button& done_home = kit::button(complete, "HomeButton", "Home", centered({110, 345}, {250, 72}));
  ks::Button& change_bike =
      kit::button(complete, "ChangeBikeButton", "Change bike", centered({420, 345}, {330, 72}));
  auto& rating = complete.add_component<PerformanceCalculator>();
  rating.star1 = star[0];
  rating.star2 = star[1];
  rating.star3 = star[2];
  rating.star4 = star[3];
  rating.star5 = star[4];
  // The celebration stands over the finish of whatever level is played: in front of the camera.
  ks::SceneObject& celebration = scene.create_object("Celebration", &camera);
  celebration.transform().local_position = {0.0f, 0.0f, 10.0f};
  celebration.set_active(false);
  auto& shows = celebration.add_component<FireWorks>();
  shows.fireWorks = {firework(celebration, "Burst1", {-4.0f, 3.0f, 0.0f}, {1.0f, 0.3f, 0.2f, 1.0f}),
                     firework(celebration, "Burst2", {0.0f, 4.0f, 2.0f}, {1.0f, 0.85f, 0.2f, 1.0f}),
                     firework(celebration, "Burst3", {4.0f, 3.0f, 0.0f}, {0.3f, 0.6f, 1.0f, 1.0f})};
  // The complete panel plays the victory tune as it comes in; the fireworks of a claim get the cheer.
  verdict(sound(celebration, engine, "crowd"));

  ks::SceneObject& upper = kit::panel(canvas, "UpperBar", kit::kBar);
  kit::image(upper, "CoinIcon", kit::kCoinColour, top_right({-330, 60}, {80, 80})).sprite = "Coin";
  ks::Text& balance = kit::text(upper, "CoinsText", "0", top_right({-150, 60}, {260, 90}), 60);

  // --- the run manager, the fuel gauge and the celebration ---
  GameManager2& run = scene.create_object("GameManager2").add_component<GameManager2>();
  run.collectedCoins = coins_text;
  run.levelIndicator = level_text;
  run.TimeText = time_text;
  run.upperBarCoinsPanels = balance;
  run.upperBarPanels = upper;
  run.playPanel = play;
  run.pausePanel = pause;
  run.exitPanel = exit_panel;
  run.helpPanel = help;
  // The panel animator knows the run's panels (the run manager shows them itself); the help panel is the
  // controls panel and the tutorial.
  auto& animator = scene.create_object("UIAnimatorGame").add_component<UIAnimatorGame>();
  animator.playPanel = play;
  animator.pausePanel = pause;
  animator.failPanel = fail;
  animator.completePanel = complete;
  animator.infoPanel = info;
  animator.controlPanel = help;
  auto& tutorial = help.add_component<Tutorial>();
  for (const char* item : {"Title", "Controls"}) tutorial.tutorialItems.emplace_back(help.find_child(item));
  run.infoPanel = info;
  run.startPanel = start;
  run.doubleButtonFail = fail_double.object();
  run.exppressionWordsFail = fail_words;
  run.collectedCoinFailPanel = fail_collected;
  run.totalCoinsFailPanel = fail_total;
  run.failPanel = fail;
  run.doubleButton = doubled.object();
  run.exppressionWords = praise;
  run.collectedCoinsCompletePanel = done_coins;
  run.unUsedFuelCoins = done_fuel;
  run.timerBonusCoins = done_timer;
  run.levelTriedCoins = done_tries;
  run.totalCoins = done_total;
  run.completePanel = complete;
  run.triedTimeIndicator = tried;
  // The garage's six outfits, by the same texture names.
  for (int n = 0; n < 6; ++n)
    run.driverDeatils.push_back({"RiderHelmet" + std::to_string(n), "RiderBody" + std::to_string(n)});

  // --- sounds: the music and the panels' effects, the run's effects ---
  ks::SceneObject& audio = scene.create_object("Audio");
  auto* bank = engine.service<ks::SoundBank>();
  auto clip = [bank](const char* name) { return bank ? bank->get(name) : nullptr; };
  auto& music = child(audio, "BGMusic").add_component<ks::AudioSource>();
  run.BGMusic = music;
  auto& fx = verdict(child(audio, "FX").add_component<ks::AudioSource>());
  fx.set_ignore_listener_pause(true);  // the pause panel's own clicks
  auto& tunes = audio.add_component<Game_AudioManager>();
  tunes.soundsAudio = music;
  tunes.fxAudio = fx;
  tunes.buttonClick = clip("click");
  tunes.gameMusic = clip("game_music");
  tunes.victorySound = clip("win");
  tunes.failSound = clip("fail");
  complete.add_component<WhenShown>().shown.add(
      "Game_AudioManager.WinSoundEffects",
      kit::bind(tunes, [](Game_AudioManager& t) { t.WinSoundEffects(); }));
  fail.add_component<WhenShown>().shown.add(
      "Game_AudioManager.FailSoundEffects",
      kit::bind(tunes, [](Game_AudioManager& t) { t.FailSoundEffects(); }));

  run.coinAudio = sound(child(audio, "CoinAudio"), engine, "coin");
  auto& effects = audio.add_component<SoundManger>();
  effects.coinSound = run.coinAudio;
  effects.crackSound = verdict(sound(child(audio, "CrackSound"), engine, "crash"));
  effects.crowdSound = verdict(sound(child(audio, "CrowdSound"), engine, "crowd"));
  effects.hitSound = verdict(sound(child(audio, "HitSound"), engine, "hit"));
  effects.starsSound = verdict(sound(child(audio, "StarsSound"), engine, "star"));
  effects.checkPointSound = sound(child(audio, "CheckPointSound"), engine, "checkpoint");
  effects.tireLandSound = sound(child(audio, "TireLandSound"), engine, "landing");
  rating.onStarFilled.add("SoundManger.StarSound", kit::bind(effects, [](SoundManger& s) { s.StarSound(); }));

  auto& gauge = scene.create_object("FuleDec").add_component<FuleDec>();
  gauge.Health_bar = fuel_fill;
  gauge.MainCam = camera;

  auto& performer = scene.create_object("CompletePerformer").add_component<CompletePerformer>();
  performer.finishSystems = {celebration};

  // --- buttons ---
  on_run(pause_button, "Pause", run, [](GameManager2& r) { r.Pause(); });
  on_run(resume, "Resume", run, [](GameManager2& r) { r.Resume(); });
  for (ks::Button* b : {&pause_restart, &fail_restart, &done_restart})
    on_run(*b, "Restart_Retry_Replay", run, [](GameManager2& r) { r.Restart_Retry_Replay(); });
  for (ks::Button* b : {&pause_home, &fail_home, &done_home})
    on_run(*b, "MainLoader(false)", run, [](GameManager2& r) { r.MainLoader(false); });
  on_run(next, "MainLoader(true)", run, [](GameManager2& r) { r.MainLoader(true); });
  on_run(change_bike, "ChangeBike", run, [](GameManager2& r) { r.ChangeBike(); });
  for (ks::Button* b : {&pause_skip, &fail_skip}) {
    on_run(*b, "ShowRewarded(Skip)", run, [](GameManager2& r) { r.ShowRewarded("Skip"); });
    on_run(*b, "SkipLevel", run, [](GameManager2& r) { r.SkipLevel(); });
  }
  on_run(help_start, "StartGame", run, [](GameManager2& r) { r.StartGame(); });
  on_run(help_start, "PanelAnimOut(HelpPanel)", run,
         [panel = ks::Ref<ks::SceneObject>(help)](GameManager2& r) { r.PanelAnimOut(panel); });
  on_run(exit_yes, "Exit", run, [](GameManager2& r) { r.Exit(); });
  on_run(exit_no, "PanelAnimOut(ExitPanel)", run,
         [panel = ks::Ref<ks::SceneObject>(exit_panel)](GameManager2& r) { r.PanelAnimOut(panel); });
  // A payout is claimed once: the claim and double buttons stop taking taps when it is in the balance.
  auto lock = [](ks::Button& claim_button, ks::Button& double_button) {
    kit::on_click(claim_button, "Buttons.SetInteractable(false)",
                  [c = ks::Ref<ks::Button>(claim_button), d = ks::Ref<ks::Button>(double_button)] {
                    if (c) c->interactable = false;
                    if (d) d->interactable = false;
                    // Nor does a rewarded video that comes in later open the double again.
                    if (auto* r = d ? d->object().get_component<RewardedButton>() : nullptr) r->allowed = false;
                  });
  };
  on_run(claim, "ClaimReward", run, [](GameManager2& r) { r.ClaimReward(); });
  kit::on_click(claim, "CompletePerformer.ActivateFireWorks",
                kit::bind(performer, [](CompletePerformer& p) { p.ActivateFireWorks(); }));
  lock(claim, doubled);
  on_run(doubled, "ShowRewarded(Double)", run, [](GameManager2& r) { r.ShowRewarded("Double"); });
  on_run(doubled, "DoubletheReward", run, [](GameManager2& r) { r.DoubletheReward(); });
  on_run(fail_claim, "FailPanelClaimReward", run, [](GameManager2& r) { r.FailPanelClaimReward(); });
  lock(fail_claim, fail_double);
  on_run(fail_double, "ShowRewarded(Double)", run, [](GameManager2& r) { r.ShowRewarded("Double"); });
  on_run(fail_double, "DoubletheRewardFail", run, [](GameManager2& r) { r.DoubletheRewardFail(); });

  for (ks::Button* b : {&pause_button, &resume, &pause_restart, &pause_home, &pause_skip, &exit_yes, &exit_no,
                        &help_start, &fail_claim, &fail_double, &fail_restart, &fail_home, &fail_skip, &claim,
                        &doubled, &next, &done_restart, &done_home, &change_bike})
    kit::on_click(*b, "Game_AudioManager.ButtonPressSoundEffects",
                  kit::bind(tunes, [](Game_AudioManager& t) { t.ButtonPressSoundEffects(); }));
  ads_parts::add_gameplay_ads(canvas);

  // --- the bikes ---
  ks::SceneObject& roster = scene.create_object("Bikes");
  std::array<PlayerController*, kBikeCount> controllers{};
  for (int n = 0; n < kBikeCount; ++n) {
    ks::SceneObject& b = bike(roster, n, controllers[static_cast<std::size_t>(n)]);
    run.Bikes.emplace_back(b);
    auto* collector = b.get_component<CoinCollect>();
    collector->countText = coins_text;
    collector->coinAudio = run.coinAudio;
    auto* checkpoints = b.get_component<PlayerCheckPoints>();
    PlayerController& pc = *controllers[static_cast<std::size_t>(n)];
    pc.LevelStartPosition = shared_start;
    pc.MainCam = camera;
    pc.fule_bar = fuel_fill;
    pc.InfoPanel = coin_target;
    pc.TotalCoins = target_text;
    pc.CoinsCollected = collected_text;
    pc.TotalCoinsPresent = present_text;
    pc.onLevelReady.add("PlayerCheckPoints.LevelOn", [c = ks::Ref<PlayerCheckPoints>(checkpoints)] {
      if (c) c->LevelOn();
    });
    pc.onLevelReady.add("PlayerCheckPoints.ResetCheckPoints", [c = ks::Ref<PlayerCheckPoints>(checkpoints)] {
      if (c) c->ResetCheckPoints();
    });
    // The ridden bike's engine is the one the crash and the stars stop.
    auto* motor = b.get_component<ks::BikeController>();
    pc.onLevelReady.add("SoundManger.engineSound",
                        [s = ks::Ref<SoundManger>(&effects), motor = motor->engine_sound] {
                          if (s) s->engineSound = motor;
                        });
    pc.onCrash.add("SoundManger.GameOverSound",
                   kit::bind(effects, [](SoundManger& s) { s.GameOverSound(); }));
    checkpoints->onCheckPoint.add("SoundManger.PlayCheckPointSound",
                                  kit::bind(effects, [](SoundManger& s) { s.PlayCheckPointSound(); }));
    auto& landing = b.add_component<TyreLanding>();
    landing.bike = motor;
    landing.landed.add("SoundManger.PlayTireLandSound",
                       kit::bind(effects, [](SoundManger& s) { s.PlayTireLandSound(); }));
  }

  add_classic_hud_if_asked(scene, run);

  // --- the levels, one root at a time so a load reports real progress ---
  ks::SceneObject& levels = scene.create_object("Levels");
  const std::filesystem::path dir = std::filesystem::path(KS_ASSET_DIR) / "levels";
  std::vector<CoinTarget> targets(static_cast<std::size_t>(levels::count()));
  std::vector<ks::Ref<ks::SceneObject>> roots;
  std::vector<ks::Ref<ks::SceneObject>> coin_start_points(10);
  for (int level = 1; level <= levels::count(); ++level) {
    ks::SceneObject& root = child(levels, "Level" + std::to_string(level));
    root.set_active(false);
    roots.emplace_back(root);
    const int k = levels::coin_index(level);
    std::optional<LevelData> data;
    // The levels still being authored have no file yet; only the one about to be played must have one.
    if (std::filesystem::exists(level_file(dir, level)) || level == current_level)
      data = load_level(dir, level, engine.log());
    if (data) {
      build_level(root, *data, LevelLinks{parking_bar.object()});
      if (k >= 0 && data->target_win > 0)
        targets[static_cast<std::size_t>(level - 1)] = {data->target_text, data->target_win};
      else if (data->target_win > 0)
        engine.log().error("level" + std::to_string(level) + ".json: only coin levels have a coin target");
      if (k >= 0 && !data->objective.empty() && level == current_level) objective.set_text(data->objective);
    }
    if (k >= 0) {
      // A coin level without its own start point begins where the finish levels do.
      const bool own = data && data->has_start;
      coin_start_points[static_cast<std::size_t>(k)] =
          point(coin_starts, "Start" + std::to_string(k), own ? data->start_position : kSharedStart,
                own ? data->start_rotation : kStartRotation);
    }
    co_yield static_cast<float>(level) / static_cast<float>(levels::count());
  }
  for (PlayerController* pc : controllers) {
    pc->Levels = roots;
    pc->LevelStartPosition1 = coin_start_points;
    pc->coinTargets = targets;
  }
}
