/*
 * Composes store page addresses and opens them once the scheme and the identifier have been
 * checked.
 */
#include "src/ads/store_page.h"

#include <cctype>

#include "engine/app/app.h"
#include "engine/runtime/runtime.h"

namespace store_page {

std::string address(std::string_view base, std::string_view id, std::string_view tag) {
  std::string out(base);
  out += "?id=";
  // Encoding keeps a reserved character inside its value: an "&" becomes %26 and cannot begin
  // another parameter.
  out += ks::App::url_encode(id);
  out += "&referrer=utm_source=";
  out += ks::App::url_encode(tag);
  return out;
}

std::string without_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The cast matters because isspace is undefined for negative values, which bytes above 127 can
  // be where char is signed.
  for (const char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

bool open(ks::Engine& engine, std::string_view id, std::string_view tag, std::string_view base) {
  if (!base.starts_with("https://")) {
    engine.log().error("Store page not opened: the store address is not https");
    return false;
  }
  if (id.empty()) {
    engine.log().error("Store page not opened: the game has no store identifier");
    return false;
  }
  return engine.app().open_url(address(base, id, tag));
}

}  // namespace store_page
