#pragma once
// The GLSL of the GL back-end, written in the part of the language that GLSL 3.30 core and GLSL ES 3.00
// share; a version line picked for the context goes in front. Internal to the render module.
#include <string>
#include <string_view>

namespace ks::glsl {

extern const std::string_view kSurfaceVertex;
extern const std::string_view kSurfaceFragment;
extern const std::string_view kSkyVertex;
extern const std::string_view kSkyFragment;
extern const std::string_view kCloudBakeFragment;
extern const std::string_view kParticleVertex;
extern const std::string_view kParticleFragment;
extern const std::string_view kUiVertex;
extern const std::string_view kUiFragment;

/// How far the baked cloud layer reaches (in units of the layer's height over the eye): 1 / 0.12 and a
/// little, the reach of a ray just over the horizon. The shaders get it as CLOUD_REACH.
inline constexpr float kCloudReach = 8.4f;

/// `source` with the version line (and, on ES, default precisions) for the context, then `defines`
/// ("#define NAME\n" lines) that pick a variant.
[[nodiscard]] std::string with_header(std::string_view source, bool es, std::string_view defines = {});

}  // namespace ks::glsl
