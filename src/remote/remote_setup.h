#pragma once
// The start scene's loader. It owns the start-up timing that moves the game from the start scene on to
// the menu. (Fetching the configuration documents joins it with the remote-configuration work.)
#include <string>

#include "engine/core/component.h"

class RemoteSetup : public ks::Component {
 public:
  KS_COMPONENT(RemoteSetup)

  static RemoteSetup* Instance();
  static inline bool isValuesFetched = false;

  bool isControllingLoading = true;
  bool gameTestMode = false;
  bool adMobTestMode = false;
  std::string testingIdentifier = "com.DefaultCompany.HelloWorld";
  std::string appIdentifier;

  /// 7 s of game time, the app-open ad, 0.25 s, then the next scene in the build when this loader controls
  /// loading.
  ks::Routine LoadingRoutine();

 protected:
  void on_awake() override;
};
