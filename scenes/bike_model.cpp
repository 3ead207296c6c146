/*
 * Turns a bike number into a scene object tree made of primitive meshes. A static table holds each
 * design's measures, wheel styles, colours, seat points and a pointer to the function that shapes
 * its frame and bodywork. The builder looks a design up, makes one set of materials for that bike,
 * runs the body function into one object and then builds each wheel in an object of its own so it
 * can turn. The shaping code writes through a Parts collector whose current material stays in
 * force until the next use() call, so the order of material and shape calls matters.
 */
#include "scenes/bike_model.h"

#include <array>
#include <cmath>
#include <tuple>

#include "engine/core/scene_object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "scenes/model_kit.h"

namespace {

using namespace model_kit;

// One bike's palette, made afresh for each build and handed to the body function and both wheels,
// so matching pieces share a material.
struct BikeMaterials {
  std::shared_ptr<ks::Material> body, frame, chrome, engine, seat, tyre, rim, plastic, light, tail, glass;
};

// Only the frame, rim and plastic colours vary by design. The other colours are common to all the
// bikes.
BikeMaterials bike_materials(vec4 frame, vec4 rim, vec4 plastic) {
  BikeMaterials m;
  m.body = lit("Body", {0.0f, 0.0f, 1.0f, 1.0f}, 0.9f, 0.2f);
  m.frame = lit("Frame", frame, 0.5f);
  m.chrome = lit("Chrome", {0.78f, 0.8f, 0.84f, 1.0f}, 1.4f, 0.35f);
  m.engine = lit("Engine", {0.22f, 0.23f, 0.25f, 1.0f}, 0.35f);
  m.seat = lit("Seat", {0.07f, 0.07f, 0.08f, 1.0f}, 0.08f, 0.1f);
  m.tyre = lit("Tyre", {0.06f, 0.06f, 0.065f, 1.0f}, 0.05f, 0.08f);
  m.rim = lit("Rim", rim, 0.8f, 0.2f);
  m.plastic = lit("Plastic", plastic, 0.3f);
  m.light = glow("Light", {1.0f, 0.96f, 0.82f, 1.0f});
  m.tail = glow("TailLight", {0.9f, 0.06f, 0.04f, 1.0f});
  m.glass = lit("Glass", {0.15f, 0.2f, 0.25f, 0.55f}, 1.2f, 0.3f);
  // The alpha of 0.55 in the colour needs the transparent blend mode to show. Double-sided drawing
  // keeps the thin windscreen visible from behind as well.
  m.glass->blend = ks::BlendMode::Transparent;
  m.glass->double_sided = true;
  return m;
}

// ------------------------------------------------------------------------------------------- wheels

struct WheelStyle {
  // Outer radius, to the tread. It has to equal the design's info.wheel_radius, because the axle
  // is placed at that height and the tyre would otherwise float or sink into the ground.
  float radius;
  float tyre;     // half the tyre's height from rim to tread
  float width;    // half the tyre's width
  bool knobby;    // off-road tread
  int spokes;     // wire spokes; 0 for a cast wheel
  int cast_arms;  // arms of a cast wheel
  float rotor;    // brake disc radius, 0 for none
};

// In the wheel's own frame: centred on the axle, the axle along Z.
void build_wheel(Parts& p, const WheelStyle& s, const BikeMaterials& m) {
  // The tyre takes up twice its half-height between tread and rim. The dirt bike's rear wheel
  // gives 0.36 - 2 * 0.06 = 0.24, and its tyre ring, centred at 0.30, spans 0.24 to 0.36. The
  // radius must therefore stay above twice the tyre value.
  const float rim_r = s.radius - 2.0f * s.tyre;
  p.use(m.tyre);
  p().add(*ring(s.radius - s.tyre, s.tyre, s.width, 0.0f, 360.0f, 56, 14), glm::mat4(1.0f));
  if (s.knobby) {
    // Keep this even: the tread alternates a single centre knob with a pair of side knobs, and an
    // odd count would put two centre knobs next to each other where the circle closes.
    constexpr int kKnobs = 30;
    for (int k = 0; k < kKnobs; ++k) {
      const float a = 360.0f * static_cast<float>(k) / kKnobs;
      const float z = (k % 2 == 0) ? 0.0f : 0.6f * s.width;
      for (float side : {1.0f, -1.0f}) {
        // A centre knob sits at z = 0, so its mirrored copy would land exactly on top of it.
        if (k % 2 == 0 && side < 0.0f) continue;
        // The translation applies first, pushing the knob out to the tread, and the rotation then
        // swings it round the axle. Knob 1 lands at 12 degrees.
        const glm::mat4 xf = euler({0, 0, a}) * translate({s.radius - 0.004f, 0, side * z});
        p().add(*ks::Mesh::box({0.03f, 0.04f, k % 2 == 0 ? 1.1f * s.width : 0.7f * s.width}), xf);
      }
    }
  }
  p.use(m.rim);
  p().add(*ring(rim_r + 0.012f, 0.018f, s.width * 0.72f, 0.0f, 360.0f, 56, 8), glm::mat4(1.0f));
  p.use(m.chrome);
  disc(p(), {0, 0, 0}, 0.055f, 0.17f, 20);
  if (s.spokes > 0) {
    for (int k = 0; k < s.spokes; ++k) {
      const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(s.spokes);
      // Laced from alternate hub flanges and crossed, the way a wire wheel is built.
      const float side = (k % 2 == 0) ? 1.0f : -1.0f;
      // The side alternates with each spoke and the lean with each pair, so both flanges get
      // spokes leaning both ways. With 32 spokes, spoke 0 runs from 0 to about 12.6 degrees and
      // spoke 2 from 22.5 back to about 9.9, so they cross. A spoke count divisible by four keeps
      // the pattern whole all round.
      const float lean = (k % 4 < 2) ? 0.22f : -0.22f;
      const vec3 hub(0.045f * std::cos(a), 0.045f * std::sin(a), 0.06f * side);
      const vec3 rim(rim_r * std::cos(a + lean), rim_r * std::sin(a + lean), 0.012f * side);
      tube(p(), hub, rim, 0.0045f, 6);
    }
  } else {
    p.use(m.rim);
    for (int k = 0; k < s.cast_arms; ++k) {
      const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(s.cast_arms);
      // Each cast arm is a narrow V: two slabs leave the same hub point and reach the rim about 5
      // degrees either side of the arm's angle.
      for (float split : {-0.09f, 0.09f}) {
        const vec3 hub(0.05f * std::cos(a), 0.05f * std::sin(a), 0.0f);
        const vec3 rim(rim_r * std::cos(a + split), rim_r * std::sin(a + split), 0.0f);
        slab(p(), hub, rim, 0.022f, 0.03f);
      }
    }
  }
  if (s.rotor > 0.0f) {
    p.use(m.chrome);
    disc(p(), {0, 0, -0.075f}, s.rotor, 0.006f, 36);
    p.use(m.engine);
    // The dark centre sits 0.004 further out than the disc, so its face shows in front instead of
    // coinciding with it. Both are on the -Z side, the bike's left.
    disc(p(), {0, 0, -0.079f}, s.rotor * 0.55f, 0.004f, 24);
  }
}

// ------------------------------------------------------------------------------------------- frames

struct BikeDesign {
  // The table fills these fields by position, so reordering them means reordering each entry too.
  BikeModelInfo info;
  WheelStyle rear, front;
  vec4 frame, rim, plastic;
  Seat seat;
  // Shapes everything but the wheels, in the model's frame. The wheels are left out because they
  // need objects that can rotate.
  void (*body)(Parts&, const BikeMaterials&, const BikeModelInfo&);
};

// Two fork legs from the axle up the steering axis; returns the top of the legs.
vec3 fork(Parts& p, const BikeMaterials& m, vec3 axle, float rake_degrees, float length, float spread,
          float lower_r, float upper_r, const std::shared_ptr<ks::Material>& lower) {
  const float rake = glm::radians(rake_degrees);
  // Tilts the vertical back by the rake. For the dirt bike, 27 degrees and a length of 0.98 take
  // the axle at (0.725, 0.36) to a top near (0.28, 1.23). The body functions hang the bars,
  // steering head and front lights on that point, so changing rake or length moves them all.
  const vec3 up(-std::sin(rake), std::cos(rake), 0.0f);
  const vec3 top = axle + up * length;
  for (float z : {-spread, spread}) {
    const vec3 a = axle + vec3(0, 0, z);
    p.use(lower);
    // The lower tube ends at 45% of the length and the upper one starts at 40%, so the overlap
    // hides the joint.
    tube(p(), a - up * 0.03f, a + up * (length * 0.45f), lower_r, 14);
    p.use(m.chrome);
    tube(p(), a + up * (length * 0.4f), a + up * length, upper_r, 14);
  }
  // Triple clamps joining the legs.
  p.use(m.frame);
  for (float at : {length - 0.03f, length - 0.2f}) {
    const vec3 c = axle + up * at;
    block(p(), c + vec3(-0.02f, 0, 0), {0.09f, 0.035f, 2.0f * spread + 0.07f}, {0, 0, -rake_degrees});
  }
  p.use(m.engine);
  tube(p(), axle + vec3(0, 0, -spread - 0.02f), axle + vec3(0, 0, spread + 0.02f), 0.016f);
  return top;
}

// Expects the left grip, with a negative z, and mirrors it for the right. The inner bends are
// fixed at z = -0.14 and 0.14, so a positive value would cross the bar over itself. Like the other
// helpers, it leaves its own last material selected, and the caller must choose one before adding
// more.
void bars(Parts& p, const BikeMaterials& m, vec3 clamp, vec3 grip_left, float riser) {
  p.use(m.chrome);
  const vec3 rise = clamp + vec3(0, riser, 0);
  tube(p(), clamp, rise, 0.016f);
  const vec3 inner_l(rise.x, rise.y, -0.14f), inner_r(rise.x, rise.y, 0.14f);
  const vec3 grip_r(grip_left.x, grip_left.y, -grip_left.z);
  pipe(p(),
       {vec3(grip_left.x + 0.02f, grip_left.y, grip_left.z + 0.12f), inner_l, inner_r,
        vec3(grip_r.x + 0.02f, grip_r.y, grip_r.z - 0.12f)},
       0.012f);
  p.use(m.seat);
  for (const vec3& g : {grip_left, grip_r})
    rod(p(), g + vec3(0.02f, 0, g.z < 0 ? 0.06f : -0.06f), g - vec3(0, 0, g.z < 0 ? 0.06f : -0.06f), 0.02f);
  // Levers reaching forward of the grips.
  p.use(m.engine);
  for (const vec3& g : {grip_left, grip_r}) {
    // Points from the grip toward the centre line: +1 on the left, where z is negative, and -1 on
    // the right. The lever starts 0.07 inboard and ends 0.02 outboard.
    const float in = g.z < 0 ? 1.0f : -1.0f;
    tube(p(), g + vec3(0.03f, 0.0f, in * 0.07f), g + vec3(0.08f, -0.01f, -in * 0.02f), 0.007f);
  }
}

// Takes the left peg and mirrors it. Scaling z by 0.55 and 1.25 sets the ends, so a peg at z =
// -0.17 runs from about -0.094 to -0.213.
void pegs(Parts& p, const BikeMaterials& m, vec3 left) {
  p.use(m.chrome);
  for (float z : {left.z, -left.z})
    tube(p(), vec3(left.x, left.y, z * 0.55f), vec3(left.x, left.y, z * 1.25f), 0.014f);
}

// The dirt bike: tall, thin, long travel, knobbly tyres, number plate, high pipe.
void dirt_body(Parts& p, const BikeMaterials& m, const BikeModelInfo& in) {
  // Only the wheel-dependent pieces follow these measures. Most of the frame, engine and bodywork
  // below uses fixed coordinates fitted to this design's wheelbase and radius, so changing those
  // in the table alone pulls the fork and swingarm away from the rest.
  const float r = in.wheel_radius, half = in.wheelbase * 0.5f;
  const vec3 front(half, r, 0), rear(-half, r, 0);
  const vec3 top = fork(p, m, front, 27.0f, 0.98f, 0.1f, 0.034f, 0.026f, m.plastic);
  bars(p, m, top + vec3(-0.01f, 0.03f, 0), {0.2f, 1.36f, -0.38f}, 0.06f);

  // Frame: a steel cradle round the engine and a subframe under the seat.
  p.use(m.frame);
  const vec3 head_top = top + vec3(0.06f, -0.1f, 0), head_low = top + vec3(0.12f, -0.3f, 0);
  tube(p(), head_top, head_low, 0.038f);
  for (float z : {-0.07f, 0.07f}) {
    pipe(p(),
         {head_top + vec3(0, 0, z), vec3(-0.05f, 1.0f, z), vec3(-0.16f, 0.86f, z), vec3(-0.17f, 0.5f, z)},
         0.022f);
    pipe(p(),
         {head_low + vec3(0, 0, z), vec3(0.3f, 0.42f, z), vec3(0.14f, 0.27f, z), vec3(-0.12f, 0.3f, z),
          vec3(-0.17f, 0.5f, z)},
         0.02f);
    pipe(p(), {vec3(-0.1f, 0.98f, z), vec3(-0.62f, 1.06f, z)}, 0.016f);
    pipe(p(), {vec3(-0.17f, 0.62f, z), vec3(-0.55f, 1.04f, z)}, 0.014f);
  }
  // Swingarm and shock.
  for (float z : {-0.09f, 0.09f}) slab(p(), vec3(-0.17f, 0.52f, z), rear + vec3(0, 0, z), 0.06f, 0.025f);
  tube(p(), rear + vec3(0, 0, -0.1f), rear + vec3(0, 0, 0.1f), 0.016f);
  p.use(m.chrome);
  tube(p(), {-0.13f, 0.92f, 0}, {-0.3f, 0.56f, 0}, 0.02f);
  p.use(m.plastic);
  // Seven balls, wider than the damper tube, stand for the spring's coils. They sit at 15% to 75%
  // of the way down, leaving both ends of the damper bare.
  for (int k = 0; k < 7; ++k) {
    const float t = 0.15f + 0.1f * static_cast<float>(k);
    ball(p(), glm::mix(vec3(-0.13f, 0.92f, 0), vec3(-0.3f, 0.56f, 0), t), 0.032f);
  }

  // Engine: a single with a finned barrel leaning forward.
  p.use(m.engine);
  block(p(), {0.08f, 0.47f, 0}, {0.34f, 0.3f, 0.22f});
  // The fins climb from y = 0.66 to 0.84 while moving forward 0.08, and the head block at 0.86
  // caps them.
  for (int k = 0; k < 5; ++k)
    block(p(), vec3(0.17f, 0.66f, 0) + vec3(0.02f, 0.045f, 0) * static_cast<float>(k), {0.2f, 0.02f, 0.2f},
          {0, 0, -15});
  block(p(), {0.23f, 0.86f, 0}, {0.16f, 0.07f, 0.17f}, {0, 0, -15});
  p.use(m.chrome);
  disc(p(), {0.02f, 0.46f, -0.115f}, 0.09f, 0.02f);

  // Exhaust: up from the barrel and back along the left side under the seat.
  p.use(m.chrome);
  pipe(p(),
       {vec3(0.27f, 0.72f, -0.05f), vec3(0.34f, 0.6f, -0.1f), vec3(0.26f, 0.5f, -0.15f),
        vec3(0.02f, 0.66f, -0.17f), vec3(-0.36f, 0.88f, -0.17f)},
       0.026f);
  p.use(m.engine);
  tube(p(), {-0.34f, 0.87f, -0.17f}, {-0.82f, 1.02f, -0.17f}, 0.052f, 18);
  p.use(m.chrome);
  tube(p(), {-0.82f, 1.02f, -0.17f}, {-0.88f, 1.04f, -0.17f}, 0.03f, 14);

  // Plastics: tank and radiator shrouds in the paint, side plates, fenders.
  p.use(m.body);
  blob(p(), {0.12f, 1.05f, 0}, {0.5f, 0.22f, 0.3f}, {0, 0, -8});
  for (float z : {-0.16f, 0.16f}) {
    block(p(), {0.27f, 0.9f, z}, {0.3f, 0.22f, 0.025f}, {0, z < 0 ? 8.0f : -8.0f, -22});
    block(p(), {-0.4f, 0.94f, z * 0.85f}, {0.36f, 0.17f, 0.02f}, {0, 0, 6});
  }
  // An arc over the top of the wheel, where 90 degrees is straight up. It belongs to the body
  // object, so it stays still while the wheel spins.
  p().add(*ring(r + 0.1f, 0.008f, 0.055f, 45.0f, 135.0f, 20, 8), translate(front + vec3(-0.04f, 0.05f, 0)));
  slab(p(), {-0.52f, 1.07f, 0}, {-1.08f, 1.15f, 0}, 0.03f, 0.17f);
  p.use(m.plastic);
  block(p(), top + vec3(0.09f, -0.2f, 0), {0.03f, 0.24f, 0.22f}, {0, 0, -27});
  p.use(m.seat);
  // The scale acts first and widens the capsule across the bike. The turn of 94 degrees then lays
  // it along the bike, 4 degrees past level, so its rear end is slightly lower.
  p().add(*capsule(0.07f, 0.82f, 18),
          translate({-0.28f, 1.13f, 0}) * euler({0, 0, 94}) * scale({1.0f, 1.0f, 1.7f}));

  p.use(m.light);
  lens(p(), top + vec3(0.11f, -0.19f, 0), 0.045f, 0.02f, -27);
  p.use(m.tail);
  block(p(), {-1.05f, 1.14f, 0}, {0.04f, 0.03f, 0.07f});
  pegs(p, m, {-0.13f, 0.44f, -0.17f});
  // The kickstand, folded up along the swingarm on the left.
  p.use(m.engine);
  tube(p(), {-0.12f, 0.42f, -0.12f}, {-0.45f, 0.36f, -0.14f}, 0.012f);
}

// The sport bike: full fairing, twin spar, clip-ons, rear-set pegs, fat slicks, cast wheels.
void sport_body(Parts& p, const BikeMaterials& m, const BikeModelInfo& in) {
  const float r = in.wheel_radius, half = in.wheelbase * 0.5f;
  const vec3 front(half, r, 0), rear(-half, r, 0);
  const vec3 top = fork(p, m, front, 24.0f, 0.8f, 0.1f, 0.034f, 0.03f, m.rim);
  // Clip-ons: bars clamped low on the fork legs.
  p.use(m.chrome);
  // Here z is a side, -1 or 1, not a distance. The grip point must match the second seat point in
  // the design table.
  for (float z : {-1.0f, 1.0f}) {
    const vec3 g(0.33f, 1.0f, 0.3f * z);
    tube(p(), top + vec3(0.02f, -0.06f, 0.1f * z), g + vec3(0.02f, 0, -0.08f * z), 0.014f);
    p.use(m.seat);
    rod(p(), g + vec3(0, 0, -0.06f * z), g + vec3(-0.01f, 0, 0.05f * z), 0.02f);
    // Back to chrome for the second side's bar, since the grip has just switched the material.
    p.use(m.chrome);
  }

  // Twin aluminium spars from the steering head to the swingarm pivot; a box swingarm.
  p.use(m.frame);
  for (float z : {-0.13f, 0.13f}) {
    // Halving z at the steering head draws the spars together there, from 0.13 each side at the
    // pivot to 0.065.
    slab(p(), top + vec3(0.04f, -0.12f, z * 0.5f), vec3(-0.18f, 0.78f, z), 0.11f, 0.05f);
    slab(p(), vec3(-0.18f, 0.82f, z), vec3(-0.22f, 0.5f, z), 0.1f, 0.05f);
    slab(p(), vec3(-0.22f, 0.55f, z * 0.85f), rear + vec3(0, 0, z * 0.85f), 0.09f, 0.04f);
    pipe(p(), {vec3(-0.18f, 0.86f, z * 0.6f), vec3(-0.7f, 1.0f, z * 0.4f)}, 0.014f);
  }
  tube(p(), rear + vec3(0, 0, -0.12f), rear + vec3(0, 0, 0.12f), 0.016f);

  // Engine: an inline four, mostly behind the fairing.
  p.use(m.engine);
  block(p(), {0.08f, 0.5f, 0}, {0.4f, 0.3f, 0.36f});
  block(p(), {0.2f, 0.72f, 0}, {0.24f, 0.22f, 0.32f}, {0, 0, -25});
  // Exhaust: headers under the engine into a short can on the left.
  p.use(m.chrome);
  // Four headers start side by side, close to 0.6 of their spacing under the engine and meet at
  // (-0.1, 0.25, 0), the point where the collector pipe below begins. Move the two together.
  for (float z : {-0.09f, -0.03f, 0.03f, 0.09f})
    pipe(p(),
         {vec3(0.3f, 0.7f, z), vec3(0.38f, 0.45f, z), vec3(0.22f, 0.24f, z * 0.6f), vec3(-0.1f, 0.25f, 0)},
         0.017f);
  pipe(p(), {vec3(-0.1f, 0.25f, 0), vec3(-0.25f, 0.32f, -0.12f), vec3(-0.38f, 0.44f, -0.18f)}, 0.028f);
  p.use(m.frame);
  tube(p(), {-0.36f, 0.43f, -0.19f}, {-0.72f, 0.62f, -0.2f}, 0.065f, 20);
  p.use(m.chrome);
  tube(p(), {-0.72f, 0.62f, -0.2f}, {-0.76f, 0.64f, -0.2f}, 0.045f, 18);

  // Bodywork: nose, side panels, tank and a tail that rises to the back.
  p.use(m.body);
  // These four ellipsoids overlap on purpose, so that they read as one continuous fairing, tank
  // and tail.
  blob(p(), {0.58f, 0.9f, 0}, {0.64f, 0.3f, 0.34f}, {0, 0, -20});
  blob(p(), {0.3f, 0.66f, 0}, {0.86f, 0.42f, 0.4f}, {0, 0, -12});
  blob(p(), {0.08f, 0.98f, 0}, {0.56f, 0.26f, 0.38f}, {0, 0, -6});
  blob(p(), {-0.46f, 0.99f, 0}, {0.72f, 0.2f, 0.26f}, {0, 0, 13});
  p().add(*ring(r + 0.03f, 0.008f, 0.06f, 40.0f, 125.0f, 20, 8), translate(front));
  p.use(m.plastic);
  blob(p(), {0.16f, 0.36f, 0}, {0.56f, 0.18f, 0.34f}, {0, 0, 6});
  p.use(m.glass);
  blob(p(), {0.55f, 1.1f, 0}, {0.32f, 0.025f, 0.28f}, {0, 0, -38});
  p.use(m.seat);
  blob(p(), {-0.2f, 0.97f, 0}, {0.42f, 0.09f, 0.27f}, {0, 0, 4});
  p.use(m.light);
  for (float z : {-0.075f, 0.075f}) blob(p(), {0.8f, 0.86f, z}, {0.07f, 0.05f, 0.07f}, {0, 0, -22});
  p.use(m.tail);
  block(p(), {-0.82f, 1.08f, 0}, {0.03f, 0.03f, 0.12f}, {0, 0, 13});
  pegs(p, m, {-0.3f, 0.5f, -0.15f});
  p.use(m.engine);
  tube(p(), {-0.2f, 0.4f, -0.12f}, {-0.5f, 0.33f, -0.14f}, 0.012f);
}

// The cruiser: long and low, raked fork, V-twin, wide tank, pulled-back bars, forward pegs, shotgun pipes.
void cruiser_body(Parts& p, const BikeMaterials& m, const BikeModelInfo& in) {
  const float r = in.wheel_radius, half = in.wheelbase * 0.5f;
  const vec3 front(half, r, 0), rear(-half, r, 0);
  const vec3 top = fork(p, m, front, 32.0f, 1.0f, 0.11f, 0.036f, 0.03f, m.chrome);
  bars(p, m, top + vec3(-0.02f, 0.03f, 0), {0.05f, 1.34f, -0.42f}, 0.14f);

  p.use(m.frame);
  const vec3 head_top = top + vec3(0.05f, -0.12f, 0), head_low = top + vec3(0.14f, -0.32f, 0);
  tube(p(), head_top, head_low, 0.04f);
  pipe(p(), {head_top, vec3(-0.2f, 0.9f, 0), vec3(-0.32f, 0.72f, 0)}, 0.03f);
  for (float z : {-0.08f, 0.08f}) {
    pipe(p(),
         {head_low + vec3(0, 0, z), vec3(0.3f, 0.28f, z), vec3(-0.3f, 0.26f, z), vec3(-0.34f, 0.7f, z),
          vec3(-0.85f, 0.7f, z)},
         0.02f);
    // The lower and upper stays both run straight to the rear axle, so this frame has no separate
    // swingarm.
    pipe(p(), {vec3(-0.34f, 0.52f, z), rear + vec3(0, 0, z)}, 0.02f);
    pipe(p(), {vec3(-0.55f, 0.7f, z), rear + vec3(0, 0, z)}, 0.018f);
  }
  tube(p(), rear + vec3(0, 0, -0.12f), rear + vec3(0, 0, 0.12f), 0.016f);

  // V-twin: a crankcase and two finned cylinders in a vee.
  p.use(m.engine);
  block(p(), {0.0f, 0.4f, 0}, {0.4f, 0.24f, 0.26f});
  // Tilt and direction describe the same lean and must change together: turning the upright
  // cylinder by -30 degrees points it along (0.5, 0.866), the first direction. That makes the
  // first pair the front cylinder.
  for (const auto& [tilt, dir] :
       {std::pair{-30.0f, vec3(0.5f, 0.866f, 0)}, std::pair{30.0f, vec3(-0.5f, 0.866f, 0)}}) {
    const vec3 base = vec3(0.0f, 0.48f, 0) + vec3(dir.x * 0.08f, 0, 0);
    p.use(m.engine);
    // The seven fins sit 0.06 to 0.30 along the cylinder's axis, 0.04 apart, and the chrome head
    // follows at 0.36.
    for (int k = 0; k < 7; ++k)
      p().add(*cylinder(0.095f, 0.016f, 24),
              translate(base + dir * (0.06f + 0.04f * static_cast<float>(k))) * euler({0, 0, tilt}));
    p.use(m.chrome);
    p().add(*cylinder(0.085f, 0.07f, 24), translate(base + dir * 0.36f) * euler({0, 0, tilt}));
  }
  p.use(m.chrome);
  disc(p(), {0.0f, 0.38f, -0.135f}, 0.1f, 0.02f);
  // Shotgun pipes along the left, one from each cylinder.
  pipe(p(),
       {vec3(0.2f, 0.76f, -0.08f), vec3(0.26f, 0.62f, -0.16f), vec3(0.12f, 0.36f, -0.19f),
        vec3(-1.02f, 0.4f, -0.19f)},
       0.03f);
  pipe(p(),
       {vec3(-0.2f, 0.76f, -0.08f), vec3(-0.22f, 0.6f, -0.2f), vec3(-0.3f, 0.52f, -0.21f),
        vec3(-1.02f, 0.54f, -0.21f)},
       0.03f);

  // A teardrop tank, deep fenders, a low scooped seat.
  p.use(m.body);
  blob(p(), {0.03f, 1.0f, 0}, {0.62f, 0.25f, 0.34f}, {0, 0, -7});
  // The inner face clears the tyre by 0.03: 0.34 + 0.04 - 0.01 = 0.37 against a radius of 0.34.
  // Its half-width of 0.12 also exceeds the tyre's 0.1, so the fender wraps round it.
  p().add(*ring(r + 0.04f, 0.01f, 0.12f, 25.0f, 175.0f, 30, 10), translate(rear));
  p().add(*ring(r + 0.03f, 0.01f, 0.1f, 15.0f, 150.0f, 26, 10), translate(front));
  p.use(m.seat);
  blob(p(), {-0.36f, 0.8f, 0}, {0.5f, 0.11f, 0.34f}, {0, 0, 5});
  blob(p(), {-0.66f, 0.86f, 0}, {0.3f, 0.1f, 0.26f}, {0, 0, -8});
  // A big round headlight in a chrome bucket.
  p.use(m.chrome);
  lens(p(), top + vec3(0.1f, -0.16f, 0), 0.11f, 0.12f);
  p.use(m.light);
  // A smaller radius than the bucket's, 0.095 against 0.11, leaves a chrome rim showing round the
  // light.
  lens(p(), top + vec3(0.165f, -0.16f, 0), 0.095f, 0.012f);
  p.use(m.tail);
  block(p(), rear + vec3(-0.36f, 0.24f, 0), {0.04f, 0.05f, 0.12f});
  pegs(p, m, {0.4f, 0.42f, -0.2f});
  p.use(m.engine);
  tube(p(), {-0.25f, 0.3f, -0.12f}, {-0.55f, 0.26f, -0.14f}, 0.014f);
}

// Built on first use and kept until the program ends, which is why references into it can be
// handed out. An entry's position is its bike number. Within each seat, the second point repeats
// the grip used by the body function and the third lies 0.04 above its pegs, so edit them
// together.
const std::array<BikeDesign, kBikeModels>& designs() {
  static const std::array<BikeDesign, kBikeModels> d = {{
      {{"Dirt bike", 1.45f, 0.36f},
       {0.36f, 0.06f, 0.06f, true, 32, 0, 0.11f},
       {0.36f, 0.05f, 0.045f, true, 32, 0, 0.13f},
       {0.72f, 0.74f, 0.76f, 1.0f},
       {0.12f, 0.12f, 0.13f, 1.0f},
       {0.94f, 0.94f, 0.92f, 1.0f},
       {{-0.26f, 1.22f, 0}, {0.2f, 1.36f, -0.38f}, {-0.13f, 0.48f, -0.21f}, 28.0f},
       dirt_body},
      {{"Sport bike", 1.42f, 0.33f},
       {0.33f, 0.075f, 0.09f, false, 0, 5, 0.1f},
       {0.33f, 0.065f, 0.06f, false, 0, 5, 0.15f},
       {0.62f, 0.64f, 0.68f, 1.0f},
       {0.85f, 0.62f, 0.12f, 1.0f},
       {0.1f, 0.1f, 0.11f, 1.0f},
       {{-0.24f, 1.06f, 0}, {0.33f, 1.0f, -0.3f}, {-0.3f, 0.54f, -0.19f}, 52.0f},
       sport_body},
      {{"Cruiser", 1.62f, 0.34f},
       {0.34f, 0.085f, 0.1f, false, 40, 0, 0.12f},
       {0.34f, 0.075f, 0.08f, false, 40, 0, 0.14f},
       {0.06f, 0.06f, 0.07f, 1.0f},
       {0.78f, 0.8f, 0.84f, 1.0f},
       {0.1f, 0.1f, 0.11f, 1.0f},
       {{-0.36f, 0.88f, 0}, {0.05f, 1.34f, -0.42f}, {0.4f, 0.46f, -0.26f}, -6.0f},
       cruiser_body},
  }};
  return d;
}

// Any number outside the table falls back to entry 0, so -1 and 3 both give the dirt bike. The
// check comes before the cast, which would turn a negative into a huge index.
const BikeDesign& design(int index) {
  return designs()[static_cast<std::size_t>(index >= 0 && index < kBikeModels ? index : 0)];
}

}  // namespace

// The reference points into the static table, so it stays valid after the call and must not be
// treated as a per-bike copy.
const model_kit::Seat& model_kit::bike_seat(int bike_index) { return design(bike_index).seat; }

BikeModelInfo bike_model_info(int bike_index) { return design(bike_index).info; }

// Creates the body before the wheels, making it the first child of the model, which the garage's
// paint lookup relies on.
BikeModel build_bike_model(ks::SceneObject& parent, int bike_index) {
  const BikeDesign& d = design(bike_index);
  const BikeMaterials m = bike_materials(d.frame, d.rim, d.plastic);
  BikeModel out;
  ks::SceneObject& root = child(parent, "Model");
  ks::SceneObject& body = child(root, "Body");
  build_parts(body, [&](Parts& p) { d.body(p, m, d.info); });

  const float half = d.info.wheelbase * 0.5f;
  for (const auto& [name, style, x] :
       {std::tuple{"RearWheelModel", &d.rear, -half}, std::tuple{"FrontWheelModel", &d.front, half}}) {
    ks::SceneObject& wheel = child(root, name);
    // The wheel mesh is centred on its own origin, so raising it by the radius rests the tyre on
    // the ground. The dirt bike's wheels go to x = -0.725 and 0.725 at y = 0.36.
    wheel.transform().local_position = {x, d.info.wheel_radius, 0.0f};
    // A plain copy for the lambda to capture, because C++17 does not allow capturing a structured
    // binding.
    const WheelStyle* wheel_style = style;
    build_parts(wheel, [&](Parts& p) { build_wheel(p, *wheel_style, m); });
    (x < 0.0f ? out.rear_wheel : out.front_wheel) = ks::Ref<ks::SceneObject>(&wheel);
  }
  out.root = root;
  out.body = body;
  return out;
}
