#pragma once
// A texture a camera draws into (a mirror's reflection, a picture-in-picture view), with a depth buffer
// for the 3D pass. Set it as a camera's target, then show it with a material or a RawImage.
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

 private:
  bool depth_;
};

}  // namespace ks
