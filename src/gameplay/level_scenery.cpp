/*
 * Sorts a level's decor and terrain into batches by pattern, glow, transparency and stretch of
 * track, then turns each batch into one mesh and one material. plan_scenery does the sorting and
 * settles which batches are baked; scenery_material and build_scenery_mesh both follow that flag,
 * so they must be given the same plan. LevelScenery builds the meshes at its first enable, then
 * saves the scene's sky, fog and sun before putting the level's own over them, and on disable
 * writes the saved values back. Another level's scenery must be disabled before this one is
 * enabled, or its atmosphere is saved as the scene's.
 */
#include "src/gameplay/level_scenery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <tuple>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/runtime/runtime.h"
#include "src/gameplay/scenery_geometry.h"

namespace {

// Terrain coarser than this is far land: cut into longer stretches, it stays a handful of meshes.
constexpr float kFarStep = 6.0f;
// 192 m, against 64 m for finer land.
constexpr float kFarChunk = 3.0f * kSceneryChunk;

// floor, not a plain cast, so the stretch before the origin is its own: x = -1 gives -1 and x =
// 130 gives 2.
int chunk_of(float x) { return static_cast<int>(std::floor(x / kSceneryChunk)); }

// Leaves room for light up to twice the paint: paint 0.8 under light 1.5 is 1.2, stored as 0.6 and
// doubled again by the material. Anything above 2 is clipped. bake and scenery_material must use
// the same factor.
constexpr float kBakeScale = 0.5f;

// Rotates first, then moves. The piece's size is left out because its shape takes it separately.
glm::mat4 frame_of(const LevelPiece& p) {
  return glm::translate(glm::mat4(1.0f), p.position) *
         glm::mat4_cast(ks::Transform::euler_to_quat(p.rotation));
}

// The piece's own seed, so a rock keeps its lumps wherever the file lists it.
std::uint32_t seed_of(const LevelPiece& p, int part) {
  // Positions are rounded to tenths of a metre, so a smaller difference that rounds away does not
  // change the lumps.
  const glm::vec3 q = glm::round(p.position * 10.0f);
  // Unsigned arithmetic: the products wrap by design (a signed overflow would be undefined).
  const auto u = [](float v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(v)); };
  // A part of -1 (the piece itself) makes the last term 0, so the position alone decides; a
  // model's parts each get a different term and so differ within one instance.
  return u(q.x) * 73856093u ^ u(q.y) * 19349663u ^ u(q.z) * 83492791u ^
         static_cast<std::uint32_t>(part + 1) * 2654435761u;
}

// Where a light at these angles comes from (lights shine along their object's forward, +Z).
glm::vec3 toward(const glm::vec3& rotation) {
  // Negated because the dot product in bake needs the direction from the surface to the light, not
  // the way the light travels.
  return -(ks::Transform::euler_to_quat(rotation) * glm::vec3(0.0f, 0.0f, 1.0f));
}

// The lit shader's diffuse terms, worked out per vertex once: ambient plus each light on the normal.
void bake(ks::Mesh& mesh, const Atmosphere& a) {
  // Needs one normal per colour, in the level's frame like the lights' angles. A surface turned
  // away from a light gets 0 from it, not a negative amount, and alpha passes through unlit.
  const glm::vec3 sun = toward(a.sun_rotation), fill = toward(a.fill_rotation);
  const glm::vec3 sun_light = a.sun_color * a.sun_intensity;
  // Without a fill light its term is zero, so the loop needs no second case.
  const glm::vec3 fill_light = a.fill ? a.fill_color * a.fill_intensity : glm::vec3(0.0f);
  for (std::size_t i = 0; i < mesh.colors.size(); ++i) {
    const glm::vec3 n = mesh.normals[i];
    const glm::vec3 light = a.ambient + sun_light * std::max(glm::dot(n, sun), 0.0f) +
                            fill_light * std::max(glm::dot(n, fill), 0.0f);
    const glm::vec3 c = glm::vec3(mesh.colors[i]) * light * kBakeScale;
    mesh.colors[i] = glm::vec4(glm::min(c, glm::vec3(1.0f)), mesh.colors[i].a);
  }
  mesh.changed();
}

}  // namespace

std::shared_ptr<SceneryPlan> plan_scenery(const LevelData& data) {
  return plan_scenery(std::make_shared<const LevelData>(data));
}

// Returns null when there is nothing to show. The batches hold indices into the level's lists, not
// copies, so the plan keeps the level alive and the data must stay as it was when planned.
std::shared_ptr<SceneryPlan> plan_scenery(std::shared_ptr<const LevelData> level) {
  if (!level) return nullptr;
  const LevelData& data = *level;
  const bool decor =
      std::any_of(data.pieces.begin(), data.pieces.end(), [](const LevelPiece& p) { return p.decor; });
  if (!decor && data.terrain.empty() && !data.atmosphere) return nullptr;
  auto plan = std::make_shared<SceneryPlan>();
  plan->atmosphere = data.atmosphere;
  plan->level = std::move(level);  // `data` stays alive with it

  // Finds the batch with this key or adds it. The reference it returns lasts only until the next
  // batch is added, since that may move the vector; the callers below use it at once.
  auto batch = [&](const std::string& texture, bool glow, bool transparent, int chunk) -> SceneryBatch& {
    for (SceneryBatch& b : plan->batches)
      if (b.texture == texture && b.glow == glow && b.transparent == transparent && b.chunk == chunk)
        return b;
    SceneryBatch& b = plan->batches.emplace_back();
    b.texture = texture;
    b.glow = glow;
    b.transparent = transparent;
    b.chunk = chunk;
    return b;
  };
  for (std::size_t k = 0; k < data.pieces.size(); ++k) {
    const LevelPiece& p = data.pieces[k];
    if (!p.decor) continue;
    // An instance goes whole into the stretch its own position falls in, even where its parts
    // reach past the end.
    const int chunk = chunk_of(p.position.x);
    if (p.model.empty()) {
      batch(p.texture, p.glow, p.color.a < 1.0f, chunk).parts.push_back({k, -1});
      continue;
    }
    const auto model = data.models.find(p.model);
    if (model == data.models.end()) continue;  // the loader keeps only instances of known models
    for (std::size_t i = 0; i < model->second.size(); ++i) {
      const LevelPiece& part = model->second[i];
      // Glow on either the part or the instance is enough, and the alphas multiply as they do in
      // the mesh: an opaque part tinted at 0.5 must land in a transparent batch.
      batch(part.texture, part.glow || p.glow, part.color.a * p.color.a < 1.0f, chunk)
          .parts.push_back({k, static_cast<int>(i)});
    }
  }
  for (std::size_t k = 0; k < data.terrain.size(); ++k) {
    const TerrainPatch& t = data.terrain[k];
    const int cols = t.columns();
    const float stretch = t.step >= kFarStep ? kFarChunk : kSceneryChunk;
    // Columns per stretch: a step of 4 m gives 64 / 4 = 16, a step of 6 m gives 192 / 6 = 32. The
    // floor of 2 keeps the loop below moving when one step is longer than the stretch.
    const int per = std::max(2, static_cast<int>(stretch / t.step));
    const bool transparent = t.color.a < 1.0f;
    for (int first = 0; first < cols - 1; first += per) {
      // Neighbouring stretches share their border column, so no gap opens between them: 40 columns
      // at 16 per stretch give 0-16, 16-32 and 32-39. A patch with fewer than two columns gives
      // none.
      const int last = std::min(first + per, cols - 1);
      batch(t.texture, t.glow, transparent, chunk_of(t.x_at(first))).terrain.push_back({k, first, last});
    }
  }
  // Water keeps the lit shader for the sun's glint on it.
  for (SceneryBatch& b : plan->batches) b.baked = plan->atmosphere && !b.glow && !b.transparent;
  return plan;
}

std::shared_ptr<ks::Material> scenery_material(const SceneryBatch& b) {
  auto m = std::make_shared<ks::Material>("Scenery",
                                          b.glow || b.baked ? ks::ShaderKind::Unlit : ks::ShaderKind::Lit);
  m->main_texture = pattern_texture(b.texture);
  // Baked colours are stored at half strength, so sunlit ones brighter than their paint still fit a vertex.
  if (b.baked) m->color = glm::vec4(glm::vec3(1.0f / kBakeScale), 1.0f);
  if (b.transparent) m->blend = ks::BlendMode::Transparent;
  // Land and leaves are matte; water shines.
  m->set_float("_Specular", b.transparent ? 0.6f : 0.04f);
  m->set_float("_Rim", 0.06f);
  return m;
}

// The vertices stay in the piece's own frame; its position and rotation go in solely through
// `world`, for the pattern.
std::shared_ptr<ks::Mesh> track_piece_mesh(const LevelPiece& p) {
  glm::vec3 size = p.size;
  // Round pieces are as wide as their colliders: x across.
  if (p.shape == PieceShape::Cylinder) size.z = size.x;
  if (p.shape == PieceShape::Sphere) size = glm::vec3(size.x);
  const glm::mat4 world =
      glm::translate(glm::mat4(1.0f), p.position) * glm::mat4_cast(ks::Transform::euler_to_quat(p.rotation));
  SceneryGeometry g;
  g.add_shape(p.shape, size, glm::mat4(1.0f), glm::vec4(1.0f), p.texture, SceneryGeometry::Shading::Track, 0,
              &world);
  return g.take();
}

std::shared_ptr<ks::Mesh> build_scenery_mesh(const SceneryPlan& plan, std::size_t index) {
  SceneryGeometry g;
  // An index past the plan's batches gives a mesh with nothing added to it.
  if (index >= plan.batches.size()) return g.take();
  const SceneryBatch& b = plan.batches[index];
  const LevelData& level = *plan.level;
  for (const SceneryBatch::Part& part : b.parts) {
    const LevelPiece& p = level.pieces[part.piece];
    const glm::mat4 frame = frame_of(p);
    if (part.part < 0) {
      g.add_shape(p.shape, p.size, frame, p.color, p.texture, SceneryGeometry::Shading::Decor,
                  seed_of(p, -1));
      continue;
    }
    // The lookup is not checked because plan_scenery made parts only for models it found.
    const LevelPiece& q = level.models.find(p.model)->second[static_cast<std::size_t>(part.part)];
    // Read from the right: the part is placed in its model, the whole is scaled by the instance's
    // size, then turned and moved. A part 2 m up in an instance of size 3 ends 6 m above the
    // instance's position.
    const glm::mat4 m = glm::scale(frame, p.size) * frame_of(q);
    g.add_shape(q.shape, q.size, m, q.color * p.color, q.texture, SceneryGeometry::Shading::Decor,
                seed_of(p, part.part));
  }
  for (const SceneryBatch::Columns& c : b.terrain) g.add_terrain(level.terrain[c.patch], c.first, c.last);
  std::shared_ptr<ks::Mesh> mesh = g.take();
  // The atmosphere is present here, since plan_scenery marks a batch as baked only when the plan
  // has one.
  if (b.baked) bake(*mesh, *plan.atmosphere);
  return mesh;
}

bool LevelScenery::ours(const ks::SceneObject& o) const {
  // Walks up from the object itself, so this object and everything below it count.
  for (const ks::SceneObject* p = &o; p; p = p->parent())
    if (p == &object()) return true;
  return false;
}

void LevelScenery::on_enable() {
  if (!plan) return;
  // Meshes are kept through later disables; only the atmosphere is put on again at each enable.
  if (!built_) {
    built_ = true;
    // A renderer that already has a mesh keeps it, and a piece index outside the level is skipped.
    for (const PieceLook& look : pieces)
      if (ks::MeshRenderer* r = look.renderer.get(); r && !r->mesh && look.piece < plan->level->pieces.size())
        r->mesh = track_piece_mesh(plan->level->pieces[look.piece]);
    for (std::size_t k = 0; k < renderers.size() && k < plan->batches.size(); ++k)
      if (ks::MeshRenderer* r = renderers[k].get()) r->mesh = build_scenery_mesh(*plan, k);
  }
  // Leaves saved_ empty, so on_disable then has nothing to put back.
  if (!plan->atmosphere) return;
  const Atmosphere& a = *plan->atmosphere;
  Saved saved;
  if (auto* settings = engine().service<ks::RenderSettings>()) {
    saved.had_settings = true;
    saved.ambient = settings->ambient_color;
    saved.skybox = settings->skybox;
    saved.fog = settings->fog;
    saved.fog_color = settings->fog_color;
    saved.fog_start = settings->fog_start;
    saved.fog_end = settings->fog_end;
    auto sky = ks::Material::default_sky();
    sky->set_color("_SkyTint", glm::vec4(a.sky_top, 1.0f));
    sky->set_color("_HorizonColor", glm::vec4(a.sky_horizon, 1.0f));
    sky->set_color("_GroundColor", glm::vec4(a.sky_ground, 1.0f));
    sky->set_float("_CloudCover", a.clouds);
    sky->set_float("_Exposure", a.exposure);
    settings->skybox = std::move(sky);
    settings->ambient_color = a.ambient;
    settings->fog = a.fog;
    settings->fog_color = a.fog_color;
    settings->fog_start = a.fog_start;
    settings->fog_end = a.fog_end;
  }
  // The sun is the scene's first directional light: the one the sky draws its disc toward.
  for (ks::Light* light : ks::Light::all()) {
    // Lights of other scenes are passed over, as is this level's own fill light, which is
    // directional too and would otherwise be taken for the sun.
    if (light->type != ks::Light::Type::Directional || &light->object().scene() != &object().scene() ||
        ours(light->object()))
      continue;
    saved.sun = ks::Ref<ks::Light>(light);
    saved.sun_color = light->color;
    saved.sun_intensity = light->intensity;
    // The rotation is saved as a quaternion, so it comes back exactly rather than through Euler
    // angles.
    saved.sun_rotation = light->object().transform().local_rotation;
    light->color = a.sun_color;
    light->intensity = a.sun_intensity;
    light->object().transform().set_local_euler_angles(a.sun_rotation);
    break;
  }
  saved_ = std::move(saved);
}

void LevelScenery::on_disable() {
  if (!saved_) return;
  const Saved& s = *saved_;
  // had_settings guards against settings that were absent at enable: the saved fields would then
  // still be their defaults.
  if (auto* settings = engine().service<ks::RenderSettings>(); settings && s.had_settings) {
    settings->ambient_color = s.ambient;
    settings->skybox = s.skybox;
    settings->fog = s.fog;
    settings->fog_color = s.fog_color;
    settings->fog_start = s.fog_start;
    settings->fog_end = s.fog_end;
  }
  if (ks::Light* light = s.sun.get()) {
    light->color = s.sun_color;
    light->intensity = s.sun_intensity;
    light->object().transform().local_rotation = s.sun_rotation;
  }
  // Cleared so that a second disable cannot write old values over later changes.
  saved_.reset();
}
