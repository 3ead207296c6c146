#pragma once
// A current OpenGL context: an SDL window's, or an off-screen one made with EGL and no display at all
// (Mesa's software renderer runs it on any machine). Internal to the render module.
#include <memory>
#include <string>
#include <thread>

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
  /// Makes it current on the calling thread, or lets it go there: an off-screen context made on one
  /// thread is drawn with on another this way. A window's stays where it was made.
  virtual bool make_current() { return true; }
  virtual void release_current() {}
};

/// An off-screen context: Mesa's surfaceless platform first, then the default display with a pbuffer.
/// Null, with log lines saying why, when neither works.
[[nodiscard]] std::unique_ptr<GlContext> create_egl_context(bool gles, Log& log);

/// create_egl_context on a thread of its own, started by the constructor; take() waits for it.
class PreparedContext {
 public:
  explicit PreparedContext(bool gles);
  ~PreparedContext();
  PreparedContext(const PreparedContext&) = delete;
  PreparedContext& operator=(const PreparedContext&) = delete;
  [[nodiscard]] bool gles() const { return gles_; }
  /// Waits for the thread, passes the lines it logged on to `log` and makes the context current on the
  /// calling thread. Null when none could be made (the lines say why) or it was taken already.
  std::unique_ptr<GlContext> take(Log& log);

 private:
  bool gles_;
  std::unique_ptr<Log> log_;  // the thread's own lines, until take()
  std::unique_ptr<GlContext> context_;
  std::thread thread_;
};

}  // namespace ks
