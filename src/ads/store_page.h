#pragma once
// The app store page of a promoted game: the configured store address with the game's store identifier
// and a referral tag, both percent-encoded. Only an https store address is ever opened.
#include <string>
#include <string_view>

namespace ks {
class Engine;
}

namespace store_page {

/// The store's page for an app's details (host and path); a setting of the game.
inline constexpr std::string_view kStorePageAddress = "https://store.kickstand.example/apps/details";

/// `base` + "?id=" + id + "&referrer=utm_source=" + tag, the id and the tag percent-encoded.
[[nodiscard]] std::string address(std::string_view base, std::string_view id, std::string_view tag);
/// The text with every white-space character removed.
[[nodiscard]] std::string without_whitespace(std::string_view text);
/// Opens the store page of `id` with `tag` through the platform's handler. Refuses (with a log line) an
/// empty identifier or a store address that is not https. Returns whether it was handed over.
bool open(ks::Engine& engine, std::string_view id, std::string_view tag,
          std::string_view base = kStorePageAddress);

}  // namespace store_page
