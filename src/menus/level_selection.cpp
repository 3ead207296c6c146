/*
 * Runs a menu by switching panels on and off and writing each choice to the store as it is made.
 * on_awake() prepares the texts, engine settings and level buttons, on_start() picks the opening
 * panel and bike, and the button handlers do the rest. The bike on the stand is not kept in a
 * field: the handlers find it by object name. Two flags link this screen to the gameplay side:
 * playUI::IsNextLevel is consumed here, and GameLoad is raised just before the gameplay scene
 * loads.
 */
#include "src/menus/level_selection.h"

#include <fmt/format.h>

#include "engine/app/app.h"
#include "engine/audio/listener.h"
#include "engine/core/scene_object.h"
#include "engine/core/single_instance.h"
#include "engine/runtime/runtime.h"
#include "engine/store/store.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "src/gameplay/level_catalogue.h"
#include "src/gameplay/play_ui.h"
#include "src/gameplay/rotate.h"
#include "src/gameplay/save_keys.h"

namespace {
// References left unset are skipped, so the handlers can name a panel or button that a scene does
// not fill in.
void show(const ks::Ref<ks::SceneObject>& o, bool on) {
  if (o) o->set_active(on);
}
void swap(const ks::Ref<ks::SceneObject>& off, const ks::Ref<ks::SceneObject>& on) {
  show(off, false);
  show(on, true);
}
}  // namespace

LevelSelection* LevelSelection::Instance() { return ks::SingleInstance<LevelSelection>::get(); }

void LevelSelection::on_awake() {
  ks::Store& store = engine().store();
  if (ks::get(store, keys::Level) >= 1) {
    // Best times are keyed from 1 while the list counts from 0, so entry 0 shows the time of level
    // 1.
    for (std::size_t i = 0; i < BestTimeText.size(); ++i)
      if (BestTimeText[i])
        BestTimeText[i]->set_text(fmt::format("{}", ks::get(store, keys::BestTime(static_cast<int>(i) + 1))));
  }
  // Time scale and listener volume belong to the engine, not the scene, so both are put back to 1
  // whatever was left in them.
  engine().time().set_time_scale(1.0f);
  engine().audio_listener().set_volume(1.0f);
  // Must come before the read below, so that the raised value already counts for the buttons in
  // this same pass.
  if (ks::get(store, keys::Level) == 1 && ks::get(store, keys::MissionCheck) == 0)
    ks::set(store, keys::MissionCheck, 1);
  const int open = ks::get(store, keys::MissionCheck);
  // Starts at 1, so the first button keeps the state the scene gave it. With open = 3, buttons 1
  // and 2 can be pressed and those from 3 on cannot.
  for (std::size_t i = 1; i < b.size(); ++i)
    if (b[i]) b[i]->interactable = static_cast<int>(i) < open;
}

void LevelSelection::on_start() {
  // The flag is cleared once used; otherwise each later visit would open on the level panel too.
  if (playUI::IsNextLevel) {
    show(LevelPanel, true);
    show(MainPanel, false);
    playUI::IsNextLevel = false;
  } else {
    show(MainPanel, true);
    show(LevelPanel, false);
  }
  if (CashText) CashText->set_text(std::to_string(ks::get(engine().store(), keys::Coin)));
  // A stored value outside 1 to 3 leaves the bikes as the scene set them.
  switch (ks::get(engine().store(), keys::StandBike)) {
    case 1:
      show_only(Bike1);
      break;
    case 2:
      show_only(Bike2);
      break;
    case 3:
      show_only(Bike3);
      break;
    default:
      break;
  }
}

// Compares the objects themselves, so exactly the given bike stays on. An unset argument matches
// no bike that is set, and all of those are hidden.
void LevelSelection::show_only(const ks::Ref<ks::SceneObject>& bike) {
  for (const auto* each : {&Bike1, &Bike2, &Bike3}) show(*each, each->get() == bike.get());
}

void LevelSelection::OnClicPlay() {
  swap(MainPanel, BikeSelectionPanel);
  // The stand turns once the bike panel is up.
  if (Ramp)
    if (auto* turn = Ramp->get_component<Rotate>()) turn->set_enabled(true);
}
void LevelSelection::OnClickSettings() { swap(MainPanel, SettingPanel); }
void LevelSelection::OnOk() { swap(SettingPanel, MainPanel); }
void LevelSelection::OnClickBikeSelected() { swap(BikeSelectionPanel, DayNightPanel); }
void LevelSelection::OnClickEasy() {
  show(ModePanel, false);
  ks::set(engine().store(), keys::Mode, 0);
}
void LevelSelection::OnDayClick() {
  swap(DayNightPanel, LevelPanel);
  ks::set(engine().store(), keys::DayNight, 0);
}
void LevelSelection::OnNightClick() {
  swap(DayNightPanel, LevelPanel);
  ks::set(engine().store(), keys::DayNight, 1);
}
// The three weather handlers share one key: 0 for rain, 1 for snow and 2 for clear.
void LevelSelection::OnRainClick() {
  swap(EnvioPanel, LevelPanel);
  ks::set(engine().store(), keys::Envio, 0);
}
void LevelSelection::OnSnowClick() {
  swap(EnvioPanel, LevelPanel);
  ks::set(engine().store(), keys::Envio, 1);
}
void LevelSelection::OnClearClick() {
  swap(EnvioPanel, LevelPanel);
  ks::set(engine().store(), keys::Envio, 2);
}

void LevelSelection::OnLevelSelect(int l) {
  // "Level" is the main game's key too: only a level the gameplay scene has may go there.
  if (l < 1 || l > levels::count()) {
    engine().log().error(fmt::format("LevelSelection: no level {}", l));
    return;
  }
  // Stored ahead of the loading pause, so the choice is in place before the scene load begins.
  ks::set(engine().store(), keys::Level, l);
  start_routine("Loadding", Loadding());
}

// The five seconds pass before loading starts; they do not measure its progress.
ks::Routine LevelSelection::Loadding() {
  show(LoadingPanel, true);
  show(LevelPanel, false);
  co_await ks::wait_seconds(5.0f);
  show(LoadingPanel, false);
  // Raised before the load is requested, so the flag is already set when the new scene comes to
  // read it.
  GameLoad = true;
  engine().scenes().load_async("GamePlay");
}

// Steps the stand to the next bike, 1 to 2 to 3 and back to 1, and stores the new number. The
// names are tried in order and the first one found decides the step.
void LevelSelection::OnBusSelect() {
  ks::Store& store = engine().store();
  if (engine().find_object("Motorbike1")) {
    show_only(Bike2);
    ks::set(store, keys::StandBike, 2);
    // 0 brings up the purchase controls and 1 the next button; another value changes neither.
    const int paid = ks::get(store, keys::PaidForBike(2));
    if (paid == 0) {
      show(NextButton, false);
      show(Buy1, true);
      show(DusHazar, true);
      show(Lock1, true);
    } else if (paid == 1) {
      show(NextButton, true);
    }
  } else if (engine().find_object("Motorbike2")) {
    show_only(Bike3);
    ks::set(store, keys::StandBike, 3);
    const int paid = ks::get(store, keys::PaidForBike(3));
    if (paid == 0) {
      show(NextButton, false);
      show(Buy2, true);
      show(Lock2, true);
      show(AtharaHazar, true);
      // Bike 2's purchase controls may still be up from the step before, so they are taken down as
      // bike 3's appear.
      show(Buy1, false);
      show(Lock1, false);
      show(DusHazar, false);
    } else if (paid == 1) {
      show(NextButton, true);
    }
  } else if (engine().find_object("Motorbike3")) {
    show_only(Bike1);
    ks::set(store, keys::StandBike, 1);
    show(NextButton, true);
    if (ks::get(store, keys::PaidForBike(4)) == 0) {
      show(Buy2, false);
      show(Lock2, false);
      show(AtharaHazar, false);
    }
  }
}

// Pays for a bike from the coin balance and unlocks it. A balance equal to the price is enough:
// 4000 coins buy a 4000 bike and leave 0. When the balance falls short, nothing is stored and the
// notice panel is shown instead.
void LevelSelection::buy(int price, const ks::Ref<ks::SceneObject>& buy_button,
                         const ks::Ref<ks::SceneObject>& lock, const ks::Ref<ks::SceneObject>& badge,
                         int bike) {
  ks::Store& store = engine().store();
  const int coins = ks::get(store, keys::Coin);
  if (coins < price) {
    start_routine("NoEnoughCoins", NoEnoughCoins());
    return;
  }
  // The charge and the bike are one save.
  store.batch([&] {
    ks::set(store, keys::Coin, coins - price);
    ks::set(store, keys::PaidForBike(bike), 1);
  });
  if (CashText) CashText->set_text(std::to_string(coins - price));
  // The purchase controls are destroyed rather than hidden, so they are gone for the rest of this
  // scene. The null test covers controls the scene never set.
  for (const auto* o : {&buy_button, &lock, &badge})
    if (ks::SceneObject* obj = o->get()) engine().destroy(*obj);
  show(NextButton, true);
}

// Prices are checked one purchase at a time: 9000 coins pay for either bike, but both together
// take 12000.
void LevelSelection::OnBuyClickPaidOne() { buy(4000, Buy1, Lock1, DusHazar, 2); }
void LevelSelection::OnBuyClickPaidTwo() { buy(8000, Buy2, Lock2, AtharaHazar, 3); }

ks::Routine LevelSelection::NoEnoughCoins() {
  show(NoCoinsPanel, true);
  co_await ks::wait_seconds(2.0f);
  show(NoCoinsPanel, false);
}

// Steps through the same three bikes as OnBusSelect(), but with unlock flags in place of prices.
// The number stored here counts from 0, so moving on to the second bike stores 1, where
// OnBusSelect() stores 2 under its own key.
void LevelSelection::OnBikeSelect() {
  ks::Store& store = engine().store();
  if (engine().find_object("Motorbike1")) {
    show_only(Bike2);
    ks::set(store, keys::Bike, 1);
    const int unlocked = ks::get(store, keys::BikeUnlocked);
    if (unlocked == 0) {
      show(RateUsImage, true);
      show(RateButton, true);
      show(SelectButton, false);
    } else if (unlocked == 1) {
      show(RateUsImage, false);
      show(RateButton, false);
      show(SelectButton, true);
    }
  } else if (engine().find_object("Motorbike2")) {
    show_only(Bike3);
    ks::set(store, keys::Bike, 2);
    // The third bike has an unlock key of its own, so opening the second does not open this one.
    const int unlocked = ks::get(store, keys::BikeUnlockedFb);
    if (unlocked == 0) {
      show(LikeUsImage, true);
      show(FbButton, true);
      // Clears the second bike's prompt, which is still up if that bike was passed while locked.
      show(RateUsImage, false);
      show(RateButton, false);
      show(SelectButton, false);
    } else if (unlocked == 1) {
      for (const auto* o : {&LikeUsImage, &FbButton, &RateButton, &RateUsImage}) show(*o, false);
      show(SelectButton, true);
    }
  } else if (engine().find_object("Motorbike3")) {
    show_only(Bike1);
    ks::set(store, keys::Bike, 0);
    // The first bike has no unlock test: every prompt goes and it can be selected at once.
    for (const auto* o : {&LikeUsImage, &RateUsImage, &FbButton, &RateButton}) show(*o, false);
    show(SelectButton, true);
  }
}

void LevelSelection::onQuit() { swap(MainPanel, QuitPanel); }
void LevelSelection::OnClickYes() { engine().quit(); }
void LevelSelection::OnClickNo() { swap(QuitPanel, MainPanel); }
void LevelSelection::OnClickGarageBack() { swap(BikeSelectionPanel, MainPanel); }
void LevelSelection::OnClickModeBack() { show(ModePanel, false); }
void LevelSelection::OnClickDayNightBack() { swap(DayNightPanel, BikeSelectionPanel); }
void LevelSelection::OnClickEnvioBack() { swap(EnvioPanel, DayNightPanel); }
// Goes back to the day and night panel because that choice leads straight to the level panel;
// LevelPanel1 returns to the weather panel instead.
void LevelSelection::OnClickLevelBack() { swap(LevelPanel, DayNightPanel); }
void LevelSelection::OnClickLevelBack1() { swap(LevelPanel1, EnvioPanel); }
void LevelSelection::OpenURL(const std::string& url) { engine().app().open_url(url); }
