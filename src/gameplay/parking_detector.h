#pragma once
// A parking zone's progress: while this component is enabled the bar fills a fixed step per frame (about
// 125 frames to full); leaving the zone hides the bar and empties it unless it was full. What enables it
// and what a full bar leads to is the scene's (ParkingZone).
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class ParkingDetector : public ks::Component {
 public:
  KS_COMPONENT(ParkingDetector)

  static constexpr float kStep = 0.008f;

  /// The bar: an object with an Image whose fill amount is the progress.
  ks::Ref<ks::SceneObject> parkingSlider;

  /// Scene-bound: empty, hidden bar.
  void ResetParkingDectector();
  void OnTriggerExit(ks::SceneObject& other);
  [[nodiscard]] float progress() const;

 protected:
  void on_update() override;
  void on_trigger_exit(ks::Collider& other) override;
};
