#pragma once
// Loads the scene after the active one (the menu's next scene is the gameplay scene) in the background
// when it is enabled, and shows the real progress on a bar and as a percentage ("45%", "100%").
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class AsyncLoad;
class Slider;
class Text;
}  // namespace ks

class LoadingScene : public ks::Component {
 public:
  KS_COMPONENT(LoadingScene)

  ks::Ref<ks::Slider> loadingSlider;
  ks::Ref<ks::Text> progressText;

  /// The shown progress for a load's progress: the load holds at 0.9 until the scene activates, so 0.9
  /// reads as the whole bar.
  [[nodiscard]] static float Shown(float loadProgress);
  /// The percentage text for a shown progress: at least two digits, rounded, then "%".
  [[nodiscard]] static std::string Percent(float shown);

 protected:
  void on_enable() override;

 private:
  ks::Routine ActualLoading(int buildIndex);
  void show(float loadProgress);

  std::shared_ptr<ks::AsyncLoad> load_;
};
