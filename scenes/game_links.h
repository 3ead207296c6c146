#pragma once
// The game's outward addresses, in one place: the store's host, the support mail box and the privacy
// policy. Scene builders hand them to the components that open them; nothing else spells them.
#include <string>
#include <string_view>

#include "engine/app/app.h"

namespace links {

/// The store's address (scheme and host); an app's page is <kStoreAddress>/store/apps/details?id=<id>.
inline constexpr const char* kStoreAddress = "https://store.kickstand.games";
/// Where feedback e-mails go.
inline constexpr const char* kSupportEmail = "support@kickstand.games";
/// What the game and its ad networks collect, and why.
inline constexpr const char* kPrivacyPolicy = "https://kickstand.example/privacy";

/// The store page of the app `id` (this game's by default), the identifier percent-encoded.
[[nodiscard]] inline std::string store_page(std::string_view id = ks::App::identifier()) {
  return std::string(kStoreAddress) + "/store/apps/details?id=" + ks::App::url_encode(id);
}

}  // namespace links
