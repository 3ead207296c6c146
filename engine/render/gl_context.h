#pragma once
// A current OpenGL context: an SDL window's, or an off-screen one made with EGL and no display at all
// (Mesa's software renderer runs it on any machine). Internal to the render module.
#include <memory>
#include <string>

#include <glm/vec2.hpp>

namespace ks {

class Log;

class GlContext {
 public:
  virtual ~GlContext() = default;
  /// OpenGL ES rather than desktop OpenGL.
  [[nodiscard]] virtual bool is_es() const = 0;
  /// The window's drawable size in pixels; (0, 0) off screen.
  [[nodiscard]] virtual glm::ivec2 drawable_size() const { return {0, 0}; }
  /// Shows the default framebuffer (windows only).
  virtual void swap() {}
  [[nodiscard]] virtual bool visible() const { return false; }
};

/// An off-screen context: Mesa's surfaceless platform first, then the default display with a pbuffer.
/// Null, with log lines saying why, when neither works.
[[nodiscard]] std::unique_ptr<GlContext> create_egl_context(bool gles, Log& log);

}  // namespace ks
