#pragma once
// Where the remote configuration documents live: a setting of the game (the command line's --config-url
// replaces it). An engine service; without one the loader uses the default.
#include <string>

struct RemoteSettings {
  /// The file host's raw-content server with the account path. A reserved name that resolves nowhere
  /// until the publisher's real host is set here: the game then plays on its stored documents.
  static constexpr const char* kDefaultBase = "https://config.kickstand.example/kickstand/";
  std::string base_url = kDefaultBase;
  /// The documents' stored texts come from assets/config/. Tests that configure the records themselves
  /// start without them (empty texts change nothing).
  bool stored_texts = true;
};
