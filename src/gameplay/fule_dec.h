#pragma once
// The fuel gauge: the tank is the fill amount of a bar. It drains while the bike moves faster than a
// crawl during a run and fails the run when it is empty. The run manager reads it for the fuel bonus; a
// fuel can fills it.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class BikeController;
class Image;
class SceneObject;
}  // namespace ks

class FuleDec : public ks::Component {
 public:
  KS_COMPONENT(FuleDec)

  /// Normal drain per second of game time while moving; a full tank lasts 333 s.
  static constexpr float kDrain = 0.003f;
  /// The drain after three or more stored "Fails".
  static constexpr float kEasyDrain = 0.001f;
  /// At or below this speed the bike is at rest and burns nothing.
  static constexpr float kRestSpeed = 2.0f;

  /// The live gauge, set at start; null outside the gameplay scene.
  static FuleDec* Instance();
  /// Whether a run is in progress, and how to fail it: set by the run manager when it wakes, so the
  /// gauge does not reach up to it. Until then the gauge does nothing, as outside a run.
  static inline bool (*run_in_progress)() = nullptr;
  static inline void (*fail_run)() = nullptr;

  // --- set in the scene ---
  ks::Ref<ks::Image> Health_bar;  // the game calls it "_Health_bar"; C++ reserves that spelling
  ks::Ref<ks::SceneObject> Fail;  // not read
  ks::Ref<ks::SceneObject> MainCam;
  /// The ridden bike's controller: the first active one, found at start (and again while none is).
  ks::Ref<ks::BikeController> bikeScript;

  /// The tank, 0..1 (0 without a bar).
  [[nodiscard]] float fill() const;

 protected:
  void on_start() override;
  void on_update() override;

 private:
  void find_bike();
  int fails_ = 0;  // "Fails", read once: nothing in the gameplay scene writes it
};
