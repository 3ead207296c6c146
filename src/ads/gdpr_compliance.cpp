/*
 * Drives the start scene: LoadingRoutine waits, asks for an app-open ad, waits briefly again and
 * loads the scene that follows in build order. It is started from on_start and again by the
 * acceptance paths, while withdrawal stores 0 and goes back to scene 0.
 */
#include "src/ads/gdpr_compliance.h"

#include "engine/core/single_instance.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/event_system.h"
#include "src/ads/ads_starter.h"
#include "src/gameplay/save_keys.h"

GDPRCompliance* GDPRCompliance::Instance() { return ks::SingleInstance<GDPRCompliance>::get(); }

void GDPRCompliance::on_awake() {
  // The time scale outlives a scene, so one left at 0 by a paused game is put back here.
  engine().time().set_time_scale(1.0f);
  ks::SingleInstance<GDPRCompliance>::claim(*this, ks::InstancePolicy::ReplaceWithNew);
  if (!engine().find_any<ks::EventSystem>())
    object().scene().create_object("EventSystem").add_component<ks::EventSystem>();
}

void GDPRCompliance::on_start() { start_routine(LoadingRoutine()); }

ks::Routine GDPRCompliance::LoadingRoutine() {
  // A desktop never dims in front of a running game; nothing to keep awake here.
  co_await ks::wait_real(kWait);
  if (AdsStarter* ads = AdsStarter::Instance()) ads->ShowAppOpenAd();
  co_await ks::wait_real(kAfterAd);
  // The next scene is found by build index alone, so the start scene must be directly followed by
  // the one to open.
  engine().scenes().load(engine().scenes().active_build_index() + 1);
}

void GDPRCompliance::StartGame() {
  ks::Store& store = engine().store();
  const int privacy = ks::get(store, keys::Privacy);
  // While acceptance is not stored, each call writes the defaults again, over any volumes saved
  // before.
  if (privacy == 0) {
    const ks::Store::Batch defaults(store);
    ks::set(store, keys::MusicVolume, 1.0f);
    ks::set(store, keys::SoundVolume, 1.0f);
    ks::set(store, keys::ControlSelected, 1);
  } else if (privacy == 1) {
    start_routine(LoadingRoutine());
  }
}

void GDPRCompliance::ConsentGiven() {
  ks::set(engine().store(), keys::Privacy, 1);
  // ANALYTICS: progression start and completion "NewUserStarted" on the second service.
  start_routine(LoadingRoutine());
}

void GDPRCompliance::ConsentWithDrawn() { withdraw_consent(engine()); }

// Static and given the engine, so it works in scenes that have no such component. The withdrawal
// is stored before scene 0 is loaded, so that scene already reads 0.
void GDPRCompliance::withdraw_consent(ks::Engine& engine) {
  ks::set(engine.store(), keys::Privacy, 0);
  engine.scenes().load(0);
}

void GDPRCompliance::OpenURL(const std::string& url) { engine().app().open_url(url); }
