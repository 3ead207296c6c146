#pragma once
// Animates a text set in the scene: "Loading" followed by none to four dots, one step every 0.25 game
// seconds; after the fourth dot the cycle starts again.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class Text;
}

class TextAnimator : public ks::Component {
 public:
  KS_COMPONENT(TextAnimator)

  ks::Ref<ks::Text> loadingText;

 protected:
  void on_start() override;
  void on_enable() override;

 private:
  ks::Routine LoadingText();
  bool started_ = false;
};
