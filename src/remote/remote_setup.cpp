#include "src/remote/remote_setup.h"

#include "engine/core/engine.h"
#include "engine/core/single_instance.h"
#include "engine/core/statics.h"
#include "src/ads/ads_starter.h"

KS_STATIC_RESET({ RemoteSetup::isValuesFetched = false; });

RemoteSetup* RemoteSetup::Instance() { return ks::SingleInstance<RemoteSetup>::get(); }

void RemoteSetup::on_awake() { ks::SingleInstance<RemoteSetup>::claim(*this, ks::InstancePolicy::KeepFirstLeaveLater); }

ks::Routine RemoteSetup::LoadingRoutine() {
  // Runs on the first ad network's object; this loader may be gone by the time a wait ends.
  const ks::Ref<RemoteSetup> self(this);
  ks::Engine& engine = this->engine();
  co_await ks::wait_seconds(7.0f);
  if (AdsStarter* ads = AdsStarter::Instance()) ads->ShowAppOpenAd();
  co_await ks::wait_seconds(0.25f);
  if (self && self->isControllingLoading) engine.scenes().load(engine.scenes().active_build_index() + 1);
}
