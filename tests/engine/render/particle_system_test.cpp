// Particle emission and simulation in game time.
#include "engine/render/particle_system.h"

#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

namespace ks::test {
namespace {

// Drives a particle system by hand through simulate(), or through engine frames with step(), and
// checks how many particles are alive after each stretch of time. The first test adds up a whole
// emission cycle, the second checks emit(), play() and stop(), the third ties the simulation to
// the engine's clock. make() fixes the random seed so that runs repeat, and the object it creates
// belongs to the fixture's engine.
class ParticleTest : public EngineTest {
 protected:
  ParticleSystem& make() {
    SceneObject& o = engine().create_object("Fireworks");
    ParticleSystem& p = o.add_component<ParticleSystem>();
    p.random_seed = 7;
    return p;
  }
};

TEST_F(ParticleTest, BurstsRateAndLifetimeOverACycle) {
  ParticleSystem& p = make();
  p.looping = false;
  p.duration = 1.0f;
  p.rate_over_time = 20.0f;
  p.bursts = {{0.0f, 30}, {0.5f, 10}};
  p.start_lifetime = {0.5f, 0.5f};
  ASSERT_TRUE(p.is_playing()) << "plays on awake";

  p.simulate(0.25f);
  EXPECT_EQ(p.particle_count(), 30u + 5u);
  p.simulate(0.3f);  // past the second burst
  // The first 30 still count at 0.55 s on the cycle clock, though they live 0.5 s: their age
  // excludes the call that emitted them, so it is 0.3 s here.
  EXPECT_EQ(p.particle_count(), 35u + 10u + 6u);
  p.simulate(0.5f);  // everything so far dies; the cycle ends after 0.45 s more of emission
  EXPECT_NEAR(static_cast<double>(p.particle_count()), 9.0, 1.0);
  EXPECT_FALSE(p.is_emitting());
  EXPECT_TRUE(p.is_playing());
  p.simulate(0.6f);
  EXPECT_EQ(p.particle_count(), 0u);
  EXPECT_FALSE(p.is_playing()) << "a finished cycle with nothing left stops";
}

TEST_F(ParticleTest, GravityDragsAndStopLetsThemPlayOut) {
  ParticleSystem& p = make();
  p.play_on_awake = false;
  // The system already plays when make() returns, so clearing play_on_awake alone would come too
  // late.
  p.stop(true);
  p.gravity_modifier = 1.0f;
  p.start_speed = {0.0f, 0.0f};
  p.emit(3);
  p.simulate(1.0f);
  for (const auto& q : p.particles()) EXPECT_NEAR(q.velocity.y, -9.81f, 1e-3f);
  // This also proves the loop above looked at three particles and not at none.
  EXPECT_EQ(p.particle_count(), 3u) << "emit works while stopped";
  p.play();
  p.simulate(0.5f);
  EXPECT_GT(p.particle_count(), 3u);
  p.stop();
  const std::size_t left = p.particle_count();
  p.simulate(0.1f);
  EXPECT_EQ(p.particle_count(), left) << "no new ones once stopped";
  p.stop(true);
  EXPECT_EQ(p.particle_count(), 0u);
}

TEST_F(ParticleTest, FollowGameTimeSoATimeScaleOfZeroFreezesThem) {
  ParticleSystem& p = make();
  p.rate_over_time = 100.0f;
  step(0.5);
  const std::size_t n = p.particle_count();
  EXPECT_GT(n, 30u);
  engine().time().set_time_scale(0.0f);
  step(0.5);
  EXPECT_EQ(p.particle_count(), n);
  p.object().set_active(false);
  EXPECT_EQ(p.particle_count(), 0u) << "switched off clears";
}

}  // namespace
}  // namespace ks::test
