#pragma once
// Pictures of the game's own cross-promotion: where one may come from and how it is read. A picture is
// an "asset:" address inside the game's assets (the offline document's built-in pictures), or an https
// address (plain http only on the loopback host, for tests). Bodies are capped in size and decoded only
// as PNG or JPEG, with a cap on the picture's size in pixels.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace ks {
class Texture;
}

namespace cross_promo {

inline constexpr std::size_t kMaxPictureBytes = 512u * 1024u;
inline constexpr int kMaxPictureSide = 2048;
inline constexpr std::string_view kAssetScheme = "asset:";

/// The file an "asset:" address names under `assets`, or empty with `why` filled when the address is not
/// one, leaves the folder or names nothing there.
[[nodiscard]] std::filesystem::path asset_file(const std::filesystem::path& assets, std::string_view address,
                                               std::string* why);
/// Checks a PNG or JPEG body decodes and makes it a texture that decodes it again when first drawn; null
/// with `why` filled for anything else, an oversized body or picture, or a damaged file.
[[nodiscard]] std::shared_ptr<ks::Texture> decode(std::string_view bytes, std::string* why);
/// Reads a whole file up to the size cap.
[[nodiscard]] bool read_file(const std::filesystem::path& file, std::string* bytes, std::string* why);

}  // namespace cross_promo
