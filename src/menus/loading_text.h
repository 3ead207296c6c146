#pragma once
// Animates the text on its own object: "Loading", "Loading.", "Loading..", "Loading...", one step every
// 0.25 game seconds, round and round.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class Text;
}

class LoadingText : public ks::Component {
 public:
  KS_COMPONENT(LoadingText)

  ks::Ref<ks::Text> loadingText;

 protected:
  void on_start() override;
  void on_enable() override;

 private:
  ks::Routine LoadingRoutine();
  bool started_ = false;
};
