/*
 * Turns an asset address into a file path, reads that file, and checks picture bytes before they
 * become a texture. The three functions are separate steps for the caller to chain; each reports
 * failure through its return value and puts the reason in `why`, which must not be null. The size
 * cap is tested in both read_file and decode, since decode also takes bytes that did not come from
 * a file.
 */
#include "src/ads/cross_promo_picture.h"

#include <fstream>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <stb/stb_image.h>

#include "engine/render/texture.h"

namespace cross_promo {

std::filesystem::path asset_file(const std::filesystem::path& assets, std::string_view address,
                                 std::string* why) {
  if (!address.starts_with(kAssetScheme)) {
    *why = "not an asset address";
    return {};
  }
  // What follows the scheme is the path: "asset:icons/a.png" gives "icons/a.png".
  const std::filesystem::path relative(std::string(address.substr(kAssetScheme.size())));
  if (relative.empty() || relative.is_absolute() || relative.has_root_name()) {
    *why = "an asset address must be a path inside the assets";
    return {};
  }
  // Compared part by part, so a name such as "a..b.png" passes, while "x/../y.png" is refused even
  // though it would stay inside.
  for (const auto& part : relative)
    if (part == "..") {
      *why = "an asset address must not leave the assets";
      return {};
    }
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::weakly_canonical(assets, ec);
  const std::filesystem::path file = std::filesystem::weakly_canonical(assets / relative, ec);
  if (ec) {
    *why = "the asset cannot be resolved";
    return {};
  }
  // A link inside the assets must not lead out of them either.
  const auto [r, f] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  // The file is inside only if every part of the root was matched. With root /game/assets, the
  // path /game/assets2/x stops at "assets2" and is refused, where a plain text prefix test would
  // let it through.
  if (r != root.end()) {
    *why = "an asset address must not leave the assets";
    return {};
  }
  if (!std::filesystem::is_regular_file(file, ec)) {
    *why = "no such asset";
    return {};
  }
  return file;
}

bool read_file(const std::filesystem::path& file, std::string* bytes, std::string* why) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    *why = "cannot be read";
    return false;
  }
  // Tested before the buffer is allocated, so an oversized file costs no memory.
  if (size > kMaxPictureBytes) {
    *why = fmt::format("larger than {} bytes", kMaxPictureBytes);
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  bytes->assign(static_cast<std::size_t>(size), '\0');
  if (!in.read(bytes->data(), static_cast<std::streamsize>(size))) {
    *why = "cannot be read";
    return false;
  }
  return true;
}

std::shared_ptr<ks::Texture> decode(std::string_view bytes, std::string* why) {
  if (bytes.size() > kMaxPictureBytes) {
    *why = fmt::format("larger than {} bytes", kMaxPictureBytes);
    return nullptr;
  }
  static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  static constexpr unsigned char kJpeg[] = {0xFF, 0xD8, 0xFF};
  auto starts = [&](const unsigned char* magic, std::size_t n) {
    if (bytes.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (static_cast<unsigned char>(bytes[i]) != magic[i]) return false;
    return true;
  };
  // stb_image reads other formats too; this signature test is what limits pictures to two.
  if (!starts(kPng, sizeof kPng) && !starts(kJpeg, sizeof kJpeg)) {
    *why = "not a PNG or JPEG picture";
    return nullptr;
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  // Reads only the header, so the side limit is applied before any pixels are allocated. At 2048
  // by 2048 with 4 channels the decode below needs at most 16 MiB.
  if (!stbi_info_from_memory(data, length, &w, &h, &channels)) {
    *why = "a damaged picture";
    return nullptr;
  }
  if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide) {
    *why = fmt::format("{}x{} pixels is larger than {} a side", w, h, kMaxPictureSide);
    return nullptr;
  }
  // Decoded once to know it is whole, then kept as its bytes until it is shown (most never are in a run).
  stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
  if (!pixels) {
    *why = "a damaged picture";
    return nullptr;
  }
  stbi_image_free(pixels);
  return ks::Texture::encoded(std::vector<std::uint8_t>(data, data + bytes.size()), w, h);
}

}  // namespace cross_promo
