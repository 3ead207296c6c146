#pragma once
// Global state flags of a run, cleared when the scene that holds the dealer starts.
#include "engine/core/component.h"

class BoolDealer : public ks::Component {
 public:
  KS_COMPONENT(BoolDealer)

  static inline bool firstloading = false;
  static inline bool loadingCompleted = false;
  static inline bool levelloading = false;
  static inline bool Isfailed = false;
  static inline bool IsComplete = false;
  static inline bool IsPaused = false;
  static inline bool IsRunning = false;
  static inline bool IsTimesUp = false;
  static inline bool IsRestarting = false;
  static inline bool IsGameRunning = false;
  static inline bool rotation = false;

 protected:
  void on_start() override;
};
