#pragma once
// An engine with the physics world installed, and quick ways to make boxes, spheres and ground.
#include <string>
#include <vector>

#include "engine/physics/box_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "tests/support/engine_fixture.h"

namespace ks::test {

class PhysicsTest : public EngineTest {
 protected:
  PhysicsTest() : world_(install_physics(engine())) {}

  PhysicsWorld& world() { return world_; }

  /// A static box: ground, walls.
  SceneObject& make_static_box(const std::string& name, const glm::vec3& position, const glm::vec3& size) {
    SceneObject& o = engine().create_object(name);
    o.transform().local_position = position;
    o.add_component<BoxCollider>().set_size(size);
    return o;
  }
  /// A dynamic box of `mass`.
  Rigidbody& make_box(const std::string& name, const glm::vec3& position,
                      const glm::vec3& size = glm::vec3(1.0f), float mass = 1.0f) {
    SceneObject& o = engine().create_object(name);
    o.transform().local_position = position;
    o.add_component<BoxCollider>().set_size(size);
    auto& rb = o.add_component<Rigidbody>();
    rb.set_mass(mass);
    return rb;
  }
  /// A dynamic body that feels no gravity, for tests of forces and contacts alone.
  Rigidbody& make_floating_sphere(const std::string& name, const glm::vec3& position, float radius = 0.5f) {
    SceneObject& o = engine().create_object(name);
    o.transform().local_position = position;
    o.add_component<SphereCollider>().set_radius(radius);
    auto& rb = o.add_component<Rigidbody>();
    rb.set_use_gravity(false);
    return rb;
  }
  /// Runs exactly `n` physics steps (frames of one fixed step each).
  void steps(int n) {
    for (int i = 0; i < n; ++i) engine().frame(Time::kFixedDelta);
  }

 private:
  PhysicsWorld& world_;
};

/// Records the physics hooks it receives, as "enter:Other" / "exit:Other" (trigger) and
/// "collide:Other" / "part:Other" (collision).
class ContactLog : public Component {
 public:
  KS_COMPONENT(ContactLog)
  std::vector<std::string> events;
  std::function<void(const Collision&)> on_collide;
  std::function<void(Collider&)> on_enter;
  Collision last{};

 protected:
  void on_trigger_enter(Collider& other) override {
    events.push_back("enter:" + other.object().name());
    if (on_enter) on_enter(other);
  }
  void on_trigger_exit(Collider& other) override { events.push_back("exit:" + other.object().name()); }
  void on_collision_enter(const Collision& c) override {
    events.push_back("collide:" + c.collider->object().name());
    last = c;
    if (on_collide) on_collide(c);
  }
  void on_collision_exit(const Collision& c) override {
    events.push_back("part:" + c.collider->object().name());
  }
};

}  // namespace ks::test
