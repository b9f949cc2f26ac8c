/*
 * Renders a parameter set to a mono clip in one loop over the samples. Each pass updates the
 * pitch, draws one oscillator value, sends it through the low pass and then the high pass, and
 * scales it by the envelope; fades and normalising follow once the length is settled. Layered
 * sounds render each part this way and add it into a shared buffer at its delay.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace tb {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Band-limited step correction; keeps square and saw edges from aliasing.
inline float PolyBlep(float t, float dt) {
  // t is the phase since a rising edge and dt the phase step per sample, so only samples next to
  // the edge change. At t = 0 the result is -1, which turns a level of +1 into 0, halfway up the
  // jump.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - dt) {
    t = (t - 1.0f) / dt;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}

// xorshift32: tiny, and identical on every platform.
inline float NextNoise(uint32_t& s) {
  // Zero would map to zero for good, so the state must start non-zero.
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return static_cast<float>(s >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

// sin(2 pi p) for p in [0, 1): folded to a quarter wave, then a 9th-order series (error below 4e-6).
inline float Sin2Pi(float p) {
  // With t = p - 0.5 the sine changes sign, hence the minus in the return: p = 0.25 gives y =
  // -pi/2 and a result of 1.
  float t = p - 0.5f;
  if (t > 0.25f)
    t = 0.5f - t;
  else if (t < -0.25f)
    t = -0.5f - t;
  const float y = kTwoPi * t;
  const float y2 = y * y;
  return -y * (1.0f + y2 * (-1.0f / 6 + y2 * (1.0f / 120 + y2 * (-1.0f / 5040 + y2 * (1.0f / 362880)))));
}

size_t Frames(float seconds, int rate) { return seconds > 0 ? static_cast<size_t>(std::lround(seconds * rate)) : 0; }

}  // namespace

float NoteFreq(int midiNote) { return 440.0f * std::exp2(static_cast<float>(midiNote - 69) / 12.0f); }

// Rounds each stage by itself, as Synthesize does, so the two totals agree; a clip cut short by
// minFreq has fewer frames.
size_t EnvelopeFrames(const SynthParams& p, int sampleRate) {
  return Frames(p.attack, sampleRate) + Frames(p.sustain, sampleRate) + Frames(p.decay, sampleRate);
}

AudioClip Synthesize(const SynthParams& p, std::string name, int sampleRate) {
  AudioClip clip;
  clip.name = std::move(name);
  clip.sampleRate = sampleRate;
  const size_t attackN = Frames(p.attack, sampleRate);
  const size_t sustainN = Frames(p.sustain, sampleRate);
  const size_t decayN = Frames(p.decay, sampleRate);
  const size_t total = attackN + sustainN + decayN;
  if (total == 0 || sampleRate <= 0) return clip;
  clip.samples.resize(total);

  const float sr = static_cast<float>(sampleRate);
  const float invSr = 1.0f / sr;
  const float nyquistCap = 0.45f * sr;
  // At least 1, because 0 means no repeat.
  const size_t repeatN = p.repeat > 0 ? std::max<size_t>(1, Frames(1.0f / p.repeat, sampleRate)) : 0;
  const size_t arpN = p.arpTime > 0 ? Frames(p.arpTime, sampleRate) : 0;

  // Pitch state, restarted by the repeat. The factor over baseFreq is kept in double: it is multiplied once
  // per sample for the whole clip.
  double pitch = 1.0;
  double slide = p.slide;
  const double deltaSlide = static_cast<double>(p.deltaSlide) / sr;
  const double ln2PerSample = std::numbers::ln2 / sr;
  float arp = 1.0f;
  size_t sinceRestart = 0;

  float phase = 0.0f;
  float vibPhase = 0.0f;
  float duty = std::clamp(p.duty, 0.0f, 1.0f);
  uint32_t noiseState = p.seed ? p.seed : 0x9E3779B9u;
  float noiseValue = NextNoise(noiseState);
  float noisePhase = 0.0f;

  // Low pass: topology-preserving state-variable filter (stable under sweeps).
  const bool lowPassOn = p.lowPass > 0.0f;
  // Damping runs from 2 at no resonance to 0.05 at full, so it stays positive.
  const float k = 2.0f - 1.95f * std::clamp(p.resonance, 0.0f, 1.0f);
  float lpCut = p.lowPass;
  float ic1 = 0.0f, ic2 = 0.0f;
  float g = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
  auto updateLowPass = [&] {
    // Only the clamped copy reaches tan, whose argument stays at or below 0.45 pi, short of the
    // pole at pi/2; lpCut itself may sweep beyond the limits.
    const float fc = std::clamp(lpCut, 10.0f, nyquistCap);
    g = std::tan(std::numbers::pi_v<float> * fc * invSr);
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  };
  // High pass: one pole.
  const bool highPassOn = p.highPass > 0.0f;
  float hpCut = p.highPass;
  float hpA = 0.0f, hpPrevIn = 0.0f, hpOut = 0.0f;
  auto updateHighPass = [&] {
    const float rc = 1.0f / (kTwoPi * std::clamp(hpCut, 1.0f, nyquistCap));
    hpA = rc / (rc + invSr);
  };
  if (lowPassOn) updateLowPass();
  if (highPassOn) updateHighPass();
  const float lpStep = std::exp2(p.lowPassSweep * invSr * 32.0f);
  const float hpStep = std::exp2(p.highPassSweep * invSr * 32.0f);

  const float invAttack = attackN ? 1.0f / static_cast<float>(attackN) : 0.0f;
  const float punchStep = sustainN ? 2.0f * p.punch / static_cast<float>(sustainN) : 0.0f;
  const float invDecay = decayN ? 1.0f / static_cast<float>(decayN) : 0.0f;
  size_t end = total;
  for (size_t i = 0; i < total; ++i) {
    // Phase, duty, filters and envelope carry on through a repeat. With arpN >= repeatN the count
    // is reset before it can match arpN, so the arpeggio does not sound.
    if (repeatN && sinceRestart >= repeatN) {
      pitch = 1.0;
      slide = p.slide;
      arp = 1.0f;
      sinceRestart = 0;
    }
    if (arpN && sinceRestart == arpN) arp = p.arpMul;
    ++sinceRestart;

    if (slide != 0.0 || deltaSlide != 0.0) {
      slide += deltaSlide;
      const double x = slide * ln2PerSample;  // exp(x) for tiny x
      pitch *= 1.0 + x * (1.0 + x * (0.5 + x * (1.0 / 6.0)));
    }
    float freq = p.baseFreq * static_cast<float>(pitch) * arp;
    // Tested before vibrato, so a vibrato dip cannot end the sound. If the first sample is already
    // too low, end is 0 and the clip is empty.
    if (p.minFreq > 0.0f && freq < p.minFreq) {
      end = i;
      break;
    }
    if (p.vibratoDepth > 0.0f) {
      vibPhase += p.vibratoSpeed * invSr;
      if (vibPhase >= 1.0f) vibPhase -= 1.0f;
      freq *= 1.0f + Sin2Pi(vibPhase) * p.vibratoDepth;
    }
    // The cap keeps dt at 0.45 or less, so one subtraction wraps the phase and the two PolyBlep
    // ranges do not overlap.
    freq = std::clamp(freq, 1.0f, nyquistCap);
    const float dt = freq * invSr;

    float v = 0.0f;
    switch (p.wave) {
      case Wave::Square: {
        duty = std::clamp(duty + p.dutySweep * invSr, 0.02f, 0.98f);
        v = phase < duty ? 1.0f : -1.0f;
        v += PolyBlep(phase, dt);
        // Phase since the falling edge: with duty 0.25, phase 0.1 gives -0.15, wrapped to 0.85.
        float fall = phase - duty;
        if (fall < 0.0f) fall += 1.0f;
        v -= PolyBlep(fall, dt);
        break;
      }
      case Wave::Saw:
        v = 1.0f - 2.0f * phase;
        v += PolyBlep(phase, dt);
        break;
      case Wave::Sine:
        v = Sin2Pi(phase);
        break;
      case Wave::Triangle:
        // Shifted a quarter period so it starts at zero, rising, like the sine.
        v = 4.0f * std::fabs((phase < 0.25f ? phase + 0.75f : phase - 0.25f) - 0.5f) - 1.0f;
        break;
      case Wave::Noise:
        noisePhase += 32.0f * dt;
        if (noisePhase >= 1.0f) {
          noisePhase -= std::floor(noisePhase);
          noiseValue = NextNoise(noiseState);
        }
        v = noiseValue;
        break;
    }
    phase += dt;
    if (phase >= 1.0f) phase -= 1.0f;

    if ((i & 31) == 0 && i > 0) {
      if (lowPassOn && p.lowPassSweep != 0.0f) {
        lpCut *= lpStep;
        updateLowPass();
      }
      if (highPassOn && p.highPassSweep != 0.0f) {
        hpCut *= hpStep;
        updateHighPass();
      }
    }
    if (lowPassOn) {
      const float v3 = v - ic2;
      const float v1 = a1 * ic1 + a2 * v3;
      const float v2 = ic2 + a2 * ic1 + a3 * v3;
      ic1 = 2.0f * v1 - ic1;
      ic2 = 2.0f * v2 - ic2;
      v = v2;
    }
    if (highPassOn) {
      hpOut = hpA * (hpOut + v - hpPrevIn);
      hpPrevIn = v;
      v = hpOut;
    }

    float env;
    // Punch starts the sustain at 1 + 2 * punch and falls to 1, where the decay takes over without
    // a step. A zero-length stage is not entered, so its zero factor goes unused.
    if (i < attackN) {
      env = static_cast<float>(i) * invAttack;
    } else if (i < attackN + sustainN) {
      env = 1.0f + static_cast<float>(attackN + sustainN - i) * punchStep;
    } else {
      env = static_cast<float>(total - i) * invDecay;
    }
    clip.samples[i] = v * env;
  }
  clip.samples.resize(end);
  if (end < total) {
    // Cut short where the slide reached minFreq: ease out over 2 ms rather than stop on a step.
    const size_t fade = std::min(end, static_cast<size_t>(sampleRate / 500));
    // Works back from the end: the last sample is multiplied by 0, the one before by 1 / fade.
    for (size_t i = 0; i < fade; ++i) clip.samples[end - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
  }
  // A sudden start clicks on small speakers; a 1 ms fade-in is too short to soften the attack.
  const size_t fade = std::min(clip.samples.size(), static_cast<size_t>(sampleRate / 1000));
  if (attackN < fade)
    for (size_t i = 0; i < fade; ++i) clip.samples[i] *= static_cast<float>(i) / static_cast<float>(fade);
  clip.Normalize(p.volume);
  return clip;
}

AudioClip SynthesizeLayers(std::span<const SynthLayer> layers, std::string name, float peak, int sampleRate) {
  AudioClip out;
  out.name = std::move(name);
  out.sampleRate = sampleRate;
  for (const SynthLayer& layer : layers) {
    // Each part is already scaled to its own volume, so those volumes set the balance between
    // layers.
    const AudioClip part = Synthesize(layer.params, {}, sampleRate);
    const size_t offset = Frames(layer.delay, sampleRate);
    // Grows with silence, so layers may come in any order of delay and leave gaps.
    if (out.samples.size() < offset + part.samples.size()) out.samples.resize(offset + part.samples.size(), 0.0f);
    for (size_t i = 0; i < part.samples.size(); ++i) out.samples[offset + i] += part.samples[i];
  }
  out.Normalize(peak);
  return out;
}

}  // namespace tb
