// Seedable pseudo-random generators. Integer ranges are half-open [low, high):
// the upper bound is never drawn. Every generator made through Random::Make
// takes its seed from the run's seed, so a seeded run repeats bit for bit.
#pragma once

#include <cstdint>
#include <random>

namespace tb {

class Random {
 public:
  explicit Random(uint64_t seed) : engine_(seed) {}
  /// A generator seeded from the run's seed (or the clock when none was given).
  static Random Make();
  static void SetRunSeed(uint64_t seed) { runSeed_ = seed; hasRunSeed_ = true; counter_ = 0; }
  static void ClearRunSeed() { hasRunSeed_ = false; }

  /// Uniform integer in [low, high); returns low when high <= low.
  int Range(int low, int high) {
    if (high <= low) return low;
    std::uniform_int_distribution<int> d(low, high - 1);
    return d(engine_);
  }
  /// Uniform float in [low, high].
  float Range(float low, float high) {
    if (high <= low) return low;
    std::uniform_real_distribution<float> d(low, high);
    return d(engine_);
  }
  float Value() { return Range(0.0f, 1.0f); }
  void Seed(uint64_t s) { engine_.seed(s); }
  std::mt19937_64& engine() { return engine_; }

  /// The shared generator for engine code that has no generator of its own.
  static Random& Shared();

 private:
  std::mt19937_64 engine_;
  static inline uint64_t runSeed_ = 0;
  static inline bool hasRunSeed_ = false;
  static inline uint64_t counter_ = 0;
};

}  // namespace tb
