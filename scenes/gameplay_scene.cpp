#include "scenes/gameplay_scene.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/sound_bank.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/runtime/runtime.h"
#include "scenes/ads_parts.h"
#include "scenes/bike_model.h"
#include "scenes/classic_hud.h"
#include "scenes/gameplay_panels.h"
#include "scenes/rider_model.h"
#include "scenes/sound_events.h"
#include "scenes/ui_kit.h"
#include "src/ads/rewarded_button.h"
#include "src/analytics/level_analytics.h"
#include "src/gameplay/arrow.h"
#include "src/gameplay/build_later.h"
#include "src/gameplay/coin_collect.h"
#include "src/gameplay/complete_performer.h"
#include "src/gameplay/fire_works.h"
#include "src/gameplay/fule_dec.h"
#include "src/gameplay/game_manager2.h"
#include "src/gameplay/level_builder.h"
#include "src/gameplay/level_catalogue.h"
#include "src/gameplay/level_loader.h"
#include "src/gameplay/performance_calculator.h"
#include "src/gameplay/player_check_points.h"
#include "src/gameplay/player_colliders.h"
#include "src/gameplay/player_controller.h"
#include "src/gameplay/save_keys.h"
#include "src/gameplay/sound_manger.h"
#include "src/menus/game_audio_manager.h"
#include "src/menus/tutorial.h"
#include "src/shared/bike_status.h"
#include "src/shared/currency_manager.h"
#include "src/shared/material_slots.h"
#include "src/ui/ui_animator_game.h"
#include "vehicle/bike_controller.h"
#include "vehicle/bike_rig.h"
#include "vehicle/follow_camera.h"
#include "vehicle/wheel_spray.h"

namespace {

using gameplay_panels::CompletePanel;
using gameplay_panels::FailPanel;
using gameplay_panels::Hud;
using gameplay_panels::RunDialogs;
using gameplay_panels::UpperBar;
using kit::centered;
using kit::top_left;
using kit::top_right;

constexpr int kBikeCount = 3;
// The finish levels are laid out around one start point: the bike on the road at the origin. The bike
// rides toward +X on its own +X axis, so the start is unturned.
constexpr glm::vec3 kSharedStart{0.0f, 0.3f, 0.0f};
constexpr glm::vec3 kStartRotation{0.0f, 0.0f, 0.0f};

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

// What the player sees of a roster bike: the bike's model in the free blue paint and the rider in the
// first outfit, the same models the garage shows. Paint and outfit are found by their materials' names.
void bike_look(ks::SceneObject& bike, const ks::BikeRig& rig, int number) {
  const BikeModel model = build_bike_model(bike, number);
  build_rider_model(bike, number);
  rig.controller->rear_wheel_model = model.rear_wheel;
  rig.controller->front_wheel_model = model.front_wheel;
}

// The bike's engine note and the spray its rear wheel throws.
void bike_effects(ks::SceneObject& bike, const ks::BikeRig& rig, int number) {
  ks::AudioSource& motor = sound(child(bike, "EngineSound"), bike.engine(), "engine");
  motor.set_loop(true);
  motor.set_play_on_awake(true);
  rig.controller->engine_sound = ks::Ref<ks::AudioSource>(&motor);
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
  // Only the bike the player will ride wears its models now (GameManager2 rides the same one); the others'
  // are made if one is ridden after all.
  if (number == GameManager2::ridden_bike(ks::get(b.engine().store(), keys::PlayerCar), kBikeCount))
    bike_look(b, rig, number);
  else
    b.add_component<BuildLater>().build = [rig, number](ks::SceneObject& o) { bike_look(o, rig, number); };
  bike_effects(b, rig, number);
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

// The celebration stands over the finish of whatever level is played: in front of the camera.
ks::SceneObject& celebration(ks::Scene& scene, ks::SceneObject& camera) {
  ks::SceneObject& celebration = scene.create_object("Celebration", &camera);
  celebration.transform().local_position = {0.0f, 0.0f, 10.0f};
  celebration.set_active(false);
  auto& shows = celebration.add_component<FireWorks>();
  shows.fireWorks = {firework(celebration, "Burst1", {-4.0f, 3.0f, 0.0f}, {1.0f, 0.3f, 0.2f, 1.0f}),
                     firework(celebration, "Burst2", {0.0f, 4.0f, 2.0f}, {1.0f, 0.85f, 0.2f, 1.0f}),
                     firework(celebration, "Burst3", {4.0f, 3.0f, 0.0f}, {0.3f, 0.6f, 1.0f, 1.0f})};
  // The complete panel plays the victory tune as it comes in; the fireworks of a claim get the cheer.
  verdict(sound(celebration, scene.engine(), "crowd"));
  return celebration;
}

// ---------------------------------------------------------------------------------------- run wiring

struct RunScreens {
  Hud hud;
  RunDialogs dialogs;
  FailPanel fail;
  CompletePanel complete;
  UpperBar upper;
};

// The run manager with every panel and text it drives, and the panel animator beside it.
GameManager2& run_manager(ks::Scene& scene, const RunScreens& s) {
  GameManager2& run = scene.create_object("GameManager2").add_component<GameManager2>();
  run.collectedCoins = s.hud.coins;
  run.levelIndicator = s.hud.level;
  run.TimeText = s.hud.time;
  run.upperBarCoinsPanels = s.upper.balance;
  run.upperBarPanels = s.upper.panel;
  run.playPanel = s.hud.panel;
  run.pausePanel = s.dialogs.pause;
  run.exitPanel = s.dialogs.exit;
  run.helpPanel = s.dialogs.help;
  // The panel animator knows the run's panels (the run manager shows them itself); the help panel is the
  // controls panel and the tutorial.
  auto& animator = scene.create_object("UIAnimatorGame").add_component<UIAnimatorGame>();
  animator.playPanel = s.hud.panel;
  animator.pausePanel = s.dialogs.pause;
  animator.failPanel = s.fail.panel;
  animator.completePanel = s.complete.panel;
  animator.infoPanel = s.dialogs.info;
  animator.controlPanel = s.dialogs.help;
  auto& tutorial = s.dialogs.help.add_component<Tutorial>();
  for (const char* item : {"Title", "Controls"})
    tutorial.tutorialItems.emplace_back(s.dialogs.help.find_child(item));
  run.infoPanel = s.dialogs.info;
  run.startPanel = s.dialogs.start;
  run.doubleButtonFail = s.fail.doubled.object();
  run.exppressionWordsFail = s.fail.words;
  run.collectedCoinFailPanel = s.fail.collected;
  run.totalCoinsFailPanel = s.fail.total;
  run.failPanel = s.fail.panel;
  run.doubleButton = s.complete.doubled.object();
  run.exppressionWords = s.complete.praise;
  run.collectedCoinsCompletePanel = s.complete.coins;
  run.unUsedFuelCoins = s.complete.fuel;
  run.timerBonusCoins = s.complete.timer;
  run.levelTriedCoins = s.complete.tries;
  run.totalCoins = s.complete.total;
  run.completePanel = s.complete.panel;
  run.triedTimeIndicator = s.complete.tried;
  // The garage's six outfits, by the same texture names.
  for (int n = 0; n < 6; ++n)
    run.driverDeatils.push_back({"RiderHelmet" + std::to_string(n), "RiderBody" + std::to_string(n)});
  return run;
}

struct RunSounds {
  Game_AudioManager& tunes;
  SoundManger& effects;
};

// Sounds: the music and the panels' effects, the run's effects.
RunSounds run_sounds(ks::Scene& scene, GameManager2& run, const RunScreens& screens) {
  ks::Engine& engine = scene.engine();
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
  screens.complete.panel.add_component<WhenShown>().shown.add(
      "Game_AudioManager.WinSoundEffects",
      kit::bind(tunes, [](Game_AudioManager& t) { t.WinSoundEffects(); }));
  screens.fail.panel.add_component<WhenShown>().shown.add(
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
  screens.complete.rating.onStarFilled.add("SoundManger.StarSound",
                                           kit::bind(effects, [](SoundManger& s) { s.StarSound(); }));
  return {tunes, effects};
}

// The end panels' payouts: a payout is claimed once, so the claim and double buttons stop taking taps when
// it is in the balance.
void wire_payouts(GameManager2& run, CompletePerformer& performer, const RunScreens& s) {
  auto lock = [](ks::Button& claim_button, ks::Button& double_button) {
    kit::on_click(claim_button, "Buttons.SetInteractable(false)",
                  [c = ks::Ref<ks::Button>(claim_button), d = ks::Ref<ks::Button>(double_button)] {
                    if (c) c->interactable = false;
                    if (d) d->interactable = false;
                    // Nor does a rewarded video that comes in later open the double again.
                    if (auto* r = d ? d->object().get_component<RewardedButton>() : nullptr)
                      r->allowed = false;
                  });
  };
  const CompletePanel& done = s.complete;
  on_run(done.claim, "ClaimReward", run, [](GameManager2& r) { r.ClaimReward(); });
  kit::on_click(done.claim, "CompletePerformer.ActivateFireWorks",
                kit::bind(performer, [](CompletePerformer& p) { p.ActivateFireWorks(); }));
  lock(done.claim, done.doubled);
  on_run(done.doubled, "ShowRewarded(Double)", run, [](GameManager2& r) { r.ShowRewarded("Double"); });
  on_run(done.doubled, "DoubletheReward", run, [](GameManager2& r) { r.DoubletheReward(); });
  const FailPanel& fail = s.fail;
  on_run(fail.claim, "FailPanelClaimReward", run, [](GameManager2& r) { r.FailPanelClaimReward(); });
  lock(fail.claim, fail.doubled);
  on_run(fail.doubled, "ShowRewarded(Double)", run, [](GameManager2& r) { r.ShowRewarded("Double"); });
  on_run(fail.doubled, "DoubletheRewardFail", run, [](GameManager2& r) { r.DoubletheRewardFail(); });
}

// Every button of the run: pause, resume, restart, home, next, skip, start, leave, the payouts, and each
// one's click sound.
void wire_run_buttons(GameManager2& run, CompletePerformer& performer, Game_AudioManager& tunes,
                      const RunScreens& s) {
  const RunDialogs& d = s.dialogs;
  const FailPanel& fail = s.fail;
  const CompletePanel& done = s.complete;
  on_run(s.hud.pause, "Pause", run, [](GameManager2& r) { r.Pause(); });
  on_run(d.resume, "Resume", run, [](GameManager2& r) { r.Resume(); });
  for (ks::Button* b : {&d.pause_restart, &fail.restart, &done.restart})
    on_run(*b, "Restart_Retry_Replay", run, [](GameManager2& r) { r.Restart_Retry_Replay(); });
  for (ks::Button* b : {&d.pause_home, &fail.home, &done.home})
    on_run(*b, "MainLoader(false)", run, [](GameManager2& r) { r.MainLoader(false); });
  on_run(done.next, "MainLoader(true)", run, [](GameManager2& r) { r.MainLoader(true); });
  on_run(done.change_bike, "ChangeBike", run, [](GameManager2& r) { r.ChangeBike(); });
  for (ks::Button* b : {&d.pause_skip, &fail.skip}) {
    on_run(*b, "ShowRewarded(Skip)", run, [](GameManager2& r) { r.ShowRewarded("Skip"); });
    on_run(*b, "SkipLevel", run, [](GameManager2& r) { r.SkipLevel(); });
  }
  on_run(d.help_start, "StartGame", run, [](GameManager2& r) { r.StartGame(); });
  on_run(d.help_start, "PanelAnimOut(HelpPanel)", run,
         [panel = ks::Ref<ks::SceneObject>(d.help)](GameManager2& r) { r.PanelAnimOut(panel); });
  on_run(d.exit_yes, "Exit", run, [](GameManager2& r) { r.Exit(); });
  on_run(d.exit_no, "PanelAnimOut(ExitPanel)", run,
         [panel = ks::Ref<ks::SceneObject>(d.exit)](GameManager2& r) { r.PanelAnimOut(panel); });
  wire_payouts(run, performer, s);

  for (ks::Button* b :
       {&s.hud.pause, &d.resume, &d.pause_restart, &d.pause_home, &d.pause_skip, &d.exit_yes, &d.exit_no,
        &d.help_start, &fail.claim, &fail.doubled, &fail.restart, &fail.home, &fail.skip, &done.claim,
        &done.doubled, &done.next, &done.restart, &done.home, &done.change_bike})
    kit::on_click(*b, "Game_AudioManager.ButtonPressSoundEffects",
                  kit::bind(tunes, [](Game_AudioManager& t) { t.ButtonPressSoundEffects(); }));
}

// ------------------------------------------------------------------------------------------- the bikes

// A roster bike's links to the HUD, the start, the camera and the run's sounds.
void wire_bike(ks::SceneObject& b, PlayerController& pc, GameManager2& run, SoundManger& effects,
               const Hud& hud, ks::SceneObject& shared_start, ks::SceneObject& camera) {
  auto* collector = b.get_component<CoinCollect>();
  collector->countText = hud.coins;
  collector->coinAudio = run.coinAudio;
  auto* checkpoints = b.get_component<PlayerCheckPoints>();
  pc.LevelStartPosition = shared_start;
  pc.MainCam = camera;
  pc.fule_bar = hud.fuel_fill;
  pc.InfoPanel = hud.coin_target.panel;
  pc.TotalCoins = hud.coin_target.target;
  pc.CoinsCollected = hud.coin_target.collected;
  pc.TotalCoinsPresent = hud.coin_target.present;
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
  pc.onCrash.add("SoundManger.GameOverSound", kit::bind(effects, [](SoundManger& s) { s.GameOverSound(); }));
  checkpoints->onCheckPoint.add("SoundManger.PlayCheckPointSound",
                                kit::bind(effects, [](SoundManger& s) { s.PlayCheckPointSound(); }));
  auto& landing = b.add_component<TyreLanding>();
  landing.bike = motor;
  landing.landed.add("SoundManger.PlayTireLandSound",
                     kit::bind(effects, [](SoundManger& s) { s.PlayTireLandSound(); }));
}

std::array<PlayerController*, kBikeCount> bikes(ks::Scene& scene, GameManager2& run, SoundManger& effects,
                                                const Hud& hud, ks::SceneObject& shared_start,
                                                ks::SceneObject& camera) {
  ks::SceneObject& roster = scene.create_object("Bikes");
  std::array<PlayerController*, kBikeCount> controllers{};
  for (int n = 0; n < kBikeCount; ++n) {
    ks::SceneObject& b = bike(roster, n, controllers[static_cast<std::size_t>(n)]);
    run.Bikes.emplace_back(b);
    wire_bike(b, *controllers[static_cast<std::size_t>(n)], run, effects, hud, shared_start, camera);
  }
  return controllers;
}

// ------------------------------------------------------------------------------------------ the levels

// The level roots, the coin levels' start points and targets, gathered one level at a time.
struct LevelRoots {
  LevelRoots(ks::Engine& e, ks::SceneObject& into, ks::SceneObject& starts, ks::SceneObject& bar,
             ks::Text& text, int current)
      : engine(e),
        parent(into),
        coin_starts(starts),
        parking_bar(bar),
        objective(text),
        current_level(current) {}

  ks::Engine& engine;
  ks::SceneObject& parent;
  ks::SceneObject& coin_starts;
  ks::SceneObject& parking_bar;
  ks::Text& objective;
  int current_level;
  std::filesystem::path dir = std::filesystem::path(KS_ASSET_DIR) / "levels";
  std::vector<CoinTarget> targets = std::vector<CoinTarget>(static_cast<std::size_t>(levels::count()));
  std::vector<ks::Ref<ks::SceneObject>> roots;
  std::vector<ks::Ref<ks::SceneObject>> coin_start_points = std::vector<ks::Ref<ks::SceneObject>>(10);

  void add(int level) {
    ks::SceneObject& root = child(parent, "Level" + std::to_string(level));
    root.set_active(false);
    roots.emplace_back(root);
    const int k = levels::coin_index(level);
    std::shared_ptr<const LevelData> data;
    // The levels still being authored have no file yet; only the one about to be played must have one.
    // The others are built when played, and only a coin level's file is read now (its target and start).
    const bool played = level == current_level;
    const bool has_file = played || std::filesystem::exists(level_file(dir, level));
    if (has_file && (played || k >= 0)) data = load_level_shared(dir, level, engine.log());
    if (played && data) {
      build_level(root, data, LevelLinks{parking_bar});
    } else if (!played && has_file) {
      root.add_component<BuildLater>().build = [dir = dir, level, links = LevelLinks{parking_bar},
                                                data](ks::SceneObject& o) mutable {
        if (!data) data = load_level_shared(dir, level, o.engine().log());
        if (data) build_level(o, data, links);
      };
    }
    if (data) {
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
  }
};

// The camera looks at the track from the side the screen shows; the bike's follow camera moves it.
ks::SceneObject& main_camera(ks::Scene& scene) {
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
  return camera;
}

}  // namespace

ks::SceneBuild build_gameplay_scene(ks::Scene& scene) {
  ks::Engine& engine = scene.engine();
  ks::install_physics(engine);
  const int current_level = ks::get(engine.store(), keys::Level);

  scene.create_object("EventSystem").add_component<ks::EventSystem>();
  scene.create_object("CurrencyManager").add_component<CurrencyManager>();  // leaves if one lives already
  ks::SceneObject& camera = main_camera(scene);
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
  const Hud play = gameplay_panels::hud(canvas);
  const RunDialogs dialogs = gameplay_panels::run_dialogs(canvas);
  const FailPanel fail = gameplay_panels::fail_panel(canvas);
  const CompletePanel complete = gameplay_panels::complete_panel(canvas);
  ks::SceneObject& fireworks = celebration(scene, camera);
  const RunScreens screens{play, dialogs, fail, complete, gameplay_panels::upper_bar(canvas)};

  // --- the run manager, the fuel gauge and the celebration ---
  GameManager2& run = run_manager(scene, screens);
  const RunSounds sounds = run_sounds(scene, run, screens);
  auto& gauge = scene.create_object("FuleDec").add_component<FuleDec>();
  gauge.Health_bar = play.fuel_fill;
  gauge.MainCam = camera;
  auto& performer = scene.create_object("CompletePerformer").add_component<CompletePerformer>();
  performer.finishSystems = {fireworks};

  wire_run_buttons(run, performer, sounds.tunes, screens);
  ads_parts::add_gameplay_ads(canvas);
  const std::array<PlayerController*, kBikeCount> controllers =
      bikes(scene, run, sounds.effects, play, shared_start, camera);
  add_classic_hud_if_asked(scene, run);
  scene.create_object("Level_Analytics").add_component<Level_Analytics>();

  // --- the levels, one root at a time so a load reports real progress ---
  LevelRoots level_roots{
      engine,       scene.create_object("Levels"), coin_starts, play.parking_bar.object(), dialogs.objective,
      current_level};
  for (int level = 1; level <= levels::count(); ++level) {
    level_roots.add(level);
    co_yield static_cast<float>(level) / static_cast<float>(levels::count());
  }
  for (PlayerController* pc : controllers) {
    pc->Levels = level_roots.roots;
    pc->LevelStartPosition1 = level_roots.coin_start_points;
    pc->coinTargets = level_roots.targets;
  }
}
