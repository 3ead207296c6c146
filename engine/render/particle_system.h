#pragma once
// CPU particles drawn as camera-facing squares or soft dots: fireworks, confetti, dirt thrown by a wheel.
// Simulated in game time on the frame hook (a time scale of 0 freezes them), drawn with the transparent
// objects by every camera that sees the object's layer.
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"

namespace ks {

class Material;

class ParticleSystem final : public Component {
 public:
  KS_COMPONENT(ParticleSystem)

  /// A value picked uniformly between min and max for each particle.
  struct Range {
    float min = 0.0f;
    float max = 0.0f;
  };
  /// `count` particles at once, `time` seconds into each cycle.
  struct Burst {
    float time = 0.0f;
    int count = 0;
  };
  enum class Shape { Cone, Sphere };

  struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec4 color{1.0f};
    float size = 1.0f;
    float rotation = 0.0f;  // radians, in the screen plane
    float age = 0.0f;
    float lifetime = 1.0f;
  };

  // --- main settings ---
  /// Length of one cycle in seconds; bursts repeat every cycle while looping.
  float duration = 5.0f;
  bool looping = true;
  bool play_on_awake = true;
  Range start_lifetime{5.0f, 5.0f};
  Range start_speed{5.0f, 5.0f};
  Range start_size{1.0f, 1.0f};
  /// Degrees, for square particles.
  Range start_rotation{0.0f, 0.0f};
  /// Each particle's colour is picked between these two.
  glm::vec4 start_color_a{1.0f};
  glm::vec4 start_color_b{1.0f};
  /// Multiplies the world's gravity (9.81 m/s² down).
  float gravity_modifier = 0.0f;
  /// Fraction of the speed lost per second.
  float drag = 0.0f;
  /// Particles stay where they were emitted when true; else they move with the object.
  bool world_space = true;
  bool use_unscaled_time = false;
  int max_particles = 1000;
  std::uint32_t random_seed = 0;  // 0: one from the engine's random source

  // --- emission and shape ---
  /// Particles per second while playing.
  float rate_over_time = 10.0f;
  std::vector<Burst> bursts;
  /// Cone: out along the object's +Z within `cone_angle` degrees; Sphere: in every direction.
  Shape shape = Shape::Cone;
  float cone_angle = 25.0f;
  /// Particles start this far from the centre at most.
  float shape_radius = 0.0f;

  // --- over the lifetime ---
  /// The colour at the end of the life, as a multiplier of the start colour (fades out by default).
  glm::vec4 end_color{1.0f, 1.0f, 1.0f, 0.0f};
  float end_size = 1.0f;  // multiplier of the start size

  // --- look ---
  /// Soft round dots when true; squares (confetti) when false.
  bool round = true;
  /// Optional: its colour multiplies the particles' and its main texture replaces the dot.
  std::shared_ptr<Material> material;

  /// Starts (or restarts after stop) emitting from the beginning of a cycle.
  void play();
  /// Stops emitting; live particles play out unless `clear` is set.
  void stop(bool clear = false);
  /// Removes every live particle.
  void clear() { particles_.clear(); }
  /// Emits `count` particles now, playing or not.
  void emit(int count);
  /// True from play() until stop(), or until a non-looping cycle has ended and its particles are gone.
  [[nodiscard]] bool is_playing() const { return playing_; }
  [[nodiscard]] bool is_emitting() const { return emitting_; }
  [[nodiscard]] std::size_t particle_count() const { return particles_.size(); }
  [[nodiscard]] const std::vector<Particle>& particles() const { return particles_; }
  /// Seconds into the current cycle.
  [[nodiscard]] float time() const { return time_; }

  /// Advances the simulation by `dt` seconds (the frame hook calls it with the frame's game time).
  void simulate(float dt);

  /// The share of particles every system emits over time and in bursts, set by the graphics quality (1:
  /// as asked; a burst of any size keeps at least one). emit() is not scaled.
  static inline float quality_scale = 1.0f;

  /// Live systems, in the order they came alive.
  [[nodiscard]] static const std::vector<ParticleSystem*>& all();

 protected:
  void on_awake() override;
  void on_enable() override;
  void on_update() override;
  void on_disable() override;

 private:
  float pick(Range r);
  void spawn();

  std::vector<Particle> particles_;
  std::mt19937 rng_;
  float time_ = 0.0f;
  float emit_debt_ = 0.0f;
  bool playing_ = false;
  bool emitting_ = false;
};

}  // namespace ks
