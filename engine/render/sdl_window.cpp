#include "engine/render/sdl_window.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <thread>

#include <SDL.h>
#include <fmt/format.h>

#include "engine/core/log.h"

namespace ks {

std::unique_ptr<SdlWindow> SdlWindow::open(const WindowOptions& o, Log& log) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    log.info(fmt::format("renderer: no window: SDL video is not available ({})", SDL_GetError()));
    return nullptr;
  }
  // Without a display SDL falls back to drivers that show nothing; a window nobody can see is not one.
  const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (!o.hidden && (driver == "offscreen" || driver == "dummy") && !(asked && *asked)) {
    log.info(fmt::format("renderer: no window: there is no display (SDL offers only its \"{}\" video driver)",
                         driver));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      o.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, o.gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The renderer draws into its own framebuffer and copies it to the window, which needs no depth.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.hidden)
    flags |= SDL_WINDOW_HIDDEN;
  else if (o.fullscreen)
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        std::max(o.width, 1), std::max(o.height, 1), flags);
  if (!window) {
    log.info(fmt::format("renderer: no window: {}", SDL_GetError()));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    log.info(fmt::format("renderer: the window has no OpenGL {} context: {}", o.gles ? "ES 3.0" : "3.3 core",
                         SDL_GetError()));
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  bool paced = false;
  if (!o.vsync) {
    SDL_GL_SetSwapInterval(0);
  } else if (SDL_GL_SetSwapInterval(-1) != 0 && SDL_GL_SetSwapInterval(1) != 0) {
    // Adaptive vsync first (a late frame tears instead of waiting a whole refresh), else plain vsync.
    log.info(fmt::format("renderer: vsync is not available ({}); frames are paced to the display instead",
                         SDL_GetError()));
    paced = !o.hidden;
  }
  auto w = std::unique_ptr<SdlWindow>(new SdlWindow(window, context, o.gles, o.hidden, log));
  if (paced) {
    // Without vsync the loop would spin as fast as it can, a core flat out for frames nobody sees.
    SDL_DisplayMode mode{};
    const int hz =
        SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate >= 30 ? mode.refresh_rate : 60;
    w->paced_ = true;
    w->period_ = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / hz));
    w->next_ = std::chrono::steady_clock::now();
  }
  return w;
}

SdlWindow::~SdlWindow() {
  SDL_GL_MakeCurrent(window_, nullptr);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 SdlWindow::drawable_size() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

void SdlWindow::swap() {
  SDL_GL_SwapWindow(window_);
  if (paced_) pace();
}

void SdlWindow::pace() {
  const auto now = std::chrono::steady_clock::now();
  next_ += period_;
  if (next_ > now) {
    std::this_thread::sleep_until(next_);
  } else if (now - next_ > period_) {
    next_ = now;  // a long frame: start counting again rather than rushing to catch up
  }
}

bool SdlWindow::fullscreen() const {
  return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void SdlWindow::toggle_fullscreen() {
  if (hidden_) return;
  if (SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
    log_.info(fmt::format("renderer: fullscreen toggle failed: {}", SDL_GetError()));
}

}  // namespace ks
