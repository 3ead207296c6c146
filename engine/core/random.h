#pragma once
// The game's one source of randomness, seeded from the command line so runs can be repeated.
#include <cmath>
#include <cstdint>
#include <random>

namespace ks {

class Random {
 public:
  explicit Random(std::uint64_t seed = 0) : gen_(seed) {}
  void seed(std::uint64_t seed) { gen_.seed(seed); }
  /// Uniform in [lo, hi], both ends included.
  float range(float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, std::nextafter(hi, hi + 1.0f))(gen_);
  }
  /// Uniform integer in [lo, hi).
  int range(int lo, int hi) { return hi <= lo ? lo : std::uniform_int_distribution<int>(lo, hi - 1)(gen_); }
  float value() { return range(0.0f, 1.0f); }

 private:
  std::mt19937_64 gen_;
};

}  // namespace ks
