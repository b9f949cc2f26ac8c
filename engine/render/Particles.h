// A small particle emitter: bursts and continuous emission, simulated in
// world units with gravity and drag, drawn as AA vector shapes into a
// DrawList. Enough for hit sparks, special deaths, a flame and coin sparkles.
// Each emitter owns a seeded generator, so a seeded run repeats exactly.
#pragma once

#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"

namespace tb {

class DrawList;

/// Piecewise-linear curve over normalised life 0..1.
struct Curve {
  std::vector<std::pair<float, float>> keys;  // (time, value), times ascending
  float Evaluate(float t) const;
  static Curve Constant(float v) { return {{{0.0f, v}}}; }
  static Curve Linear(float from, float to) { return {{{0.0f, from}, {1.0f, to}}}; }
};

enum class ParticleShape { Circle, Square, Star, Spark };

struct EmitterSettings {
  int burstCount = 0;     // emitted at once by Play
  float rate = 0;         // per second while playing
  float duration = 1.0f;  // seconds of continuous emission per cycle
  bool loop = false;
  int maxParticles = 512;

  float lifetimeMin = 0.5f, lifetimeMax = 1.0f;
  float speedMin = 1.0f, speedMax = 3.0f;
  float angle = 90.0f;    // direction of emission, degrees CCW from +x
  float spread = 360.0f;  // full width of the emission cone, degrees
  Vec2 gravity{0, -9.8f};
  float drag = 0;        // fraction of velocity lost per second
  float emitRadius = 0;  // spawn anywhere in this disc around the emitter
  Color startColor = Color::White();
  Color endColor = Color::White();       // colour at the end of life (alpha from the curve below)
  bool randomizeColor = false;           // pick between start and end colour once instead of fading
  float sizeMin = 0.1f, sizeMax = 0.2f;  // radius (circles) or half-size, world units
  Curve sizeOverLife = Curve::Constant(1);
  Curve alphaOverLife = Curve::Linear(1, 0);
  float spinMin = 0, spinMax = 0;  // degrees per second
  ParticleShape shape = ParticleShape::Circle;
};

struct Particle {
  Vec2 position, velocity;
  float age = 0, lifetime = 1;
  float size = 0.1f;
  float rotation = 0, spin = 0;
  Color color;
};

class ParticleEmitter {
 public:
  explicit ParticleEmitter(EmitterSettings s = {}, uint64_t seed = 1) : settings(std::move(s)), rng_(seed) {}

  EmitterSettings settings;
  Vec2 position{0, 0};  // where new particles spawn (world units)

  /// Starts a cycle: the burst, then continuous emission for `duration`.
  void Play();
  /// Stops emitting; live particles finish their lives unless clear is set.
  void Stop(bool clear = false);
  void Emit(int count);
  void Update(float dt);
  /// Draws the live particles under the list's current transform.
  void Draw(DrawList& list) const;

  bool isPlaying() const { return playing_; }
  /// Still emitting or with live particles.
  bool isAlive() const { return playing_ || !particles_.empty(); }
  size_t particleCount() const { return particles_.size(); }
  const std::vector<Particle>& particles() const { return particles_; }
  void Reseed(uint64_t seed) { rng_.Seed(seed); }

 private:
  std::vector<Particle> particles_;
  Random rng_;
  bool playing_ = false;
  float elapsed_ = 0, emitAccumulator_ = 0;
};

}  // namespace tb
