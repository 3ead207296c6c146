#pragma once
// Tells the player what happened to the saved game, in plain words: once, that a damaged save was kept
// aside and where; and for as long as it lasts, that progress could not be saved (a full or read-only
// disk), while the store keeps the change in memory and the notice retries the save every few seconds.
// Lives across scene loads, over every scene.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
class Text;
}  // namespace ks

class SaveNotice : public ks::Component {
 public:
  KS_COMPONENT(SaveNotice)

  /// Seconds of real time between two retries of a save the disk refused.
  static constexpr double kRetrySeconds = 3.0;

  // --- set in the scene ---
  ks::Ref<ks::SceneObject> keptAsidePanel;  // a dialog with an OK button wired to Dismiss
  ks::Ref<ks::Text> keptAsideText;
  ks::Ref<ks::SceneObject> unsavedBar;  // a strip along the bottom of the screen
  ks::Ref<ks::Text> unsavedText;

  /// The OK button of the kept-aside dialog: closes it for good.
  void Dismiss();

  /// What the dialog and the strip say.
  [[nodiscard]] static std::string kept_aside_message(const std::string& where);
  [[nodiscard]] static std::string unsaved_message(const std::string& reason);

 protected:
  void on_start() override;
  void on_update() override;

 private:
  double retry_at_ = 0.0;
  std::string shown_;
};
