#pragma once
// Loads the scene "Game" behind a button: the load runs in the background showing its progress, holds at
// 90 % with "Press the space bar to continue", and the scene opens once the player confirms (the space bar
// or ActuallyLoadScene).
#include <memory>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class AsyncLoad;
class Button;
class Text;
}  // namespace ks

class SceneDealer : public ks::Component {
 public:
  KS_COMPONENT(SceneDealer)

  ks::Ref<ks::Text> m_Text;
  ks::Ref<ks::Button> m_Button;
  bool sceneloaded = false;

  /// Confirms the held load; the scene opens at the end of the frame the load is released in.
  void ActuallyLoadScene() { sceneloaded = true; }

 protected:
  void on_start() override;
  void on_update() override;

 private:
  void LoadButton();
  ks::Routine LoadScene();

  std::shared_ptr<ks::AsyncLoad> load_;
  bool waiting_ = false;
};
