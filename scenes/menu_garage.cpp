/*
 * Builds the 3D world behind the menu's garage: an arena with a mirrored floor and podium, three
 * bikes sharing one rider, and an orbiting camera with named moves. build_world is the entry
 * point. It makes the arena first, then the stand with its rider and bikes, which it registers
 * with the UIManager, and last the camera rig. The small helpers above it create materials and
 * props, and the heights of podium, turntable and stand all derive from one constant. The
 * turntable hangs under the garage bike object passed in, so it appears and turns with that object
 * and not with the arena.
 */
#include "scenes/menu_garage.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/runtime/runtime.h"
#include "scenes/bike_model.h"
#include "scenes/rider_model.h"
#include "scenes/sound_events.h"
#include "scenes/ui_kit.h"
#include "src/menus/animation_controller.h"
#include "src/menus/camera_move_animator.h"
#include "src/menus/garage.h"
#include "src/menus/player_scroller.h"
#include "src/shared/bike_color.h"
#include "src/shared/bike_status.h"
#include "src/shared/driver_customize.h"
#include "src/ui/mirror_reflection.h"
#include "src/ui/ui_manager.h"

namespace {

// The starting figures of one bike, copied into its BikeStatus as the defaults.
struct BikeStats {
  int cost;
  float speed, acceleration, air, wheelie;
};

// Surfaces that carry a mirror go on this layer, which the reflections leave out.
constexpr int kMirrorLayer = MirrorReflection::kUnreflectedLayer;
constexpr float kPodiumTop = 0.122f;

// Every call makes a new material, so a caller can set its texture without changing other props.
// Props that should look alike are given the same pointer.
std::shared_ptr<ks::Material> lit(const char* name, glm::vec4 colour, float specular = 0.2f,
                                  float rim = 0.1f) {
  auto m = std::make_shared<ks::Material>(name, ks::ShaderKind::Lit);
  m->color = colour;
  m->set_float("_Specular", specular);
  m->set_float("_Rim", rim);
  return m;
}

std::shared_ptr<ks::Material> glow(const char* name, glm::vec4 colour) {
  auto m = std::make_shared<ks::Material>(name, ks::ShaderKind::Unlit);
  m->color = colour;
  return m;
}

// Position and angles are local to the parent. The renderer is returned so the caller can add
// material passes or reach the new object through it.
ks::MeshRenderer& prop(ks::SceneObject& parent, const char* name, std::shared_ptr<ks::Mesh> mesh,
                       std::shared_ptr<ks::Material> material, glm::vec3 at,
                       glm::vec3 euler = glm::vec3(0.0f)) {
  ks::SceneObject& o = parent.scene().create_object(name, &parent);
  o.transform().local_position = at;
  o.transform().set_local_euler_angles(euler);
  return o.add_component<ks::MeshRenderer>(std::move(mesh), std::move(material));
}

// The pass that lays a mirror's reflection over the surface under it, `strength` 0 to 1.
std::shared_ptr<ks::Material> mirror_pass(float strength) {
  auto m = std::make_shared<ks::Material>("Reflection", ks::ShaderKind::Mirror);
  // The strength travels as alpha, so it has an effect only together with the transparent blend
  // below. The floor uses 0.26 to keep its slabs visible, the podium 0.62 to look like dark glass.
  m->color = {1.0f, 1.0f, 1.0f, strength};
  m->blend = ks::BlendMode::Transparent;
  return m;
}

// Polished concrete: big slabs with dark seams, tiled over the floor.
std::shared_ptr<ks::Texture> slab_texture() {
  constexpr int kSize = 128;
  ks::Bitmap b(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // A little deterministic grain so the slabs do not look like flat paint.
      const unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
      // The remainder is 0 to 8, so the grain runs from -4 to 4. It depends on x and y alone, and
      // the unsigned products above may wrap, which is well defined.
      const int grain = static_cast<int>((h >> 7) % 9) - 4;
      // Seams are drawn on two sides only, since the repeated neighbour supplies the other two.
      const bool seam = x < 2 || y < 2;
      // Slab values run from 114 to 122, so even the blue channel at v + 6 ends at 128 and fits a
      // byte.
      const int v = seam ? 38 : 118 + grain;
      b.set(x, y,
            {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v + 2), static_cast<std::uint8_t>(v + 6),
             255});
    }
  auto t = std::make_shared<ks::Texture>(std::move(b));
  // The floor scales its texture by 48, so coordinates go far past 1 and must wrap to repeat the
  // slab.
  t->wrap = ks::TextureWrap::Repeat;
  return t;
}

// The mirror-polished floor and the podium, whose top turns into the turntable under the garage bike.
void floor_and_podium(ks::SceneObject& arena, ks::SceneObject& garage_bike) {
  // The floor and the podium's top reflect what stands on them; both sit on the layer reflections leave
  // out, so neither mirrors itself. Tyres touch the podium, so its plane is pushed up only a hair.
  auto floor_base = lit("Floor", glm::vec4(1.0f), 0.35f, 0.05f);
  floor_base->main_texture = slab_texture();
  floor_base->texture_scale = {48.0f, 48.0f};
  ks::MeshRenderer& floor = prop(arena, "Floor", ks::Mesh::plane({96.0f, 96.0f}, 8), floor_base, {0, 0, 0});
  // The base comes first and the mirror pass is blended over it, so the order of the two materials
  // matters.
  floor.set_shared_materials({floor_base, mirror_pass(0.26f)});
  floor.object().set_layer(kMirrorLayer);
  floor.object().add_component<MirrorReflection>().m_ClipPlaneOffset = 0.02f;

  auto podium_side = lit("Podium", {0.14f, 0.15f, 0.18f, 1.0f}, 0.8f, 0.2f);
  prop(arena, "Podium", ks::Mesh::cylinder(2.7f, 0.12f, 64), podium_side, {0, 0.06f, 0});
  // A disc 0.04 wider than the podium and 0.03 high, centred at 0.1. It shows as a bright band
  // round the side from 0.085 to 0.115, just under the top.
  prop(arena, "PodiumGlow", ks::Mesh::cylinder(2.74f, 0.03f, 64),
       glow("PodiumEdge", {0.2f, 0.85f, 1.0f, 1.0f}), {0, 0.1f, 0});
  auto glass = lit("PodiumGlass", {0.05f, 0.055f, 0.07f, 1.0f}, 1.2f, 0.1f);
  ks::MeshRenderer& top =
      prop(arena, "PodiumTop", ks::Mesh::cylinder(2.62f, 0.004f, 64), glass, {0, kPodiumTop, 0});
  // The turntable centre below picks up the mirror pass as entry 1 of this list, so keep it
  // second.
  top.set_shared_materials({glass, mirror_pass(0.62f)});
  top.object().set_layer(kMirrorLayer);
  auto& top_mirror = top.object().add_component<MirrorReflection>();
  // Sharp enough for the podium, half the cost of 1024 under a software renderer.
  top_mirror.m_TextureSize = 512;
  top_mirror.m_ClipPlaneOffset = 0.003f;

  // In the garage the podium becomes a turntable: a warm ring lights up round the bike.
  prop(garage_bike, "Turntable", ks::Mesh::cylinder(2.3f, 0.006f, 64), glow("Ring", {1.0f, 0.6f, 0.15f, 1}),
       {0, kPodiumTop + 0.001f, 0});
  // The slightly smaller disc covers the middle of the glowing one. Its top is at 0.128 against
  // 0.126, so no two faces fight for the same depth, and a ring from radius 2.24 to 2.3 stays
  // visible. It shares the podium top's mirror material instead of making another.
  prop(garage_bike, "TurntableCentre", ks::Mesh::cylinder(2.24f, 0.008f, 64), glass,
       {0, kPodiumTop + 0.002f, 0})
      .set_shared_materials({glass, top.shared_materials()[1]});
}

// Ramps, barriers and tyre stacks round the podium.
void ramps_and_barriers(ks::SceneObject& arena) {
  auto ramp_paint = lit("RampStripes", glm::vec4(1.0f), 0.3f);
  ramp_paint->main_texture = kit::stripes({235, 120, 20, 255}, {245, 245, 240, 255});
  ramp_paint->texture_scale = {3.0f, 3.0f};
  // Each row gives a place on the floor, a turn in degrees and a size. The loop lifts a ramp by
  // half its height because the wedge is placed by its centre: the first, 1.3 high, is raised by
  // 0.65.
  const struct {
    glm::vec3 at;
    float yaw;
    glm::vec3 size;
  } ramps[] = {{{-7.5f, 0.0f, 5.5f}, 60.0f, {3.0f, 1.3f, 4.0f}},
               {{8.0f, 0.0f, 6.0f}, -50.0f, {3.0f, 1.8f, 5.0f}},
               {{6.5f, 0.0f, -8.0f}, 200.0f, {2.6f, 1.1f, 3.4f}},
               {{-9.0f, 0.0f, -6.0f}, 130.0f, {3.2f, 2.2f, 5.5f}}};
  for (const auto& r : ramps)
    prop(arena, "Ramp", ks::Mesh::wedge(r.size), ramp_paint, r.at + glm::vec3(0, r.size.y * 0.5f, 0),
         {0, r.yaw, 0});

  auto barrier_paint = lit("Barrier", glm::vec4(1.0f), 0.3f);
  barrier_paint->main_texture = kit::stripes({200, 30, 30, 255}, {240, 240, 240, 255});
  barrier_paint->texture_scale = {8.0f, 1.0f};
  // Fourteen barriers on a circle of radius 15, about 25.7 degrees apart: the first at 10 degrees,
  // the second at about 35.7. The height 0.45 is half of the box's 0.9, so they rest on the floor.
  for (int i = 0; i < 14; ++i) {
    const float a = glm::radians(360.0f * static_cast<float>(i) / 14.0f + 10.0f);
    const glm::vec3 at(std::sin(a) * 15.0f, 0.45f, std::cos(a) * 15.0f);
    prop(arena, "Barrier", ks::Mesh::box({6.2f, 0.9f, 0.5f}), barrier_paint, at,
         {0, glm::degrees(a) + 90.0f, 0});
  }

  auto rubber = lit("TyreStack", {0.07f, 0.07f, 0.08f, 1.0f}, 0.1f, 0.1f);
  const glm::vec3 stacks[] = {{-4.6f, 0, 3.6f},  {4.4f, 0, 4.2f},   {-4.2f, 0, -4.4f}, {4.8f, 0, -3.6f},
                              {-11.0f, 0, 1.0f}, {11.5f, 0, -1.0f}, {0.5f, 0, 11.0f},  {-1.0f, 0, -11.5f}};
  // One mesh serves all 24 tyres.
  auto tyre_mesh = ks::Mesh::cylinder(0.42f, 0.24f, 28);
  // Tyres 0.24 high are set 0.25 apart at 0.13, 0.38 and 0.63, so they do not cut into each other.
  // The middle one is shifted by 0.03 so the stack looks less regular.
  for (const glm::vec3& s : stacks)
    for (int k = 0; k < 3; ++k)
      prop(arena, "Tyre", tyre_mesh, rubber,
           s + glm::vec3(0.03f * static_cast<float>(k % 2), 0.13f + 0.25f * k, 0));
}

// Light towers: a mast with a bright lamp head.
void light_towers(ks::SceneObject& arena) {
  auto mast = lit("Mast", {0.3f, 0.31f, 0.34f, 1.0f}, 0.5f);
  auto lamp = glow("Lamp", {1.0f, 0.97f, 0.88f, 1.0f});
  for (const glm::vec3& at :
       {glm::vec3(-12, 0, 9), glm::vec3(12, 0, 9), glm::vec3(12, 0, -9), glm::vec3(-12, 0, -9)}) {
    prop(arena, "Mast", ks::Mesh::cylinder(0.12f, 8.0f, 12), mast, at + glm::vec3(0, 4.0f, 0));
    // The head sits at the top of the 8 unit mast and is turned towards the arena's centre: atan2
    // gets the direction from the mast back to the origin. For the mast at (-12, 9) that is
    // atan2(12, -9), about 127 degrees.
    prop(arena, "Lamp", ks::Mesh::box({1.4f, 0.5f, 0.3f}), lamp, at + glm::vec3(0, 8.1f, 0),
         {20, glm::degrees(std::atan2(-at.x, -at.z)), 0});
  }
}

// The arena the garage stands in: a mirror-polished floor, a podium with the turntable, ramps, tyre
// stacks, barriers and light towers all round (the camera orbits, so every side is seen).
void build_arena(ks::Scene& scene, ks::SceneObject& garage_bike) {
  kit::sky_and_lights(scene, {.sun_angles = {48.0f, 28.0f, 0.0f},
                              .sun_intensity = 1.05f,
                              .fill_angles = {25.0f, 205.0f, 0.0f},
                              .fill_intensity = 0.45f});

  ks::SceneObject& arena = scene.create_object("Arena");
  // The garage bike is needed here because the turntable is attached to it and not to the arena.
  floor_and_podium(arena, garage_bike);
  ramps_and_barriers(arena);
  light_towers(arena);
}

// A garage bike: its model first (the paint is read from Model/Body), then its performance and paint.
ks::SceneObject& garage_bike_model(ks::SceneObject& stand, int index, const BikeStats& stats,
                                   ks::SceneObject& rider) {
  ks::SceneObject& bike = stand.scene().create_object("Bike" + std::to_string(index), &stand);
  // Switched off before anything is added, so the parts join an inactive bike and it stays hidden
  // until other code shows it.
  bike.set_active(false);
  build_bike_model(bike, index);
  auto& status = bike.add_component<BikeStatus>();
  status.bikeNumber = index;
  // These are the defaults from the roster; the bike's number, set above, tells the bikes apart.
  status.defCostOfUpgrade = stats.cost;
  status.DefspeedOfBike = stats.speed;
  status.DefaccelerationOfBike = stats.acceleration;
  status.DefinAirRotationOfBike = stats.air;
  status.DefwheelieStrengthOfBike = stats.wheelie;
  bike.add_component<BikeColor>();
  // All three bikes point at the same rider. The mount on each bike stores its index, so the one
  // rider can be fitted to the bike in question.
  auto& mount = bike.add_component<RiderMount>();
  mount.rider = rider;
  mount.bike_index = index;
  return bike;
}

// Builds the single rider and lists its outfits in number order, helmet texture first and body
// second, so entry n of the list is outfit n.
ks::SceneObject& garage_rider(ks::SceneObject& stand) {
  ks::SceneObject& rider = build_rider_model(stand, 0);
  auto& outfits = rider.add_component<DriverCustomize>();
  for (int n = 0; n < kRiderOutfits; ++n)
    outfits.driverDeatils.push_back({rider_helmet_texture(n), rider_body_texture(n)});
  return rider;
}

}  // namespace

namespace menu_garage {

// The caller supplies the UI manager, the turntable's parent and the garage panel, and gets back
// the controller for the camera moves. The stand must come before the rider and the bikes, and the
// rider before the bikes that mount it.
AnimationController& build_world(ks::Scene& scene, UIManager& ui, ks::SceneObject& garage_bike,
                                 ks::SceneObject& garage_panel) {
  build_arena(scene, garage_bike);
  ks::SceneObject& stand = scene.create_object("PlayerCarPos");
  stand.set_tag("Player");
  // 0.122 + 0.002 = 0.124, the upper face of the glass disc, so the tyres touch the podium.
  stand.transform().local_position = {0.0f, kPodiumTop + 0.002f, 0.0f};
  ui.playerCarPos = stand;
  ks::SceneObject& rider = garage_rider(stand);
  // Ordered from the cheapest and slowest to the dearest and fastest. The position in this array
  // becomes the bike's index, its model and its place in ui.playerCars, so the order cannot change
  // for one of them alone.
  const std::array<BikeStats, 3> roster = {
      {{250, 30.0f, 1.0f, 15.0f, 30.0f}, {400, 34.0f, 1.2f, 17.0f, 34.0f}, {500, 38.0f, 1.4f, 19.0f, 38.0f}}};
  for (int i = 0; i < 3; ++i)
    ui.playerCars.emplace_back(garage_bike_model(stand, i, roster[static_cast<std::size_t>(i)], rider));

  ks::SceneObject& rig = scene.create_object("GarageCamera");
  Garage& orbit = rig.add_component<Garage>();
  orbit.playerCar = stand;
  // Ties the side view to the garage panel's shown event, so no button has to ask for it.
  garage_panel.add_component<WhenShown>().shown.add("Garage.ShowFromTheSide",
                                                    kit::bind(orbit, [](Garage& g) { g.ShowFromTheSide(); }));
  // A child of the rig, so the poses below are relative to it and still hold after the rig has
  // turned round the stand.
  ks::SceneObject& camera = scene.create_object("MenuCamera", &rig);
  camera.set_tag("MainCamera");
  auto& lens = camera.add_component<ks::Camera>();
  lens.field_of_view = 50.0f;
  lens.near_clip = 0.1f;
  lens.far_clip = 300.0f;
  // On the main menu the camera stands off to the left, so the bike shows beside the menu's column.
  const glm::vec3 main_pose{-2.1f, 2.0f, -6.6f};
  // The same constant ends the GarageToMain move, so coming back lands exactly on the opening
  // view. The tilt of 11 degrees is written out in both places and has to be kept equal by hand.
  camera.transform().local_position = main_pose;
  camera.transform().set_local_euler_angles({11.0f, 0.0f, 0.0f});
  auto& moves = camera.add_component<CameraMoveAnimator>();
  // Moves are identified by name. MainToGarage and LevelsToGarage end in the same pose, so the
  // garage looks the same from whichever side it is entered.
  moves.moves = {{"MainToGarage", {0.0f, 1.6f, -4.5f}, {10.0f, 0.0f, 0.0f}, 1.0f},
                 {"GarageToMain", main_pose, {11.0f, 0.0f, 0.0f}, 1.0f},
                 {"GarageToLevels", {0.0f, 5.0f, -9.0f}, {28.0f, 0.0f, 0.0f}, 1.0f},
                 {"LevelsToGarage", {0.0f, 1.6f, -4.5f}, {10.0f, 0.0f, 0.0f}, 1.0f}};
  AnimationController& camera_moves =
      scene.create_object("AnimationController").add_component<AnimationController>();
  camera_moves.garageAnimator = moves;
  scene.create_object("PlayerScroller").add_component<PlayerScroller>();
  return camera_moves;
}

}  // namespace menu_garage
