#include "engine/render/gl_shaders.h"

#include <fmt/format.h>

namespace ks::glsl {

std::string with_header(std::string_view source, bool es, std::string_view defines) {
  // Both stages get the same default precisions: a uniform both declare must match in ES.
  std::string out =
      es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
  out += fmt::format("#define CLOUD_REACH {:.3f}\n", kCloudReach);
  out += defines;
  out += source;
  return out;
}

// Lit, unlit and mirror surfaces. The source is one; each program built from it is specialised by defines
// to exactly what a draw needs (see SurfaceVariant in the device): a software rasteriser runs every branch
// of a shader for every pixel, masked, and works out every value passed from the vertices for every
// pixel, so a program that carries no unused branch, texture fetch, light loop or interpolated value is
// the cheapest one to run. The defines:
//   SHADING_LIT / SHADING_UNLIT / SHADING_MIRROR  how the surface is shaded
//   PIXEL_LIGHTS n   lights 0..n-1 of u_light_dir/u_light_color are shaded per pixel (lit only)
//   VERTEX_LIGHTS n  lights n_pixel..n_pixel+n-1 are lit at the vertices and interpolated, which spares the
//                    fragments their per-light work (lit only). With no light per pixel the rim is lit at
//                    the vertices too, and the fragments need neither normal nor position.
//   DOUBLE_SIDED     both faces are drawn: the back one is lit with the normal turned round
//   VERTEX_COLOR     the mesh has colours of its own (without, they are white)
//   MAIN_TEX         the material has a main texture (without one it would multiply by white)
//   FOG              linear fog
//   REFLECT          a transparent mirror pass over this surface, done in the same pass: the reflection
//                    tinted by u_reflect_tint, blended over the shaded surface by the tint's alpha, exactly
//                    what drawing it again with blending would give, without shading the pixels twice
// Every program that draws the 3D view ends on u_tint (PassSetup::tint): rgb * (1 - a) + tint.rgb, zero
// when nothing is laid over the view. The colour is clamped first, as the frame's bytes would have held it
// under a tint blended over them.

// What the defines imply, the same for both stages: no light per pixel means the lit surface is shaded at
// the vertices (GOURAUD); the fragments need a normal only when they light, a position for that or for fog.
#define KS_SURFACE_DERIVED                          \
  "#if defined(SHADING_LIT) && PIXEL_LIGHTS == 0\n" \
  "#define GOURAUD\n"                               \
  "#endif\n"                                        \
  "#if defined(SHADING_LIT) && !defined(GOURAUD)\n" \
  "#define PIXEL_NORMAL\n"                          \
  "#endif\n"                                        \
  "#if defined(PIXEL_NORMAL) || defined(FOG)\n"     \
  "#define PIXEL_POSITION\n"                        \
  "#endif\n"

const std::string_view kSurfaceVertex = KS_SURFACE_DERIVED R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform mat4 u_model;
uniform mat4 u_view_proj;
uniform mat3 u_normal_matrix;
uniform vec4 u_tex_st;
#ifdef PIXEL_POSITION
out vec3 v_world;
#endif
#ifdef PIXEL_NORMAL
out vec3 v_normal;
#endif
#ifdef MAIN_TEX
out vec2 v_uv;
#endif
#ifdef VERTEX_COLOR
out vec4 v_color;
#endif
#if defined(SHADING_MIRROR) || defined(REFLECT)
// Where the reflection's picture holds this point: its clip position as the viewer the picture was
// rendered for saw it (interpolated with perspective, so exact per pixel).
uniform mat4 u_reflect_vp;
out vec4 v_reflect;
#endif
#if defined(SHADING_LIT) && (VERTEX_LIGHTS > 0 || defined(GOURAUD))
uniform vec3 u_camera_pos;
uniform vec3 u_light_dir[4];
uniform vec3 u_light_color[4];
uniform float u_specular;
uniform vec3 u_ambient;
uniform float u_rim;
// What the vertex lights give the side facing the normal, and (double-sided) the other side: the
// fragment picks one once it knows which side it shows.
out vec3 v_diffuse_front;
out vec3 v_specular_front;
#ifdef DOUBLE_SIDED
out vec3 v_diffuse_back;
out vec3 v_specular_back;
#endif
#endif
// x^48 by squaring: a software rasteriser's pow is an exp2 of a log2, several times dearer.
float pow48(float x) {
  float x2 = x * x;
  float x4 = x2 * x2;
  float x8 = x4 * x4;
  float x16 = x8 * x8;
  return x16 * x16 * x16;
}
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  vec3 normal = u_normal_matrix * a_normal;
#ifdef PIXEL_POSITION
  v_world = world.xyz;
#endif
#ifdef PIXEL_NORMAL
  v_normal = normal;
#endif
#ifdef MAIN_TEX
  v_uv = a_uv * u_tex_st.xy + u_tex_st.zw;
#endif
#ifdef VERTEX_COLOR
  v_color = a_color;
#endif
  gl_Position = u_view_proj * world;
#if defined(SHADING_MIRROR) || defined(REFLECT)
  v_reflect = u_reflect_vp * world;
#endif
#if defined(SHADING_LIT) && (VERTEX_LIGHTS > 0 || defined(GOURAUD))
  v_diffuse_front = vec3(0.0);
  v_specular_front = vec3(0.0);
#ifdef DOUBLE_SIDED
  v_diffuse_back = vec3(0.0);
  v_specular_back = vec3(0.0);
#endif
  vec3 n = normalize(normal);
  vec3 v = normalize(u_camera_pos - world.xyz);
#if VERTEX_LIGHTS > 0
  for (int i = PIXEL_LIGHTS; i < PIXEL_LIGHTS + VERTEX_LIGHTS; ++i) {
    // The same terms as the per-pixel loop, for the side the light falls on.
    float ndl = dot(n, u_light_dir[i]);
    if (ndl > 0.0) {
      vec3 h = normalize(u_light_dir[i] + v);
      v_diffuse_front += u_light_color[i] * ndl;
      v_specular_front += u_light_color[i] * pow48(max(dot(n, h), 0.0)) * u_specular;
    }
#ifdef DOUBLE_SIDED
    else if (ndl < 0.0) {
      vec3 h = normalize(u_light_dir[i] + v);
      v_diffuse_back -= u_light_color[i] * ndl;
      v_specular_back += u_light_color[i] * pow48(max(-dot(n, h), 0.0)) * u_specular;
    }
#endif
  }
#endif
#ifdef GOURAUD
  // Every light at the vertices: the ambient and the rim go with them.
  float edge = 1.0 - clamp(dot(n, v), 0.0, 1.0);
  v_diffuse_front += u_ambient;
  v_specular_front += edge * edge * edge * u_rim * (u_ambient + 0.25);
#ifdef DOUBLE_SIDED
  float back_edge = 1.0 - clamp(-dot(n, v), 0.0, 1.0);
  v_diffuse_back += u_ambient;
  v_specular_back += back_edge * back_edge * back_edge * u_rim * (u_ambient + 0.25);
#endif
#endif
#endif
}
)";

const std::string_view kSurfaceFragment = KS_SURFACE_DERIVED R"(
#ifdef PIXEL_POSITION
in vec3 v_world;
#endif
#ifdef PIXEL_NORMAL
in vec3 v_normal;
#endif
#ifdef MAIN_TEX
in vec2 v_uv;
uniform sampler2D u_main_tex;
#endif
#ifdef VERTEX_COLOR
in vec4 v_color;
#endif
uniform vec4 u_color;
#if defined(SHADING_MIRROR) || defined(REFLECT)
uniform sampler2D u_reflection_tex;
in vec4 v_reflect;
#endif
#ifdef REFLECT
uniform vec4 u_reflect_tint;
#endif
#ifdef PIXEL_POSITION
uniform vec3 u_camera_pos;
#endif
#ifdef SHADING_LIT
#if VERTEX_LIGHTS > 0 || defined(GOURAUD)
in vec3 v_diffuse_front;
in vec3 v_specular_front;
#ifdef DOUBLE_SIDED
in vec3 v_diffuse_back;
in vec3 v_specular_back;
#endif
#endif
#ifdef PIXEL_NORMAL
uniform vec3 u_light_dir[4];
uniform vec3 u_light_color[4];
uniform vec3 u_ambient;
uniform float u_specular;
uniform float u_rim;
#endif
#endif
#ifdef FOG
uniform vec4 u_fog;
uniform vec2 u_fog_range;
#endif
uniform vec4 u_tint;
layout(location = 0) out vec4 out_color;
#ifdef PIXEL_NORMAL
// x^48 by squaring: a software rasteriser's pow is an exp2 of a log2, several times dearer.
float pow48(float x) {
  float x2 = x * x;
  float x4 = x2 * x2;
  float x8 = x4 * x4;
  float x16 = x8 * x8;
  return x16 * x16 * x16;
}
#endif
void main() {
  vec4 base = u_color;
#ifdef MAIN_TEX
  base *= texture(u_main_tex, v_uv);
#endif
#ifdef VERTEX_COLOR
  base *= v_color;
#endif
  vec3 rgb = base.rgb;
#ifdef GOURAUD
#ifdef DOUBLE_SIDED
  rgb = rgb * (gl_FrontFacing ? v_diffuse_front : v_diffuse_back) +
        (gl_FrontFacing ? v_specular_front : v_specular_back);
#else
  rgb = rgb * v_diffuse_front + v_specular_front;
#endif
#endif
#ifdef PIXEL_NORMAL
  vec3 n = normalize(v_normal);
#ifdef DOUBLE_SIDED
  if (!gl_FrontFacing) n = -n;
#endif
  vec3 v = normalize(u_camera_pos - v_world);
  vec3 light = u_ambient;
  vec3 highlight = vec3(0.0);
#if VERTEX_LIGHTS > 0
#ifdef DOUBLE_SIDED
  light += gl_FrontFacing ? v_diffuse_front : v_diffuse_back;
  highlight += gl_FrontFacing ? v_specular_front : v_specular_back;
#else
  light += v_diffuse_front;
  highlight += v_specular_front;
#endif
#endif
  for (int i = 0; i < PIXEL_LIGHTS; ++i) {
    float ndl = dot(n, u_light_dir[i]);
    light += u_light_color[i] * max(ndl, 0.0);
    vec3 h = normalize(u_light_dir[i] + v);
    highlight += u_light_color[i] * (ndl > 0.0 ? pow48(max(dot(n, h), 0.0)) * u_specular : 0.0);
  }
  // A thin rim of the sky's light keeps silhouettes readable against dark backgrounds.
  float edge = 1.0 - clamp(dot(n, v), 0.0, 1.0);
  float rim = edge * edge * edge * u_rim;
  rgb = rgb * light + highlight + rim * (u_ambient + 0.25);
#endif
#if defined(SHADING_MIRROR) || defined(REFLECT)
  vec3 reflected = texture(u_reflection_tex, v_reflect.xy / v_reflect.w * 0.5 + 0.5).rgb;
#endif
#ifdef SHADING_MIRROR
  rgb *= reflected;
#endif
#ifdef FOG
  float d = length(u_camera_pos - v_world);
  float f = clamp((d - u_fog_range.x) / max(u_fog_range.y - u_fog_range.x, 0.001), 0.0, 1.0);
  rgb = mix(rgb, u_fog.rgb, f);
#endif
#ifdef REFLECT
#ifdef VERTEX_COLOR
  vec3 m = u_reflect_tint.rgb * v_color.rgb * reflected;
  float a = u_reflect_tint.a * v_color.a;
#else
  vec3 m = u_reflect_tint.rgb * reflected;
  float a = u_reflect_tint.a;
#endif
#ifdef FOG
  m = mix(m, u_fog.rgb, f);
#endif
  out_color = vec4(clamp(m * a + rgb * (1.0 - a), 0.0, 1.0) * (1.0 - u_tint.a) + u_tint.rgb, a + base.a * (1.0 - a));
#else
  out_color = vec4(clamp(rgb, 0.0, 1.0) * (1.0 - u_tint.a) + u_tint.rgb, base.a);
#endif
}
)";

// One triangle over the whole viewport; each corner carries its view ray.
const std::string_view kSkyVertex = R"(
uniform mat3 u_camera_to_world;
uniform vec4 u_proj;
out vec3 v_dir;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  gl_Position = vec4(p, 1.0, 1.0);
  v_dir = u_camera_to_world * vec3((p.x + u_proj.z) / u_proj.x, (p.y + u_proj.w) / u_proj.y, -1.0);
}
)";

// Clouds lie on a flat layer overhead: a direction r (unit, r.y > 0) meets it at q = r.xz / (r.y + 0.12),
// and the cover there is a fixed function of q and the sky's cloud cover. Value noise is the dearest part
// of the sky per pixel, so the cover is drawn once into a texture over q in [-kCloudReach, kCloudReach]
// (kCloudBakeFragment, into a 512x512 map: about ten texels a noise cell, smooth under bilinear filtering)
// and the sky reads it back with one fetch.
const std::string_view kCloudBakeFragment = R"(
uniform float u_cloud_cover;
uniform vec2 u_size;
layout(location = 0) out vec4 out_color;
float hash(vec3 p) {
  p = fract(p * 0.3183099 + 0.1);
  p *= 17.0;
  return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}
float noise(vec3 x) {
  vec3 i = floor(x);
  vec3 f = fract(x);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(mix(hash(i), hash(i + vec3(1.0, 0.0, 0.0)), f.x),
                 mix(hash(i + vec3(0.0, 1.0, 0.0)), hash(i + vec3(1.0, 1.0, 0.0)), f.x), f.y),
             mix(mix(hash(i + vec3(0.0, 0.0, 1.0)), hash(i + vec3(1.0, 0.0, 1.0)), f.x),
                 mix(hash(i + vec3(0.0, 1.0, 1.0)), hash(i + vec3(1.0, 1.0, 1.0)), f.x), f.y), f.z);
}
void main() {
  // Texel centres: the texture's [0, 1] spans q's [-reach, reach].
  vec2 q = (gl_FragCoord.xy / u_size * 2.0 - 1.0) * CLOUD_REACH;
  float n = noise(vec3(q * 1.3, 0.5)) * 0.65 + noise(vec3(q * 2.9, 3.5)) * 0.35;
  out_color = vec4(smoothstep(1.0 - u_cloud_cover, 1.25 - u_cloud_cover, n), 0.0, 0.0, 1.0);
}
)";

const std::string_view kSkyFragment = R"(
in vec3 v_dir;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform float u_exposure;
uniform vec2 u_rotation;  // cos and sin of the turn about Y
#ifdef CLOUDS
uniform sampler2D u_clouds;
#endif
#ifdef SUN
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
#endif
uniform vec4 u_tint;
layout(location = 0) out vec4 out_color;
void main() {
  vec3 d = normalize(v_dir);
  vec3 r = vec3(u_rotation.x * d.x + u_rotation.y * d.z, d.y, -u_rotation.y * d.x + u_rotation.x * d.z);
  float h = r.y;
  vec3 col = h >= 0.0 ? mix(u_horizon, u_top, sqrt(h)) : mix(u_horizon, u_ground, sqrt(min(-h * 4.0, 1.0)));
#ifdef CLOUDS
  if (h > 0.0) {
    // Clouds on a flat layer overhead, thinning toward the horizon.
    vec2 q = r.xz / (h + 0.12);
    float cover = texture(u_clouds, q * (0.5 / CLOUD_REACH) + 0.5).r * smoothstep(0.0, 0.2, h);
    col = mix(col, vec3(0.93 + 0.07 * h), cover * 0.85);
  }
#endif
#ifdef SUN
  // sd^900 (the disc) and sd^10 (the glow) by squaring.
  float sd = max(dot(d, u_sun_dir), 0.0);
  float s2 = sd * sd;
  float s4 = s2 * s2;
  float s8 = s4 * s4;
  float s16 = s8 * s8;
  float s32 = s16 * s16;
  float s64 = s32 * s32;
  float s128 = s64 * s64;
  float s256 = s128 * s128;
  float s512 = s256 * s256;
  col += u_sun_color * (s512 * s256 * s128 * s4 * 3.0 + s8 * s2 * 0.2);
#endif
  out_color = vec4(clamp(col * u_exposure, 0.0, 1.0) * (1.0 - u_tint.a) + u_tint.rgb, 1.0);
}
)";

const std::string_view kParticleVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_view_proj;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = u_view_proj * vec4(a_position, 1.0);
}
)";

const std::string_view kParticleFragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
uniform int u_textured;
uniform int u_round;
uniform vec4 u_tint;
uniform vec4 u_screen_tint;
layout(location = 0) out vec4 out_color;
void main() {
  vec4 c = v_color * u_tint;
  if (u_textured == 1) {
    c *= texture(u_tex, v_uv);
  } else if (u_round == 1) {
    float r = length(v_uv * 2.0 - 1.0);
    c.a *= 1.0 - smoothstep(0.45, 1.0, r);
  }
  if (c.a < 0.004) discard;
  out_color = vec4(clamp(c.rgb, 0.0, 1.0) * (1.0 - u_screen_tint.a) + u_screen_tint.rgb, c.a);
}
)";

const std::string_view kUiVertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_position.x / u_screen.x * 2.0 - 1.0, 1.0 - a_position.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

const std::string_view kUiFragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
layout(location = 0) out vec4 out_color;
void main() { out_color = texture(u_tex, v_uv) * v_color; }
)";

}  // namespace ks::glsl

#undef KS_SURFACE_DERIVED
