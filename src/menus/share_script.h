#pragma once
// Shares the game's name and link the platform's way; on a desktop the text goes to the clipboard, and a
// line on screen says whether it did.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class Text;
class WidgetGroup;
}  // namespace ks
class UIFader;

class ShareScript : public ks::Component {
 public:
  KS_COMPONENT(ShareScript)

  static constexpr float kMessageSeconds = 3.0f;

  /// The share's subject and text (normally the game's store link), set in the scene.
  std::string gameName;
  std::string gameLink;
  /// Shown for a few seconds after a share (may be absent).
  ks::Ref<ks::Text> shareMessage;
  /// With both, the message fades in and out through its widget group (may be absent).
  ks::Ref<UIFader> messageFader;
  ks::Ref<ks::WidgetGroup> messageGroup;

  void shareText();

 private:
  ks::Routine ShowMessage(ks::Ref<ks::SceneObject> line);
};
