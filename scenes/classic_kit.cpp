/*
 * Builds the scenery, camera, panels, key shortcuts and music that menu scenes are put together
 * from. Scenery goes through part(), which makes a child object and gives it a renderer if it has
 * a mesh; showroom() nests such parts so that a rotator on a parent carries its children round.
 * The panel functions adjust what kit::panel returns. The public helpers return references, so
 * callers can go on configuring the objects.
 */
#include "scenes/classic_kit.h"

#include <memory>

#include "engine/audio/audio_source.h"
#include "engine/audio/sound_bank.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/key_shortcut.h"
#include "engine/ui/panel_tween.h"
#include "src/gameplay/heli_rotator.h"
#include "src/gameplay/look_at.h"
#include "src/gameplay/platform_rotator.h"
#include "src/gameplay/rotate.h"
#include "src/gameplay/rotate_around.h"
#include "src/gameplay/tyre_rotator.h"
#include "src/ui/skybox_manager.h"

namespace classic {
namespace {

std::shared_ptr<ks::Material> lit(std::string name, glm::vec4 colour, float specular = 0.3f) {
  auto m = std::make_shared<ks::Material>(std::move(name), ks::ShaderKind::Lit);
  m->color = colour;
  m->set_float("_Specular", specular);
  return m;
}

// Position and angles are relative to the parent, so moving or turning the parent takes the part
// along. A null mesh gives a bare node for lights and pivots, and the material is then ignored.
ks::SceneObject& part(ks::SceneObject& parent, std::string name, glm::vec3 at, std::shared_ptr<ks::Mesh> mesh,
                      std::shared_ptr<ks::Material> material, glm::vec3 euler = glm::vec3(0.0f)) {
  ks::SceneObject& o = parent.scene().create_object(std::move(name), &parent);
  o.transform().local_position = at;
  o.transform().set_local_euler_angles(euler);
  if (mesh) o.add_component<ks::MeshRenderer>(std::move(mesh), std::move(material));
  return o;
}

}  // namespace

ks::SceneObject& showroom(ks::SceneObject& root) {
  ks::Scene& scene = root.scene();
  ks::SceneObject& sky = part(root, "Sky", {}, nullptr, nullptr);
  sky.add_component<SkyboxManager>(kit::skies());
  ks::SceneObject& sun = part(root, "Sun", {}, nullptr, nullptr, {40.0f, 25.0f, 0.0f});
  sun.add_component<ks::Light>().color = {1.0f, 0.95f, 0.86f};
  ks::SceneObject& fill = part(root, "FillLight", {}, nullptr, nullptr, {20.0f, 200.0f, 0.0f});
  // Half as strong as its intensity of 1 would be and turned 175 degrees from the sun (200 against
  // 25), it lifts the side the sun leaves dark.
  auto& fill_light = fill.add_component<ks::Light>();
  fill_light.color = {0.55f, 0.65f, 0.9f};
  fill_light.intensity = 0.5f;

  part(root, "Floor", {0.0f, 0.0f, 0.0f}, ks::Mesh::plane({200.0f, 200.0f}),
       lit("Floor", {0.45f, 0.5f, 0.42f, 1.0f}, 0.05f));

  // The stand: a turning disc the bikes stand on.
  ks::SceneObject& platform = part(root, "Platform", {0.0f, 0.1f, 0.0f}, ks::Mesh::cylinder(2.2f, 0.2f),
                                   lit("Platform", {0.2f, 0.22f, 0.28f, 1.0f}, 0.6f));
  platform.add_component<PlatformRotator>().directionOfRotation = 0.25f;
  // A child of the disc, so whatever is put on it turns too. The disc is 0.2 thick with its centre
  // at 0.1, so 0.1 above that centre is its top face, at height 0.2.
  ks::SceneObject& stand = part(platform, "Stand", {0.0f, 0.1f, 0.0f}, nullptr, nullptr);

  // A windmill behind, its blades on a HeliRotator.
  auto white = lit("Mill", {0.92f, 0.9f, 0.85f, 1.0f});
  ks::SceneObject& mill = part(root, "Windmill", {-9.0f, 0.0f, 14.0f}, ks::Mesh::cylinder(0.6f, 8.0f), white);
  // Half the tower's height of 8, which puts its foot on the floor. The hub's 3.8 counts from this
  // centre, so the rotor sits at height 7.8.
  mill.transform().local_position.y = 4.0f;
  ks::SceneObject& hub = part(mill, "Rotor", {0.0f, 3.8f, -0.7f}, ks::Mesh::sphere(0.35f), white);
  hub.add_component<HeliRotator>();
  // The blades are children of the hub, so its one rotator turns them together; i = 0, 1, 2 gives
  // 0, 120 and 240 degrees about z.
  for (int i = 0; i < 3; ++i)
    part(hub, "Blade", {0.0f, 0.0f, 0.0f}, ks::Mesh::box({0.35f, 5.0f, 0.08f}), white,
         {0.0f, 0.0f, 120.0f * static_cast<float>(i)})
        .transform()
        .local_position = glm::vec3(0.0f);

  // A drone circling the stand, always facing it.
  ks::SceneObject& drone = part(root, "Drone", {4.5f, 3.2f, 2.0f}, ks::Mesh::box({0.6f, 0.12f, 0.6f}),
                                lit("Drone", {0.9f, 0.3f, 0.1f, 1.0f}, 0.7f));
  drone.add_component<RotateAround>().target = &platform;
  drone.add_component<lookAt>().target = &platform;
  ks::SceneObject& props = part(drone, "Props", {0.0f, 0.1f, 0.0f}, ks::Mesh::box({0.9f, 0.02f, 0.08f}),
                                lit("Rotor", {0.1f, 0.1f, 0.1f, 1.0f}));
  props.add_component<HeliRotator>();

  // A tyre stack on the right, its top tyre spinning; a sign that turns on its post.
  auto rubber = lit("Tyre", {0.08f, 0.08f, 0.09f, 1.0f}, 0.05f);
  // The heights come out as 0.2, 0.6 and 1.0. Tyres 0.38 thick in steps of 0.4 leave a gap of
  // 0.02, so their faces do not coincide.
  for (int i = 0; i < 3; ++i)
    part(root, "Tyre" + std::to_string(i), {5.0f, 0.2f + 0.4f * static_cast<float>(i), 3.5f},
         ks::Mesh::cylinder(0.6f, 0.38f), rubber);
  // An empty pivot carries the rotator, so tyre and spoke spin as one. The tyre's 90 degree turn
  // about x stands it upright; keeping that turn on the child leaves the pivot's own axes
  // straight.
  ks::SceneObject& wheel = part(root, "ShowWheel", {5.0f, 2.0f, 3.5f}, nullptr, nullptr);
  wheel.add_component<TyreRotator>().speed = 2;
  part(wheel, "Tyre", {}, ks::Mesh::cylinder(0.6f, 0.3f), rubber, {90.0f, 0.0f, 0.0f});
  part(wheel, "Spoke", {}, ks::Mesh::box({1.0f, 0.12f, 0.32f}), lit("Rim", {0.8f, 0.8f, 0.85f, 1.0f}, 0.8f));
  ks::SceneObject& sign = part(root, "Sign", {-4.5f, 2.6f, 3.0f}, ks::Mesh::box({1.6f, 0.8f, 0.08f}),
                               lit("Sign", {0.95f, 0.45f, 0.1f, 1.0f}, 0.5f));
  sign.add_component<Rotate>();
  part(root, "SignPost", {-4.5f, 1.1f, 3.0f}, ks::Mesh::cylinder(0.06f, 2.2f), white);
  (void)scene;
  return stand;
}

// The camera has no parent, so position and angles are in world terms. Nothing here aims it: the
// caller must pass angles that suit the position.
ks::SceneObject& showroom_camera(ks::Scene& scene, glm::vec3 at, glm::vec3 euler) {
  ks::SceneObject& camera = scene.create_object("MainCamera");
  camera.set_tag("MainCamera");
  camera.transform().local_position = at;
  camera.transform().set_local_euler_angles(euler);
  auto& lens = camera.add_component<ks::Camera>();
  lens.clear_flags = ks::Camera::ClearFlags::Skybox;
  lens.field_of_view = 50.0f;
  lens.near_clip = 0.1f;
  lens.far_clip = 300.0f;
  return camera;
}

ks::SceneObject& panel(ks::SceneObject& parent, std::string name, kit::Look look) {
  ks::SceneObject& p = kit::panel(parent, std::move(name), look);
  // kit::panel must have attached a PanelTween, since its pointer is used directly.
  p.get_component<ks::PanelTween>()->start_hidden = false;
  return p;
}

ks::SceneObject& panel(ks::SceneObject& parent, std::string name, kit::Look look, kit::Place place,
                       glm::vec4 colour) {
  ks::SceneObject& p = kit::panel(parent, std::move(name), look, place, colour);
  p.get_component<ks::PanelTween>()->start_hidden = false;
  return p;
}

// Adds a new KeyShortcut on each call, so pass both keys in one call. The same button comes back,
// which lets the call wrap the button's creation.
ks::Button& shortcut(ks::Button& button, ks::Key key, ks::Key alt) {
  auto& k = button.object().add_component<ks::KeyShortcut>();
  k.key = key;
  k.alt = alt;
  return button;
}

ks::AudioSource& music(ks::Scene& scene) {
  ks::SceneObject& o = scene.create_object("Music");
  auto& source = o.add_component<ks::AudioSource>();
  // Without a SoundBank service the source is returned with no clip set here, so callers need no
  // null check.
  if (auto* bank = scene.engine().service<ks::SoundBank>()) source.set_clip(bank->get("menu_music"));
  source.set_loop(true);
  return source;
}

}  // namespace classic
