#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core (or ES 3.0) context, resizable, with vsync
// and a desktop fullscreen toggle. Internal to the render module; the renderer owns it.
#include <chrono>
#include <memory>
#include <string>

#include "engine/render/gl_context.h"

struct SDL_Window;

namespace ks {

class Log;

struct WindowOptions {
  int width = 1280;
  int height = 720;
  bool vsync = true;
  bool fullscreen = false;
  bool gles = false;
  /// Never shown: a context for off-screen drawing on an X display (Xvfb) when EGL alone fails.
  bool hidden = false;
  std::string title = "Kickstand";
};

class SdlWindow final : public GlContext {
 public:
  /// Null, with a log line saying why, when SDL has no video (no display) or no GL context can be made.
  [[nodiscard]] static std::unique_ptr<SdlWindow> open(const WindowOptions& options, Log& log);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  [[nodiscard]] bool is_es() const override { return gles_; }
  [[nodiscard]] glm::ivec2 drawable_size() const override;
  void swap() override;
  [[nodiscard]] bool visible() const override { return !hidden_; }

  [[nodiscard]] SDL_Window* handle() const { return window_; }
  void toggle_fullscreen();
  [[nodiscard]] bool fullscreen() const;

 private:
  SdlWindow(SDL_Window* window, void* context, bool gles, bool hidden, Log& log)
      : window_(window), context_(context), gles_(gles), hidden_(hidden), log_(log) {}
  // Sleeps out the rest of a refresh when vsync was asked for but the driver gives none.
  void pace();
  SDL_Window* window_;
  void* context_;  // SDL_GLContext
  bool gles_;
  bool hidden_;
  Log& log_;
  bool paced_ = false;
  std::chrono::steady_clock::duration period_{};
  std::chrono::steady_clock::time_point next_{};
};

}  // namespace ks
