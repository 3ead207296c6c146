#include "src/remote/remote_setup.h"

#include "engine/core/engine.h"
#include "engine/core/single_instance.h"
#include "engine/core/statics.h"

KS_STATIC_RESET({ RemoteSetup::isValuesFetched = false; });

RemoteSetup* RemoteSetup::Instance() { return ks::SingleInstance<RemoteSetup>::get(); }

void RemoteSetup::on_awake() { ks::SingleInstance<RemoteSetup>::claim(*this, ks::InstancePolicy::KeepFirstLeaveLater); }

void RemoteSetup::on_start() {
  // Until the first ad network's adapter exists to start it after consent, the loader starts its own timing.
  start_routine("LoadingRoutine", LoadingRoutine());
}

ks::Routine RemoteSetup::LoadingRoutine() {
  co_await ks::wait_seconds(7.0f);
  // The app-open ad is shown here once the ad networks are in.
  co_await ks::wait_seconds(0.25f);
  if (isControllingLoading) engine().scenes().load(engine().scenes().active_build_index() + 1);
}
