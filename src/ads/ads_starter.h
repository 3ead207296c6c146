#pragma once
// The adapter to the first ad network. For now it only starts the loader's start-up timing; the network's
// consent, start and formats build on it.
#include "engine/core/component.h"

class AdsStarter : public ks::Component {
 public:
  KS_COMPONENT(AdsStarter)

  /// The first one created; its object survives every scene load. A later one destroys its own object.
  static AdsStarter* Instance();

  /// Shows the app-open ad when one is loaded and not expired. The network is not in yet: nothing to show.
  void ShowAppOpenAd();

 protected:
  void on_awake() override;
  void on_start() override;
};
