#pragma once
// A texture drawn in its rect as is (a render texture, a picture loaded at run time).
#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "engine/core/component.h"

namespace ks {

class RawImage final : public Component {
 public:
  KS_COMPONENT(RawImage)

  glm::vec4 color{1.0f};
  /// The texture, owned jointly with whoever made it; the renderer knows its real type. Null draws
  /// `texture_name` from the assets, or a plain rect of `color` when that is empty too.
  std::shared_ptr<void> texture;
  std::string texture_name;
  /// The part of the texture shown: x, y, width, height in 0..1 texture coordinates.
  glm::vec4 uv_rect{0.0f, 0.0f, 1.0f, 1.0f};

  void describe(nlohmann::json& out) const override;
};

}  // namespace ks
