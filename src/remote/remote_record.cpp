/*
 * Shortens long log text: 5000 bytes become the first 4096 plus "... (5000 bytes)".
 */
#include "src/remote/remote_record.h"

std::string remote_detail::clipped(std::string text) {
  if (text.size() > kLogTextLimit)
    text = fmt::format("{}... ({} bytes)", text.substr(0, kLogTextLimit), text.size());
  return text;
}
