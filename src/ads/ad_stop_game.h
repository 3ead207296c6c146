#pragma once
// Freezes the game while its scene object is alive: pauses the sound, stops game time and takes the first
// ad network's slot-1 banners off the screen; when the object is switched off it brings back time, the
// sound and the banner that was on screen when it started.
#include <memory>

#include "engine/core/component.h"

namespace ks {
class BannerView;
}

class AdStopGame : public ks::Component {
 public:
  KS_COMPONENT(AdStopGame)

  /// The banner that was on screen when this started (small 1 when none was).
  std::shared_ptr<ks::BannerView> currentBanner;

 protected:
  void on_start() override;
  void on_disable() override;
};
