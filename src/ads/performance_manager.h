#pragma once
// The device-memory gate every interstitial passes: ads only on devices with more memory than the scene's
// minimum. Also answers the platform's low-memory notice by releasing what nothing uses any longer.
#include "engine/core/component.h"

class PerformanceManager : public ks::Component {
 public:
  KS_COMPONENT(PerformanceManager)

  /// The first one created; a second one is left alone.
  static PerformanceManager* Instance();

  /// Megabytes; set in the scene, within 500 to 1500.
  int minimum_Memeory_Allowing_Ads = 0;
  /// The device's total memory in megabytes, read when the component starts; 0 before that.
  int systemMemory = 0;

  /// True when the device has strictly more memory than the minimum (false before the start).
  [[nodiscard]] bool Check_If_System_Can_Handle_An_Ad() const;

 protected:
  void on_awake() override;
  void on_start() override;
  void on_destroy() override;

 private:
  int low_memory_listener_ = 0;
};
