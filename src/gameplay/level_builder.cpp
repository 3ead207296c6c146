#include "src/gameplay/level_builder.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "src/gameplay/coin_spin.h"
#include "src/gameplay/container_animation.h"
#include "src/gameplay/container_rotate_animation_control.h"
#include "src/gameplay/container_rotate_up.h"
#include "src/gameplay/dropable_plank.h"
#include "src/gameplay/fuel_collect.h"
#include "src/gameplay/level_scenery.h"
#include "src/gameplay/parking_detector.h"
#include "src/gameplay/parking_zone.h"
#include "src/gameplay/prop_animator.h"
#include "src/gameplay/ramp_down_animator_control.h"
#include "src/gameplay/ramp_rotate_reset.h"
#include "src/gameplay/scenery_geometry.h"

namespace {

constexpr float kCoinRadius = 0.5f;
constexpr float kFuelSize = 0.8f;
constexpr float kCheckpointRadius = 1.5f;
constexpr int kCylinderSegments = 16;

constexpr glm::vec4 kCoinColour{1.0f, 0.8f, 0.2f, 1.0f};
constexpr glm::vec4 kCoinRim{0.78f, 0.5f, 0.08f, 1.0f};
constexpr glm::vec4 kFuelColour{0.85f, 0.12f, 0.1f, 1.0f};
constexpr glm::vec4 kCheckpointColour{0.2f, 0.9f, 0.4f, 0.45f};
constexpr glm::vec4 kParkingColour{0.2f, 0.5f, 1.0f, 0.3f};

// What the player sees of an object: a mesh in one colour ("Piece (Instance)" once a renderer owns it),
// wearing `pattern` when there is one; glowing ones are drawn unlit.
void look(ks::SceneObject& o, std::shared_ptr<ks::Mesh> mesh, glm::vec4 colour, std::string_view pattern = {},
          bool glow = false) {
  auto material = std::make_shared<ks::Material>("Piece", glow ? ks::ShaderKind::Unlit : ks::ShaderKind::Lit);
  material->color = colour;
  material->main_texture = pattern_texture(pattern);
  if (colour.a < 1.0f) material->blend = ks::BlendMode::Transparent;
  o.add_component<ks::MeshRenderer>(std::move(mesh), std::move(material));
}

// A metal look: lit, with a highlight of `specular` and a bright rim against the sky.
void shiny(ks::SceneObject& o, std::shared_ptr<ks::Mesh> mesh, glm::vec4 colour, float specular) {
  auto material = std::make_shared<ks::Material>("Coin", ks::ShaderKind::Lit);
  material->color = colour;
  material->set_float("_Specular", specular);
  material->set_float("_Rim", 0.35f);
  o.add_component<ks::MeshRenderer>(std::move(mesh), std::move(material));
}

// The level's scenery: one object holding the plan and one renderer per batch, meshes made when shown.
void add_scenery(ks::SceneObject& root, std::shared_ptr<SceneryPlan> plan,
                 std::vector<LevelScenery::PieceLook> pieces) {
  if (!plan) return;
  ks::SceneObject& holder = child(root, "Scenery");
  auto& scenery = holder.add_component<LevelScenery>();
  scenery.pieces = std::move(pieces);
  for (std::size_t k = 0; k < plan->batches.size(); ++k) {
    ks::SceneObject& o = child(holder, "Batch" + std::to_string(k + 1));
    scenery.renderers.emplace_back(
        o.add_component<ks::MeshRenderer>(nullptr, scenery_material(plan->batches[k])));
  }
  // The fill light lives with the level, so it shines only while the level is shown.
  if (plan->atmosphere && plan->atmosphere->fill) {
    ks::SceneObject& fill = child(holder, "FillLight");
    fill.transform().set_local_euler_angles(plan->atmosphere->fill_rotation);
    auto& light = fill.add_component<ks::Light>();
    light.color = plan->atmosphere->fill_color;
    light.intensity = plan->atmosphere->fill_intensity;
  }
  scenery.plan = std::move(plan);
}

// A ramp rising along +Z, the same shape the renderer's wedge mesh has: the slope runs from the bottom
// front edge up to the top back edge, the back face is vertical.
void wedge(const glm::vec3& s, std::vector<glm::vec3>& v, std::vector<std::uint32_t>& i) {
  const glm::vec3 h = s * 0.5f;
  v = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z},
       {-h.x, -h.y, h.z},  {-h.x, h.y, h.z},  {h.x, h.y, h.z}};
  i = {0, 2, 1, 0, 3, 2,   // bottom
       0, 1, 5, 0, 5, 4,   // slope
       3, 4, 5, 3, 5, 2,   // back
       0, 4, 3, 1, 2, 5};  // sides
}

// A cylinder along Y, `s.x` across and `s.y` high.
void cylinder(const glm::vec3& s, std::vector<glm::vec3>& v, std::vector<std::uint32_t>& i) {
  const float r = s.x * 0.5f, h = s.y * 0.5f;
  v.clear();
  i.clear();
  v.push_back({0.0f, -h, 0.0f});
  v.push_back({0.0f, h, 0.0f});
  for (int k = 0; k < kCylinderSegments; ++k) {
    const float a = glm::two_pi<float>() * static_cast<float>(k) / kCylinderSegments;
    v.push_back({r * std::cos(a), -h, r * std::sin(a)});
    v.push_back({r * std::cos(a), h, r * std::sin(a)});
  }
  for (std::uint32_t k = 0; k < kCylinderSegments; ++k) {
    const std::uint32_t b0 = 2 + 2 * k, t0 = b0 + 1;
    const std::uint32_t b1 = 2 + 2 * ((k + 1) % kCylinderSegments), t1 = b1 + 1;
    i.insert(i.end(), {0, b0, b1, 1, t1, t0, b0, t0, t1, b0, t1, b1});
  }
}

void add_shape(ks::SceneObject& o, const LevelPiece& p) {
  ks::Collider* collider = nullptr;
  switch (p.shape) {
    case PieceShape::Cone:
    case PieceShape::Rock:
      return;  // decor shapes: the loader lets no track piece have them
    case PieceShape::Box: {
      auto& box = o.add_component<ks::BoxCollider>();
      box.set_size(p.size);
      collider = &box;
      break;
    }
    case PieceShape::Sphere: {
      auto& sphere = o.add_component<ks::SphereCollider>();
      sphere.set_radius(p.size.x * 0.5f);
      collider = &sphere;
      break;
    }
    case PieceShape::Wedge:
    case PieceShape::Cylinder: {
      std::vector<glm::vec3> v;
      std::vector<std::uint32_t> i;
      if (p.shape == PieceShape::Wedge)
        wedge(p.size, v, i);
      else
        cylinder(p.size, v, i);
      auto& mesh = o.add_component<ks::MeshCollider>();
      mesh.set_mesh(std::move(v), std::move(i));
      // A falling plank needs a convex shape; a static one collides with the triangles themselves.
      mesh.set_convex(p.plank);
      collider = &mesh;
      break;
    }
  }
  collider->set_trigger(p.trigger);
}

// `deferred`: the level's scenery makes the piece's mesh when the level is first shown (null: now).
ks::SceneObject& add_piece(ks::SceneObject& root, const LevelPiece& p, std::size_t index,
                           std::vector<LevelScenery::PieceLook>* deferred) {
  ks::SceneObject& o = child(root, p.name);
  o.transform().local_position = p.position;
  o.transform().set_local_euler_angles(p.rotation);
  if (!p.tag.empty()) o.set_tag(p.tag);
  add_shape(o, p);
  // Volumes the bike passes through stay unseen unless the level colours them (a finish line, spikes).
  if (!p.trigger || p.has_color) {
    look(o, deferred ? nullptr : track_piece_mesh(p), p.color, p.texture, p.glow);
    if (deferred) deferred->push_back({*o.get_component<ks::MeshRenderer>(), index});
  }
  if (p.plank) {
    // Held in the air until touched; the plank's own component lets it fall.
    auto& body = o.add_component<ks::Rigidbody>();
    body.set_mass(20.0f);
    body.set_kinematic(true);
    body.set_use_gravity(false);
    o.add_component<DropablePlank>();
  }
  return o;
}

PropAnimator& animator_of(ks::SceneObject& o) {
  if (auto* a = o.get_component<PropAnimator>()) return *a;
  return o.add_component<PropAnimator>();
}

// A clip that goes from rest to the animation's pose (and back again when `returns`).
PropAnimator::Clip clip(std::string name, const PieceAnimation& a, bool returns) {
  PropAnimator::Clip c{std::move(name), {{0.0f, glm::vec3(0.0f), glm::vec3(0.0f)}}};
  if (returns) {
    c.keys.push_back({a.seconds * 0.5f, a.move, a.turn});
    c.keys.push_back({a.seconds, glm::vec3(0.0f), glm::vec3(0.0f)});
  } else {
    c.keys.push_back({a.seconds, a.move, a.turn});
  }
  return c;
}

void add_animation(ks::SceneObject& o, const PieceAnimation& a, ks::SceneObject* target) {
  using Kind = PieceAnimation::Kind;
  const bool needs_target =
      a.kind == Kind::ContainerUp || a.kind == Kind::RampReset || a.kind == Kind::RampDown;
  if (needs_target && !target) return;
  switch (a.kind) {
    case Kind::None:
      return;
    case Kind::ContainerDown: {
      PropAnimator& anim = animator_of(o);
      anim.clips.push_back(clip("Down", a, false));
      anim.rules.push_back({"IsDown", "Down"});
      o.add_component<ContainerAnimation>();
      return;
    }
    case Kind::ContainerRotate: {
      PropAnimator& anim = animator_of(o);
      anim.clips.push_back(clip("Rotate", a, false));
      anim.rules.push_back({"IsRotate", "Rotate"});
      o.add_component<ContainerRotateAnimationControl>();
      return;
    }
    case Kind::ContainerUp: {
      PropAnimator& anim = animator_of(*target);
      anim.clips.push_back(clip("Up", a, false));
      anim.rules.push_back({"IsUp", "Up"});
      o.add_component<ContainerRotateUp>().ContainerToRotate = *target;
      return;
    }
    case Kind::RampReset: {
      PropAnimator& anim = animator_of(*target);
      anim.clips.push_back(clip("Start", a, true));
      anim.rules.push_back({"Start", "Start"});
      o.add_component<RampRotateReset>().Anim = anim;
      return;
    }
    case Kind::RampDown: {
      PropAnimator& anim = animator_of(*target);
      anim.clips.insert(anim.clips.begin(), clip("Down", a, false));
      o.add_component<RampDownAnimatorControl>().rampDown = *target;
      return;
    }
  }
}

ks::SceneObject& trigger_sphere(ks::SceneObject& parent, std::string name, const char* tag, glm::vec3 at,
                                float r) {
  ks::SceneObject& o = child(parent, std::move(name));
  o.set_tag(tag);
  o.transform().local_position = at;
  auto& sphere = o.add_component<ks::SphereCollider>();
  sphere.set_radius(r);
  sphere.set_trigger(true);
  return o;
}

// Builds `data` with the scenery plan made from it (null: none).
void build_level(ks::SceneObject& root, const LevelData& data, std::shared_ptr<SceneryPlan> plan,
                 const LevelLinks& links) {
  std::vector<std::pair<const LevelPiece*, ks::SceneObject*>> pieces;
  std::vector<LevelScenery::PieceLook> deferred;
  for (std::size_t k = 0; k < data.pieces.size(); ++k)
    if (!data.pieces[k].decor)
      pieces.emplace_back(&data.pieces[k], &add_piece(root, data.pieces[k], k, plan ? &deferred : nullptr));
  add_scenery(root, std::move(plan), std::move(deferred));
  for (const auto& [p, o] : pieces) {
    ks::SceneObject* target = nullptr;
    for (const auto& [q, other] : pieces)
      if (q != p && !p->animation.target.empty() && q->name == p->animation.target) target = other;
    // The loader has checked that every target names a piece.
    if (p->animation.kind != PieceAnimation::Kind::None) add_animation(*o, p->animation, target);
  }

  if (!data.coins.empty()) {
    ks::SceneObject& coins = child(root, "Coins");
    // Every coin of a level wears the same two meshes: nothing changes one coin's shape alone.
    const std::shared_ptr<ks::Mesh> rim = ks::Mesh::cylinder(kCoinRadius * 0.8f, 0.1f, 28);
    const std::shared_ptr<ks::Mesh> face_mesh = ks::Mesh::cylinder(kCoinRadius * 0.6f, 0.14f, 28);
    for (std::size_t k = 0; k < data.coins.size(); ++k) {
      ks::SceneObject& coin =
          trigger_sphere(coins, "Coin" + std::to_string(k + 1), "coin", data.coins[k], kCoinRadius);
      coin.transform().set_local_euler_angles({90.0f, 0.0f, 0.0f});  // its face toward the camera
      // A darker milled rim round a raised, shinier face; the pair spins, each coin a little out of step
      // with its neighbours.
      ks::SceneObject& face = child(coin, "Look");
      face.transform().set_local_euler_angles({0.0f, 0.0f, 37.0f * static_cast<float>(k)});
      face.add_component<CoinSpin>();
      shiny(face, rim, kCoinRim, 0.6f);
      shiny(child(face, "Face"), face_mesh, kCoinColour, 1.2f);
    }
  }
  const std::shared_ptr<ks::Mesh> fuel_can = data.fuel.empty() ? nullptr : ks::Mesh::box({0.5f, 0.7f, 0.35f});
  for (std::size_t k = 0; k < data.fuel.size(); ++k) {
    ks::SceneObject& can = child(root, "FuelCan" + std::to_string(k + 1));
    can.set_tag("FuelPickUp");
    can.transform().local_position = data.fuel[k];
    auto& box = can.add_component<ks::BoxCollider>();
    box.set_size(glm::vec3(kFuelSize));
    box.set_trigger(true);
    can.add_component<FuelCollect>();
    look(can, fuel_can, kFuelColour);
  }
  if (!data.checkpoints.empty()) {
    ks::SceneObject& chain = child(root, "CheckPoints");
    const std::shared_ptr<ks::Mesh> ball = ks::Mesh::sphere(kCheckpointRadius * 0.4f);
    for (std::size_t k = 0; k < data.checkpoints.size(); ++k) {
      ks::SceneObject& point = trigger_sphere(chain, "Point" + std::to_string(k + 1), "point",
                                              data.checkpoints[k], kCheckpointRadius);
      look(point, ball, kCheckpointColour);
    }
  }
  for (std::size_t k = 0; k < data.parking.size(); ++k) {
    const ParkingZoneData& z = data.parking[k];
    ks::SceneObject& zone = child(root, "ParkingZone" + std::to_string(k + 1));
    zone.set_tag("Parking");
    zone.transform().local_position = z.position;
    auto& box = zone.add_component<ks::BoxCollider>();
    box.set_size(z.size);
    box.set_trigger(true);
    look(zone, ks::Mesh::box(z.size), kParkingColour);
    ks::SceneObject& holder = child(zone, "Detector");
    auto& detector = holder.add_component<ParkingDetector>();
    detector.parkingSlider = links.parking_bar;
    detector.set_enabled(false);
    auto& parking = zone.add_component<ParkingZone>();
    parking.detector = detector;
    parking.wins = z.wins;
  }
}

}  // namespace

void build_level(ks::SceneObject& root, const LevelData& data, const LevelLinks& links) {
  build_level(root, data, plan_scenery(data), links);
}

void build_level(ks::SceneObject& root, const std::shared_ptr<const LevelData>& data,
                 const LevelLinks& links) {
  build_level(root, *data, plan_scenery(data), links);
}
