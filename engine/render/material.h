#pragma once
// How a surface is drawn: a shader kind, a colour, a main texture and named float, colour and texture
// properties. Materials are shared (std::shared_ptr) by the renderers that use them; a renderer's
// material() makes its own copy, named "<name> (Instance)", so a change shows on that renderer only.
//
// What each shader reads:
//   Lit     colour x main texture x vertex colour, lambert from the lights plus ambient, "_Specular"
//           (default 0.2) and "_Rim" (default 0.15) highlights, fog.
//   Unlit   colour x main texture x vertex colour, fog.
//   Mirror  colour x main texture x "_ReflectionTex" sampled where the pixel is on screen (the texture a
//           reflection camera drew from the same view), unlit.
//   Sky     a procedural sky for skybox clears: "_SkyTint" (top), "_HorizonColor", "_GroundColor",
//           "_Exposure" (default 1), "_Rotation" (degrees about Y; clouds turn with it), "_CloudCover"
//           (0..1, default 0.5); the sun sits toward the first directional light.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace ks {

class Texture;

enum class ShaderKind { Lit, Unlit, Sky, Mirror };
/// Opaque surfaces draw front to back with depth writes; transparent ones after them, back to front,
/// blended by alpha and without depth writes.
enum class BlendMode { Opaque, Transparent };

class Material {
 public:
  explicit Material(std::string name = "Material", ShaderKind shader = ShaderKind::Lit);
  /// A copy with the same properties.
  Material(const Material&) = default;
  Material& operator=(const Material&) = default;

  std::string name;
  ShaderKind shader = ShaderKind::Lit;
  BlendMode blend = BlendMode::Opaque;
  glm::vec4 color{1.0f};
  std::shared_ptr<Texture> main_texture;
  /// Scale and offset of the main texture's coordinates.
  glm::vec2 texture_scale{1.0f};
  glm::vec2 texture_offset{0.0f};
  /// Both faces drawn (leaves, flags, the inside of a tube).
  bool double_sided = false;

  /// Named floats ("_Rotation", "_Specular", ...). get_float answers `fallback` for an unset name.
  void set_float(std::string_view name, float value);
  [[nodiscard]] float get_float(std::string_view name, float fallback = 0.0f) const;
  [[nodiscard]] bool has_float(std::string_view name) const;
  /// Named colours; "_Color" is `color`.
  void set_color(std::string_view name, glm::vec4 value);
  [[nodiscard]] glm::vec4 get_color(std::string_view name, glm::vec4 fallback = glm::vec4(1.0f)) const;
  /// Named textures ("_ReflectionTex", ...); "_MainTex" is `main_texture`. A null texture unsets it.
  void set_texture(std::string_view name, std::shared_ptr<Texture> texture);
  [[nodiscard]] std::shared_ptr<Texture> get_texture(std::string_view name) const;
  /// The texture without sharing ownership, for the renderer's per-frame reads.
  [[nodiscard]] Texture* texture_ptr(std::string_view name) const;

  /// A copy named "<name> (Instance)".
  [[nodiscard]] std::shared_ptr<Material> instantiate() const;

  /// The procedural sky RenderSettings starts with.
  [[nodiscard]] static std::shared_ptr<Material> default_sky();

 private:
  std::vector<std::pair<std::string, float>> floats_;
  std::vector<std::pair<std::string, glm::vec4>> colors_;
  std::vector<std::pair<std::string, std::shared_ptr<Texture>>> textures_;
};

}  // namespace ks
