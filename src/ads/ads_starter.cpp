#include "src/ads/ads_starter.h"

#include "engine/core/scene_object.h"
#include "engine/core/single_instance.h"
#include "src/remote/remote_setup.h"

AdsStarter* AdsStarter::Instance() { return ks::SingleInstance<AdsStarter>::get(); }

void AdsStarter::on_awake() {
  if (ks::SingleInstance<AdsStarter>::claim(*this, ks::InstancePolicy::KeepFirstDestroyLater))
    object().survive_loads();
}

void AdsStarter::on_start() {
  // The loader's start-up timing runs on this long-lived object, after the network has been started.
  if (RemoteSetup* remote = RemoteSetup::Instance()) start_routine("LoadingRoutine", remote->LoadingRoutine());
}

void AdsStarter::ShowAppOpenAd() {}
