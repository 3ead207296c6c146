#include "scenes/rider_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/statics.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "scenes/model_kit.h"
#include "src/shared/material_slots.h"

namespace {

using namespace model_kit;

struct Outfit {
  vec4 suit, suit_accent, helmet, helmet_accent;
};

constexpr std::array<Outfit, kRiderOutfits> kOutfits = {{
    {{0.78f, 0.08f, 0.08f, 1}, {0.95f, 0.95f, 0.95f, 1}, {0.95f, 0.95f, 0.95f, 1}, {0.82f, 0.08f, 0.08f, 1}},
    {{0.08f, 0.26f, 0.78f, 1}, {1.0f, 0.84f, 0.1f, 1}, {1.0f, 0.84f, 0.1f, 1}, {0.08f, 0.26f, 0.78f, 1}},
    {{0.1f, 0.1f, 0.12f, 1}, {0.45f, 0.9f, 0.1f, 1}, {0.45f, 0.9f, 0.1f, 1}, {0.1f, 0.1f, 0.12f, 1}},
    {{1.0f, 0.45f, 0.04f, 1}, {0.1f, 0.12f, 0.3f, 1}, {0.1f, 0.12f, 0.3f, 1}, {1.0f, 0.45f, 0.04f, 1}},
    {{0.92f, 0.92f, 0.94f, 1}, {0.5f, 0.18f, 0.75f, 1}, {0.5f, 0.18f, 0.75f, 1}, {0.92f, 0.92f, 0.94f, 1}},
    {{1.0f, 0.8f, 0.08f, 1}, {0.08f, 0.08f, 0.08f, 1}, {0.08f, 0.08f, 0.08f, 1}, {1.0f, 0.8f, 0.08f, 1}},
}};

glm::u8vec4 bytes(vec4 c) { return glm::u8vec4(glm::round(glm::clamp(c, 0.0f, 1.0f) * 255.0f)); }

// A racing suit laid out on the primitives' (around, along) coordinates: a stripe runs down every limb
// and the torso, with a thin pinstripe beside it and a band round the middle of each part.
std::shared_ptr<ks::Texture> suit_texture(const Outfit& o) {
  constexpr int kSize = 64;
  ks::Bitmap b(kSize, kSize, bytes(o.suit));
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool stripe = x >= 4 && x < 13;
      const bool pin = x == 15;
      const bool band = y >= 28 && y < 33;
      if (stripe || band) b.set(x, y, bytes(o.suit_accent));
      if (pin) b.set(x, y, {235, 235, 235, 255});
    }
  return std::make_shared<ks::Texture>(std::move(b));
}

// A helmet: the top colour over an accent chin band, with a stripe over the crown front to back.
std::shared_ptr<ks::Texture> helmet_texture(const Outfit& o) {
  constexpr int kSize = 64;
  ks::Bitmap b(kSize, kSize, bytes(o.helmet));
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Rows run top first; v = 0 is the bottom of the sphere.
      const float v = 1.0f - (static_cast<float>(y) + 0.5f) / kSize;
      const float u = (static_cast<float>(x) + 0.5f) / kSize;
      const bool chin = v < 0.42f;
      const bool crown = std::abs(u - 0.5f) < 0.06f || u < 0.06f || u > 0.94f;
      if (chin || crown) b.set(x, y, bytes(o.helmet_accent));
      if (!chin && std::abs(v - 0.45f) < 0.02f) b.set(x, y, {240, 240, 240, 255});
    }
  return std::make_shared<ks::Texture>(std::move(b));
}

struct OutfitTextures {
  std::vector<std::shared_ptr<ks::Texture>> body, helmet;
};
OutfitTextures& outfit_cache() {
  static OutfitTextures cache;
  return cache;
}
KS_STATIC_RESET({ outfit_cache() = {}; });

// Made once per run; registered every time, which costs nothing once the table has them.
void register_outfits() {
  OutfitTextures& c = outfit_cache();
  if (c.body.empty())
    for (const Outfit& o : kOutfits) {
      c.body.push_back(suit_texture(o));
      c.helmet.push_back(helmet_texture(o));
    }
  for (int n = 0; n < kRiderOutfits; ++n) {
    add_named_texture(rider_body_texture(n), c.body[static_cast<std::size_t>(n)]);
    add_named_texture(rider_helmet_texture(n), c.helmet[static_cast<std::size_t>(n)]);
  }
}

// Body measures, metres.
constexpr float kThigh = 0.44f, kShin = 0.44f, kUpperArm = 0.3f, kForearm = 0.29f, kSpine = 0.52f;
constexpr float kShoulderHalf = 0.19f, kHipHalf = 0.12f;

// The middle joint of a two-bone limb from `root` toward `target`, bending toward `pole`.
vec3 joint(vec3 root, vec3& target, float upper, float lower, vec3 pole) {
  vec3 d = target - root;
  float len = glm::length(d);
  const float reach = (upper + lower) * 0.999f;
  if (len > reach) {
    target = root + d * (reach / len);  // out of reach: the limb straightens toward it
    d = target - root;
    len = reach;
  }
  len = std::max(len, std::abs(upper - lower) + 1e-3f);
  const vec3 u = d / std::max(glm::length(d), 1e-6f);
  const float a = (upper * upper - lower * lower + len * len) / (2.0f * len);
  const float h = std::sqrt(std::max(upper * upper - a * a, 0.0f));
  vec3 side = pole - u * glm::dot(pole, u);
  side = glm::length(side) > 1e-5f ? glm::normalize(side) : vec3(0, 1, 0);
  return root + u * a + side * h;
}

struct Pose {
  vec3 head;
  vec3 spine;  // unit, hips to shoulders
};

Pose build_suit(Parts& p, const Seat& s, const std::shared_ptr<ks::Material>& suit,
                const std::shared_ptr<ks::Material>& gear) {
  const float lean = glm::radians(s.lean);
  const vec3 spine(std::sin(lean), std::cos(lean), 0.0f);
  const vec3 hips = s.hips, chest = hips + spine * kSpine;
  const vec3 neck = chest + spine * 0.07f;

  p.use(suit);
  // Torso: hips, a belly and a broad chest, each turned along the spine.
  const glm::mat4 along = y_onto(spine);
  p().add(*sphere(0.5f, 24, 16), translate(hips + spine * 0.04f) * along * scale({0.26f, 0.2f, 0.32f}));
  p().add(*capsule(0.5f, 1.0f, 24),
          translate(hips + spine * (kSpine * 0.45f)) * along * scale({0.26f, kSpine * 0.75f, 0.34f}));
  p().add(*sphere(0.5f, 24, 16), translate(chest - spine * 0.06f) * along * scale({0.28f, 0.22f, 0.42f}));
  rod(p(), chest, neck, 0.05f);

  for (float side : {-1.0f, 1.0f}) {
    const vec3 shoulder = chest + vec3(0, 0, side * kShoulderHalf) - spine * 0.03f;
    vec3 hand(s.grip.x, s.grip.y, side * std::abs(s.grip.z));
    const vec3 elbow = joint(shoulder, hand, kUpperArm, kForearm, vec3(-0.2f, -1.0f, side * 0.8f));
    p.use(suit);
    ball(p(), shoulder, 0.075f);
    rod(p(), shoulder, elbow, 0.058f);
    rod(p(), elbow, hand, 0.05f);
    p.use(gear);
    ball(p(), hand, 0.048f);

    const vec3 hip = hips + vec3(0, -0.02f, side * kHipHalf);
    vec3 foot(s.peg.x, s.peg.y + 0.04f, side * std::abs(s.peg.z));
    const vec3 knee = joint(hip, foot, kThigh, kShin, vec3(1.0f, 0.4f, side * 0.25f));
    p.use(suit);
    rod(p(), hip, knee, 0.078f);
    rod(p(), knee, foot + vec3(0, 0.06f, 0), 0.062f);
    p.use(gear);
    ball(p(), knee + (knee - hip) * 0.02f, 0.072f);
    // A boot along the peg, toe forward; the shin's last part is the boot's top.
    rod(p(), foot + vec3(0.0f, 0.12f, 0), foot + vec3(0, 0.02f, 0), 0.06f);
    block(p(), foot + vec3(0.06f, -0.01f, 0), {0.24f, 0.07f, 0.1f});
  }
  return {neck + spine * 0.16f, spine};
}

void build_helmet(Parts& p, const std::shared_ptr<ks::Material>& shell,
                  const std::shared_ptr<ks::Material>& visor) {
  // In the helmet's own frame: its centre at the origin, looking along +X.
  p.use(shell);
  p().add(*sphere(0.5f, 32, 20), euler({0, 90, 0}) * scale({0.3f, 0.3f, 0.3f}));
  // Chin bar and a short peak, as off-road helmets have.
  p().add(*sphere(0.5f, 20, 12), translate({0.09f, -0.08f, 0}) * scale({0.16f, 0.12f, 0.22f}));
  block(p(), {0.13f, 0.11f, 0}, {0.14f, 0.012f, 0.2f}, {0, 0, -10});
  p.use(visor);
  p().add(*sphere(0.5f, 24, 14), translate({0.055f, 0.01f, 0}) * scale({0.21f, 0.09f, 0.23f}));
}

}  // namespace

std::string rider_body_texture(int outfit) { return "RiderBody" + std::to_string(outfit); }
std::string rider_helmet_texture(int outfit) { return "RiderHelmet" + std::to_string(outfit); }

glm::vec4 rider_outfit_colour(int outfit) {
  return kOutfits[static_cast<std::size_t>(std::clamp(outfit, 0, kRiderOutfits - 1))].suit;
}

ks::SceneObject& build_rider_model(ks::SceneObject& parent, int bike_index) {
  register_outfits();
  ks::SceneObject& rider = child(parent, "Rider");
  ks::SceneObject& suit = child(rider, "Suit");
  ks::SceneObject& helmet = child(rider, "Helmet");
  auto body = lit("DriverBody", vec4(1.0f), 0.25f, 0.2f);
  body->main_texture = named_texture(rider_body_texture(0));
  auto gear = lit("Gear", {0.09f, 0.09f, 0.1f, 1.0f}, 0.3f);
  auto shell = lit("Helmet", vec4(1.0f), 1.0f, 0.25f);
  shell->main_texture = named_texture(rider_helmet_texture(0));
  auto visor = lit("Visor", {0.05f, 0.06f, 0.08f, 1.0f}, 1.6f, 0.4f);
  // Empty meshes with their materials in place; pose_rider shapes them.
  suit.add_component<ks::MeshRenderer>().set_shared_materials({body, gear});
  build_parts(helmet, [&](Parts& p) { build_helmet(p, shell, visor); });
  pose_rider(rider, bike_index);
  return rider;
}

void pose_rider(ks::SceneObject& rider, int bike_index) {
  ks::SceneObject* suit = rider.find_child("Suit");
  ks::SceneObject* helmet = rider.find_child("Helmet");
  auto* renderer = suit ? suit->get_component<ks::MeshRenderer>() : nullptr;
  if (!renderer || !helmet || renderer->shared_materials().size() < 2) return;
  const auto materials = renderer->shared_materials();
  Pose pose{};
  build_parts(*suit,
              [&](Parts& p) { pose = build_suit(p, bike_seat(bike_index), materials[0], materials[1]); });
  helmet->transform().local_position = pose.head;
  // The head stays near level whatever the torso does: riders look where they are going.
  const float tilt = -0.35f * glm::degrees(std::atan2(pose.spine.x, pose.spine.y));
  helmet->transform().set_local_euler_angles({0, 0, tilt});
}

void RiderMount::on_enable() {
  if (ks::SceneObject* r = rider.get()) pose_rider(*r, bike_index);
}
