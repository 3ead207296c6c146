// What our physics layer costs on top of Bullet: one physics step of 200 bodies through PhysicsWorld (and
// through a whole engine frame) against a bare Bullet world stepping the same bodies and reading their
// poses back. The bodies are balls bouncing without loss in a closed box, so they never sleep and contacts
// begin and end every step. The summary prints the ratios from this one run, and the heap allocations
// our step makes once running (there should be none).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <unistd.h>

#include "bench/bench_support.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/runtime/runtime.h"
#include "src/gameplay/fuel_collect.h"

// Counts heap allocations while `g_counting` is set.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Our operator new above is malloc, so free is its match; GCC cannot see that across the replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr int kBodies = 200;
constexpr float kRadius = 0.3f;
constexpr float kHalfRoom = 6.0f;
constexpr double kFrameBudgetNs = 1e9 / 60.0;

// The same starting state for both worlds.
struct Ball {
  glm::vec3 position;
  glm::vec3 velocity;
};
std::vector<Ball> balls() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> speed(-3.0f, 3.0f);
  std::vector<Ball> out;
  const int side = 6;  // 6 x 6 x 6 grid slots, 200 used
  for (int i = 0; i < kBodies; ++i) {
    const glm::vec3 cell(static_cast<float>(i % side), static_cast<float>((i / side) % side),
                         static_cast<float>(i / (side * side)));
    out.push_back({(cell - glm::vec3(2.5f)) * 1.6f, {speed(rng), speed(rng), speed(rng)}});
  }
  return out;
}
// Six walls: position and full size.
struct Wall {
  glm::vec3 position;
  glm::vec3 size;
};
std::vector<Wall> walls() {
  std::vector<Wall> out;
  for (int axis = 0; axis < 3; ++axis)
    for (const float side : {-1.0f, 1.0f}) {
      glm::vec3 p(0.0f), s(2.0f * kHalfRoom + 2.0f);
      p[axis] = side * (kHalfRoom + 0.5f);
      s[axis] = 1.0f;
      out.push_back({p, s});
    }
  return out;
}

struct LayerScene {
  bench::BenchDir dir{"physics_bench"};
  std::unique_ptr<ks::Engine> engine;
  ks::PhysicsWorld* world = nullptr;

  LayerScene() {
    ks::StoreError err{};
    engine = ks::create_engine(ks::EngineConfig{.data_dir = dir.path, .log_to_stderr = false}, &err);
    if (!engine) return;
    world = &ks::install_physics(*engine);
    world->set_gravity({0, 0, 0});
    for (const Wall& w : walls()) {
      ks::SceneObject& o = engine->create_object("Wall");
      o.transform().local_position = w.position;
      auto& box = o.add_component<ks::BoxCollider>();
      box.set_size(w.size);
      box.set_friction(0.0f);
      box.set_bounciness(1.0f);
    }
    for (const Ball& b : balls()) {
      ks::SceneObject& o = engine->create_object("Ball");
      o.transform().local_position = b.position;
      auto& s = o.add_component<ks::SphereCollider>();
      s.set_radius(kRadius);
      s.set_friction(0.0f);
      s.set_bounciness(1.0f);
      auto& rb = o.add_component<ks::Rigidbody>();
      rb.set_drag(0.0f);
      rb.set_angular_drag(0.0f);
      rb.set_velocity(b.velocity);
    }
    for (int i = 0; i < 50; ++i) engine->frame(ks::Time::kFixedDelta);  // past the first contacts
  }
};

struct BareScene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btSphereShape sphere{kRadius};
  std::vector<std::unique_ptr<btBoxShape>> wall_shapes;
  std::vector<std::unique_ptr<btCollisionObject>> wall_objects;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<btTransform> poses;  // what a game reads back each step

  BareScene() {
    world.setGravity(btVector3(0, 0, 0));
    for (const Wall& w : walls()) {
      auto shape = std::make_unique<btBoxShape>(btVector3(w.size.x, w.size.y, w.size.z) * 0.5f);
      auto object = std::make_unique<btCollisionObject>();
      object->setCollisionShape(shape.get());
      object->setWorldTransform(
          btTransform(btQuaternion::getIdentity(), btVector3(w.position.x, w.position.y, w.position.z)));
      object->setFriction(0.0f);
      object->setRestitution(1.0f);
      world.addCollisionObject(object.get(), btBroadphaseProxy::StaticFilter,
                               btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
      wall_shapes.push_back(std::move(shape));
      wall_objects.push_back(std::move(object));
    }
    btVector3 inertia;
    sphere.calculateLocalInertia(1.0f, inertia);
    for (const Ball& b : balls()) {
      btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &sphere, inertia);
      info.m_startWorldTransform.setOrigin(btVector3(b.position.x, b.position.y, b.position.z));
      info.m_friction = 0.0f;
      info.m_restitution = 1.0f;
      auto body = std::make_unique<btRigidBody>(info);
      body->setLinearVelocity(btVector3(b.velocity.x, b.velocity.y, b.velocity.z));
      world.addRigidBody(body.get());
      bodies.push_back(std::move(body));
    }
    poses.resize(bodies.size());
    for (int i = 0; i < 50; ++i) step();
  }
  ~BareScene() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
    for (auto& o : wall_objects) world.removeCollisionObject(o.get());
  }
  void step() {
    world.stepSimulation(ks::Time::kFixedDelta, 0);
    for (std::size_t i = 0; i < bodies.size(); ++i) poses[i] = bodies[i]->getWorldTransform();
  }
};

void bullet_bare_step(benchmark::State& state) {
  BareScene scene;
  for (auto _ : state) scene.step();
  benchmark::DoNotOptimize(scene.poses.data());
  state.counters["bodies"] = static_cast<double>(scene.bodies.size());
  state.counters["manifolds"] = scene.dispatcher.getNumManifolds();
}
BENCHMARK(bullet_bare_step)->Unit(benchmark::kMicrosecond);

void layer_step(benchmark::State& state) {
  LayerScene scene;
  if (!scene.world) {
    state.SkipWithError("engine did not start");
    return;
  }
  long steps = 0;
  g_allocations = 0;
  for (auto _ : state) {
    g_counting = true;
    scene.world->run(ks::Time::kFixedDelta);
    g_counting = false;
    ++steps;
  }
  state.counters["bodies"] = static_cast<double>(scene.world->body_count());
  state.counters["allocs_per_step"] = static_cast<double>(g_allocations.load()) / static_cast<double>(steps);
}
BENCHMARK(layer_step)->Unit(benchmark::kMicrosecond);

void layer_frame(benchmark::State& state) {
  LayerScene scene;
  if (!scene.world) {
    state.SkipWithError("engine did not start");
    return;
  }
  for (auto _ : state) scene.engine->frame(ks::Time::kFixedDelta);  // one fixed step a frame
  state.counters["steps_per_frame"] =
      static_cast<double>(scene.world->step_count() - 50) / static_cast<double>(state.iterations());
}
BENCHMARK(layer_frame)->Unit(benchmark::kMicrosecond);

// Spinning pickups stacked on one spot (a level file listing the same fuel can many times): every step
// moves each can's static trigger, which wakes what is around it. The cost per step must grow with the
// number of cans, not with its square; a few boxes sleep on the ground under them.
struct StackedCans {
  bench::BenchDir dir{"physics_bench_cans"};
  std::unique_ptr<ks::Engine> engine;
  ks::PhysicsWorld* world = nullptr;

  explicit StackedCans(int cans) {
    ks::StoreError err{};
    engine = ks::create_engine(ks::EngineConfig{.data_dir = dir.path, .log_to_stderr = false}, &err);
    if (!engine) return;
    world = &ks::install_physics(*engine);
    ks::SceneObject& ground = engine->create_object("Ground");
    ground.transform().local_position = {0.0f, -0.5f, 0.0f};
    ground.add_component<ks::BoxCollider>().set_size({40.0f, 1.0f, 40.0f});
    for (int i = 0; i < 8; ++i) {
      ks::SceneObject& o = engine->create_object("Crate");
      o.transform().local_position = {static_cast<float>(i % 4) - 1.5f, 0.25f,
                                      static_cast<float>(i / 4) - 0.5f};
      o.add_component<ks::BoxCollider>().set_size(glm::vec3(0.5f));
      o.add_component<ks::Rigidbody>();
    }
    for (int i = 0; i < cans; ++i) {
      ks::SceneObject& can = engine->create_object("FuelCan");
      can.transform().local_position = {0.0f, 1.0f, 0.0f};
      auto& box = can.add_component<ks::BoxCollider>();
      box.set_size(glm::vec3(0.8f));
      box.set_trigger(true);
      can.add_component<FuelCollect>();
    }
    for (int i = 0; i < 120; ++i) engine->frame(ks::Time::kFixedDelta);  // the crates settle and sleep
  }
};

void stacked_cans(benchmark::State& state) {
  StackedCans scene(static_cast<int>(state.range(0)));
  if (!scene.world) {
    state.SkipWithError("engine did not start");
    return;
  }
  for (auto _ : state) scene.engine->frame(ks::Time::kFixedDelta);
  state.counters["cans"] = static_cast<double>(state.range(0));
}
BENCHMARK(stacked_cans)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The summary: the cost per can as the stack grows, and our layer against bare Bullet.
void print_summary(const bench::Reporter& reporter) {
  std::map<std::string, double> ns;
  std::map<int, double> cans;
  double allocs = -1.0;
  for (const bench::Reporter::Figure& f : reporter.figures()) {
    ns[f.name] = f.ns;
    if (auto it = f.counters.find("allocs_per_step"); it != f.counters.end()) allocs = it->second;
    if (auto it = f.counters.find("cans"); it != f.counters.end()) cans[static_cast<int>(it->second)] = f.ns;
  }
  if (cans.size() >= 2) {
    // Linear growth keeps the cost per can flat; the square would double it with each doubling.
    const auto& [few, few_ns] = *cans.begin();
    const auto& [many, many_ns] = *cans.rbegin();
    std::printf("\nstacked spinning cans: %d cans %.1f us a frame, %d cans %.1f us a frame\n", few,
                few_ns / 1e3, many, many_ns / 1e3);
    std::printf("  cost per can grows %.2fx from %d to %d cans (1x: linear, %dx: square)\n",
                (many_ns / many) / (few_ns / few), few, many, many / few);
  }
  const double bare = ns["bullet_bare_step"], step = ns["layer_step"], frame = ns["layer_frame"];
  if (bare <= 0.0) return;
  std::printf("\n%d bodies, one run:\n", kBodies);
  std::printf("  bare Bullet step   %9.1f us\n", bare / 1e3);
  std::printf("  our layer's step   %9.1f us  = %.2fx bare Bullet\n", step / 1e3, step / bare);
  std::printf("  whole engine frame %9.1f us  = %.2fx bare Bullet, %.2f%% of a 60 Hz frame\n", frame / 1e3,
              frame / bare, 100.0 * frame / kFrameBudgetNs);
  std::printf("  heap allocations per step of our layer: %.3f\n", allocs);
}

}  // namespace

int main(int argc, char** argv) { return bench::run(argc, argv, print_summary); }
