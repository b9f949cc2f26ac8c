/*
 * Spawns, moves and draws short-lived particles. Play resets the cycle and emits the burst; Update
 * then adds the continuous emission, moves every particle and removes the expired ones, and Draw
 * turns age into size, colour and alpha through the curves. Emit also works on its own while the
 * emitter is stopped, but Update must still run for its particles to move and expire.
 */
#include "engine/render/Particles.h"

#include <algorithm>
#include <cmath>

#include "engine/render/DrawList.h"

namespace tb {

// Holds the end values outside the keys, and gives 1 without keys. Keys (0, 1) and (1, 0) at t =
// 0.25 give 0.75.
float Curve::Evaluate(float t) const {
  if (keys.empty()) return 1.0f;
  if (t <= keys.front().first) return keys.front().second;
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].first) {
      const auto& [t0, v0] = keys[i - 1];
      const auto& [t1, v1] = keys[i];
      return t1 > t0 ? Lerp(v0, v1, (t - t0) / (t1 - t0)) : v1;
    }
  }
  return keys.back().second;
}

void ParticleEmitter::Play() {
  playing_ = true;
  elapsed_ = 0;
  emitAccumulator_ = 0;
  Emit(settings.burstCount);
}

void ParticleEmitter::Stop(bool clear) {
  playing_ = false;
  if (clear) particles_.clear();
}

void ParticleEmitter::Emit(int count) {
  const EmitterSettings& s = settings;
  // At maxParticles the rest of the request is dropped, not postponed. The order of the rng_ calls
  // below decides what a seed produces, so moving one changes seeded runs.
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < s.maxParticles; ++i) {
    Particle p;
    const float dir = (s.angle + rng_.Range(-0.5f, 0.5f) * s.spread) * kDeg2Rad;
    const float speed = rng_.Range(s.speedMin, s.speedMax);
    p.velocity = {std::cos(dir) * speed, std::sin(dir) * speed};
    p.position = position;
    if (s.emitRadius > 0) {
      const float a = rng_.Range(0.0f, 2 * kPi);
      // The square root spreads points evenly over the disc's area: a quarter of them fall within
      // half the radius.
      const float r = s.emitRadius * std::sqrt(rng_.Value());
      p.position += Vec2{std::cos(a) * r, std::sin(a) * r};
    }
    // Kept above zero because Draw divides age by it.
    p.lifetime = std::max(1e-3f, rng_.Range(s.lifetimeMin, s.lifetimeMax));
    p.size = rng_.Range(s.sizeMin, s.sizeMax);
    p.rotation = rng_.Range(0.0f, 360.0f);
    p.spin = rng_.Range(s.spinMin, s.spinMax);
    p.color = s.randomizeColor ? Lerp(s.startColor, s.endColor, rng_.Value()) : s.startColor;
    particles_.push_back(p);
  }
}

void ParticleEmitter::Update(float dt) {
  if (dt < 0) return;
  const EmitterSettings& s = settings;
  if (playing_) {
    elapsed_ += dt;
    if (s.rate > 0) {
      // Carries the fraction over between steps: at rate 20 and dt 0.03 it reaches 0.6, then 1.2,
      // which emits one and keeps 0.2.
      emitAccumulator_ += s.rate * dt;
      const int n = static_cast<int>(emitAccumulator_);
      emitAccumulator_ -= static_cast<float>(n);
      Emit(n);
    }
    if (elapsed_ >= s.duration) {
      if (s.loop) {
        // Subtracting keeps the overrun, so cycles do not drift. One call ends at most one cycle.
        elapsed_ -= s.duration;
        Emit(s.burstCount);
      } else {
        playing_ = false;
      }
    }
  }
  // The floor of 0 makes a long step stop a particle instead of reversing it: drag 5 keeps half
  // the velocity at dt 0.1 and none at 0.3.
  const float keep = s.drag > 0 ? std::max(0.0f, 1.0f - s.drag * dt) : 1.0f;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity = (p.velocity + s.gravity * dt) * keep;
    p.position += p.velocity * dt;
    p.rotation += p.spin * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

void ParticleEmitter::Draw(DrawList& dl) const {
  const EmitterSettings& s = settings;
  for (const Particle& p : particles_) {
    const float t = Clamp01(p.age / p.lifetime);
    const float size = p.size * s.sizeOverLife.Evaluate(t);
    if (size <= 0) continue;
    Color c = s.randomizeColor ? p.color : Lerp(p.color, s.endColor, t);
    c.a *= Clamp01(s.alphaOverLife.Evaluate(t));
    if (c.a <= 0.004f) continue;
    switch (s.shape) {
      case ParticleShape::Circle:
        dl.AddCircle(p.position, size, c);
        break;
      case ParticleShape::Square: {
        const float a = p.rotation * kDeg2Rad;
        // v is u turned by 90 degrees, both of length size, so the square's side is twice size.
        const Vec2 u{std::cos(a) * size, std::sin(a) * size}, v{-u.y, u.x};
        const Vec2 pts[4] = {p.position - u - v, p.position + u - v, p.position + u + v, p.position - u + v};
        dl.AddConvexPolygon(pts, c);
        break;
      }
      case ParticleShape::Star: {
        // Four-point twinkle: long points, narrow waist.
        Vec2 pts[8];
        for (int k = 0; k < 8; ++k) {
          const float a = (p.rotation + 45.0f * k) * kDeg2Rad;
          const float r = (k % 2 == 0) ? size : size * 0.3f;
          pts[k] = p.position + Vec2{std::cos(a) * r, std::sin(a) * r};
        }
        dl.AddPolygon(pts, c);
        break;
      }
      case ParticleShape::Spark: {
        const Vec2 dir = p.velocity.Normalized();
        // The streak trails behind the particle and grows with speed: size 0.1 at speed 5 gives
        // 0.2 + 0.2 = 0.4 units.
        const float len = size * 2.0f + p.velocity.Length() * 0.04f;
        dl.AddLine(p.position - dir * len, p.position, c, size * 0.6f, true);
        break;
      }
    }
  }
}

}  // namespace tb
