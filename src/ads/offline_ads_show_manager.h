#pragma once
// Holds the scene's full-screen cross-promotion panel and, per interstitial placement, its picture and
// link. How a full-screen cross-promotion is shown is not settled yet; the holder only opens a link.
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class OfflineAdsShowManager : public ks::Component {
 public:
  KS_COMPONENT(OfflineAdsShowManager)

  /// The first one created; its object survives every scene load.
  static OfflineAdsShowManager* Instance();

  // --- set in the scene ---
  ks::Ref<ks::SceneObject> OfflineInterAd;
  std::shared_ptr<void> APK_PauseInterTexture, APK_LoadingInterTexture, APK_FailInterTexture,
      APK_CompleteInterTexture, APK_ExitInterTexture;
  std::string APK_PauseInterLink, APK_LoadingInterLink, APK_FailInterLink, APK_CompleteInterLink,
      APK_ExitInterLink;

  /// Opens `url` when it is a page of the game's store (anything else is refused with a log line).
  void OpenLink(const std::string& url);

 protected:
  void on_awake() override;
};
