#pragma once
// A level's scenery: its decor pieces, model instances and terrain merged into a few meshes (one per
// material and stretch of track, so cameras still leave out what they do not see), and the sky, fog and
// light the level is shown in. Nothing here has a collider: scenery is only seen.
//
// The level builder plans the batches and makes their renderers when the scene is built; the meshes are
// made the first time the level is shown, so the 31 levels not played cost no geometry.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "src/gameplay/level_loader.h"

namespace ks {
class Light;
class SceneObject;
class Material;
class Mesh;
class MeshRenderer;
}  // namespace ks

/// What one merged mesh holds: decor drawn with one material, within one stretch of the track.
struct SceneryBatch {
  std::string texture;  // the pattern; empty: plain
  bool glow = false;
  bool transparent = false;
  // Lit once, when its mesh is made, by the level's own unchanging sun, fill and ambient, and drawn unlit:
  // land and decor cover most of the screen, and a software renderer pays for every lit pixel.
  bool baked = false;
  int chunk = 0;  // which stretch of the track (kSceneryChunk metres long)
  struct Part {
    std::size_t piece;  // into the level's pieces
    int part;           // into the piece's model's parts; -1 for the piece itself
  };
  std::vector<Part> parts;
  struct Columns {
    std::size_t patch;  // into the level's terrain
    int first, last;
  };
  std::vector<Columns> terrain;
};

/// Length of the stretches scenery is cut into along the track, in metres.
inline constexpr float kSceneryChunk = 64.0f;

struct SceneryPlan {
  // The level's decor pieces, models and terrain are read from its data, shared with the loader rather
  // than copied: 32 levels' scenery is kept for the levels not shown yet.
  std::shared_ptr<const LevelData> level;
  std::optional<Atmosphere> atmosphere;
  std::vector<SceneryBatch> batches;
};

/// Sorts `data`'s decor and terrain into batches. Null when the level has neither nor an atmosphere.
[[nodiscard]] std::shared_ptr<SceneryPlan> plan_scenery(std::shared_ptr<const LevelData> data);
/// The same for data the caller owns (a copy is kept).
[[nodiscard]] std::shared_ptr<SceneryPlan> plan_scenery(const LevelData& data);
/// The material batch `b` is drawn with (one per batch, named "Scenery").
[[nodiscard]] std::shared_ptr<ks::Material> scenery_material(const SceneryBatch& b);
/// A track piece's mesh in its own frame, shaded darker down its sides; its pattern is measured where the
/// piece stands, so neighbouring blocks carry it on without a seam.
[[nodiscard]] std::shared_ptr<ks::Mesh> track_piece_mesh(const LevelPiece& p);
/// The merged mesh of batch `index` of `plan`, in the level's frame.
[[nodiscard]] std::shared_ptr<ks::Mesh> build_scenery_mesh(const SceneryPlan& plan, std::size_t index);

/// Shows a level's scenery: makes the batches' meshes (and the track pieces' it was handed) when first
/// enabled, so the levels not played hold no geometry, and while enabled puts the
/// level's atmosphere on the scene (the render settings' sky, ambient and fog; the scene's first
/// directional light, not counting the level's own fill light, as the sun). What was there before comes
/// back when it is disabled. Without render settings (no renderer) or a light, that part is left alone.
class LevelScenery final : public ks::Component {
 public:
  KS_COMPONENT(LevelScenery)

  std::shared_ptr<const SceneryPlan> plan;
  /// One per plan batch, in order; each gets its mesh at the first enable.
  std::vector<ks::Ref<ks::MeshRenderer>> renderers;
  /// The level's track pieces still without a mesh: `piece` indexes the plan's level data.
  struct PieceLook {
    ks::Ref<ks::MeshRenderer> renderer;
    std::size_t piece = 0;
  };
  std::vector<PieceLook> pieces;

 protected:
  void on_enable() override;
  void on_disable() override;

 private:
  // Whether `o` is this scenery's own (its fill light is no sun).
  [[nodiscard]] bool ours(const ks::SceneObject& o) const;
  struct Saved {
    bool had_settings = false;
    glm::vec3 ambient{0.0f};
    std::shared_ptr<ks::Material> skybox;
    bool fog = false;
    glm::vec3 fog_color{0.0f};
    float fog_start = 0.0f, fog_end = 0.0f;
    ks::Ref<ks::Light> sun;
    glm::vec3 sun_color{0.0f};
    float sun_intensity = 0.0f;
    glm::quat sun_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };
  bool built_ = false;
  std::optional<Saved> saved_;
};
