#include "engine/ui/raw_image.h"

#include <nlohmann/json.hpp>

namespace ks {

void RawImage::describe(nlohmann::json& out) const {
  out["texture"] = texture ? (texture_name.empty() ? std::string("(run time)") : texture_name) : texture_name;
}

}  // namespace ks
