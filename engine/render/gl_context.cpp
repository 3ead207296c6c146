/*
 * Makes an OpenGL or OpenGL ES context through EGL that draws without a window, and can do so
 * ahead of time on a second thread. create_egl_context holds a mutex while it looks up the
 * process-wide display, then builds a context that ends up current on the calling thread. A
 * context can be current on one thread at a time, so PreparedContext's thread lets go of the one
 * it made and take() makes it current again for its caller. Failures come back as null, with the
 * reason in the log.
 */
#include "engine/render/gl_context.h"

#include <cstring>
#include <mutex>
#include <string_view>

#include <epoxy/egl.h>
#include <fmt/format.h>

#include "engine/core/log.h"

namespace ks {

namespace {

// Compares whole names, since one extension's name can be the start of another's: looking for
// "A_b" in "A_bc A_b" skips the first entry and matches the second. A null list counts as empty.
bool has_extension(const char* list, std::string_view name) {
  if (!list) return false;
  for (std::string_view rest(list); !rest.empty();) {
    const auto space = rest.find(' ');
    // Without a further space, `space` is npos and substr yields the whole rest, so the last name
    // is still compared before the loop ends.
    if (rest.substr(0, space) == name) return true;
    if (space == std::string_view::npos) break;
    rest.remove_prefix(space + 1);
  }
  return false;
}

// eglGetError describes this thread's latest EGL call and resets the code, so read it before
// making another call.
std::string egl_error() { return fmt::format("EGL error 0x{:x}", eglGetError()); }

// Owns the context and the surface; the display is shared and is not terminated here.
class EglContext final : public GlContext {
 public:
  EglContext(EGLDisplay display, EGLContext context, EGLSurface surface, bool gles)
      : display_(display), context_(context), surface_(surface), gles_(gles) {}
  ~EglContext() override {
    // Another context may be current here (one made ahead and never taken is freed on the thread that
    // draws with its own): that one stays.
    const bool current = eglGetCurrentContext() == context_;
    if (current) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    eglDestroyContext(display_, context_);
    // Drops EGL's state for this thread, the current context included, so it must not run while
    // another context is current here.
    if (current) eglReleaseThread();
  }
  [[nodiscard]] bool is_es() const override { return gles_; }
  bool make_current() override { return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE; }
  void release_current() override {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglReleaseThread();
  }

 private:
  EGLDisplay display_;
  EGLContext context_;
  EGLSurface surface_;
  bool gles_;
};

// The display stays initialised for the rest of the process: Mesa keeps a little memory for every
// initialise and terminate, and a test run makes a renderer per test.
struct Display {
  EGLDisplay display = EGL_NO_DISPLAY;
  const char* what = "";
  EGLint major = 0, minor = 0;
  bool surfaceless = false;
  bool no_config = false;
};

// `d.display` is set after everything that can fail, so a failed try leaves it at EGL_NO_DISPLAY,
// which display() reads as "none found" and which lets the next platform be tried.
bool initialise(Display& d, EGLDisplay display, const char* what, Log& log) {
  if (display == EGL_NO_DISPLAY) {
    log.info(fmt::format("renderer: EGL {}: no display ({})", what, egl_error()));
    return false;
  }
  if (!eglInitialize(display, &d.major, &d.minor)) {
    log.info(fmt::format("renderer: EGL {}: cannot initialise ({})", what, egl_error()));
    return false;
  }
  const char* ext = eglQueryString(display, EGL_EXTENSIONS);
  d.display = display;
  d.what = what;
  d.surfaceless = has_extension(ext, "EGL_KHR_surfaceless_context");
  d.no_config = has_extension(ext, "EGL_KHR_no_config_context");
  return true;
}

// `tried` also remembers failure: later calls return null at once, without trying or logging
// again. Neither static is locked here, so the caller must hold the mutex.
const Display* display(Log& log) {
  static Display d;
  static bool tried = false;
  if (tried) return d.display == EGL_NO_DISPLAY ? nullptr : &d;
  tried = true;
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (has_extension(client, "EGL_MESA_platform_surfaceless") &&
      has_extension(client, "EGL_EXT_platform_base") &&
      initialise(d, eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr),
                 "surfaceless platform", log))
    return &d;
  if (initialise(d, eglGetDisplay(EGL_DEFAULT_DISPLAY), "default display", log)) return &d;
  return nullptr;
}

// Makes a context current, without a surface when the display allows it, else on a small pbuffer (the
// renderer draws into its own framebuffers either way).
std::unique_ptr<GlContext> make_context(const Display& d, bool gles, Log& log) {
  const auto fail = [&](std::string_view step) -> std::unique_ptr<GlContext> {
    log.info(fmt::format("renderer: EGL {}: {} failed ({})", d.what, step, egl_error()));
    return nullptr;
  };
  // The bound API is per-thread state and decides which kind of context eglCreateContext makes, so
  // it is set for every context.
  if (!eglBindAPI(gles ? EGL_OPENGL_ES_API : EGL_OPENGL_API))
    return fail(gles ? "OpenGL ES" : "desktop OpenGL");
  // The surface type is stated even when it is 0, because leaving it out means EGL_WINDOW_BIT,
  // which an off-screen display may not offer. The colour sizes are minimums.
  const EGLint config_attrs[] = {EGL_SURFACE_TYPE,
                                 d.surfaceless ? 0 : EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 gles ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // eglChooseConfig succeeds even when nothing matches, hence the test of `count`. Going on
  // without a config needs both extensions, since a pbuffer cannot be made without one.
  if (!eglChooseConfig(d.display, config_attrs, &config, 1, &count) || count < 1) {
    if (!(d.surfaceless && d.no_config)) return fail("choosing a config");
    config = EGL_NO_CONFIG_KHR;
  }
  // These versions match the minimums GlDevice::init checks: 3.3 core on the desktop, 3.0 on ES.
  const EGLint desktop_attrs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                  3,
                                  EGL_CONTEXT_MINOR_VERSION,
                                  3,
                                  EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                  EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                  EGL_NONE};
  const EGLint es_attrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  EGLContext context = eglCreateContext(d.display, config, EGL_NO_CONTEXT, gles ? es_attrs : desktop_attrs);
  if (context == EGL_NO_CONTEXT) return fail("creating a context");
  EGLSurface surface = EGL_NO_SURFACE;
  if (!d.surfaceless) {
    const EGLint pbuffer_attrs[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
    surface = eglCreatePbufferSurface(d.display, config, pbuffer_attrs);
    if (surface == EGL_NO_SURFACE) {
      eglDestroyContext(d.display, context);
      return fail("creating a pbuffer");
    }
  }
  // No EglContext owns the handles yet, so a failure from here back has to destroy them by hand.
  if (!eglMakeCurrent(d.display, surface, surface, context)) {
    if (surface != EGL_NO_SURFACE) eglDestroySurface(d.display, surface);
    eglDestroyContext(d.display, context);
    return fail("making the context current");
  }
  log.info(fmt::format("renderer: off-screen EGL {}.{} context on the {} ({})", d.major, d.minor, d.what,
                       d.surfaceless ? "no surface" : "pbuffer"));
  return std::make_unique<EglContext>(d.display, context, surface, gles);
}

}  // namespace

std::unique_ptr<GlContext> create_egl_context(bool gles, Log& log) {
  // One at a time: the display is set up once, by whichever thread comes first.
  static std::mutex making;
  const std::lock_guard<std::mutex> lock(making);
  const Display* d = display(log);
  if (!d) return nullptr;
  return make_context(*d, gles, log);
}

// The thread starts in the body, once all members exist and the private log is set to keep its
// lines, because it uses `log_` and `context_` straight away.
PreparedContext::PreparedContext(bool gles) : gles_(gles), log_(std::make_unique<Log>()) {
  log_->set_stderr(false);
  log_->set_capture(true);
  thread_ = std::thread([this] {
    context_ = create_egl_context(gles_, *log_);
    if (context_) context_->release_current();
  });
}

PreparedContext::~PreparedContext() {
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<GlContext> PreparedContext::take(Log& log) {
  // After the join the thread's writes are visible here without a lock. On a second call the log
  // and the context are both null already, so null is returned.
  if (thread_.joinable()) thread_.join();
  if (log_) {
    for (const LogLine& line : log_->captured()) log.write(line.level, line.text);
    log_.reset();
  }
  if (context_ && !context_->make_current()) {
    log.info(
        fmt::format("renderer: the off-screen context made ahead cannot be made current ({})", egl_error()));
    context_.reset();
  }
  return std::move(context_);
}

}  // namespace ks
