#pragma once
// The OpenGL back-end (3.3 core or ES 3.0) on a current context. Internal to the render module.
#include <memory>
#include <string>

#include "engine/render/render_device.h"

namespace ks {

class GlContext;
class Log;

/// Null, with a log line saying why, when the context lacks what the back-end needs or a shader does not
/// compile. `description` receives the GL version and renderer strings.
[[nodiscard]] std::unique_ptr<RenderDevice> create_gl_device(GlContext& context, Log& log,
                                                             std::string* description);

}  // namespace ks
