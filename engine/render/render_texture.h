#pragma once
// A texture a camera draws into (a mirror's reflection, a picture-in-picture view), with a depth buffer
// for the 3D pass. Set it as a camera's target, then show it with a material or a RawImage.
#include <optional>

#include <glm/mat4x4.hpp>

#include "engine/render/texture.h"

namespace ks {

class RenderTexture final : public Texture {
 public:
  /// Sizes below 1 read as 1.
  RenderTexture(int width, int height, bool depth = true);

  /// New size; the contents are undefined until a camera draws again.
  void resize(int width, int height);
  [[nodiscard]] bool has_depth() const { return depth_; }
  [[nodiscard]] bool is_render_texture() const override { return true; }

  /// For a picture a surface shows as it lines up on the screen (a mirror's reflection): the
  /// view-projection of the camera it was rendered for, so a surface drawn from a slightly other view
  /// still finds each of its points in it. Unset: the drawing camera's own.
  std::optional<glm::mat4> seen_from;

 private:
  bool depth_;
};

}  // namespace ks
