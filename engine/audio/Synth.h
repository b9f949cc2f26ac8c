// A small sfxr-style effect synthesiser: one oscillator (square with duty,
// saw, sine, triangle or sample-and-hold noise), pitch slide and vibrato, a
// three-stage envelope with punch, a resonant low pass and a high pass, a
// repeat that restarts the pitch, and a one-step arpeggio. Parameters are in
// physical units (Hz, seconds, octaves per second) so a catalogue entry can be
// read and tuned by ear. Rendering is deterministic: noise comes from `seed`.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/audio/AudioClip.h"

namespace tb {

enum class Wave { Square, Saw, Sine, Noise, Triangle };

struct SynthParams {
  Wave wave = Wave::Square;
  float baseFreq = 440.0f;     // Hz at the start (noise: 32 new values per period)
  float minFreq = 0.0f;        // Hz; a downward slide ends the sound here (0: never)
  float slide = 0.0f;          // octaves per second
  float deltaSlide = 0.0f;     // change of slide, octaves per second per second
  float vibratoDepth = 0.0f;   // fraction of the frequency (0.05 = +-5 %)
  float vibratoSpeed = 0.0f;   // Hz
  float attack = 0.0f;         // s, linear rise to 1
  float sustain = 0.1f;        // s, from 1 + 2 * punch down to 1
  float punch = 0.0f;          // 0..1
  float decay = 0.2f;          // s, linear fall to 0
  float duty = 0.5f;           // high fraction of a square period, 0..1
  float dutySweep = 0.0f;      // change of duty per second
  float lowPass = 0.0f;        // Hz cutoff (0: off)
  float lowPassSweep = 0.0f;   // octaves per second
  float resonance = 0.0f;      // 0..1, low pass only
  float highPass = 0.0f;       // Hz cutoff (0: off)
  float highPassSweep = 0.0f;  // octaves per second
  float repeat = 0.0f;         // Hz: pitch, slide and arpeggio restart this often (0: off)
  float arpMul = 1.0f;         // frequency factor applied once, at arpTime
  float arpTime = 0.0f;        // s after each (re)start (0: no arpeggio)
  float volume = 0.7f;         // peak of the rendered clip
  uint32_t seed = 1;           // noise seed
};

/// Frames the envelope lasts at `sampleRate` (attack + sustain + decay, each rounded).
size_t EnvelopeFrames(const SynthParams& p, int sampleRate = kAudioSampleRate);

/// Renders one parameter set, normalised to p.volume.
AudioClip Synthesize(const SynthParams& p, std::string name = {}, int sampleRate = kAudioSampleRate);

/// One part of a layered sound: rendered on its own, then mixed in after `delay` seconds.
struct SynthLayer {
  SynthParams params;
  float delay = 0.0f;
};

/// Mixes layers (each at its own p.volume) into one clip normalised to `peak`.
AudioClip SynthesizeLayers(std::span<const SynthLayer> layers, std::string name, float peak = 0.8f,
                           int sampleRate = kAudioSampleRate);

/// Equal-tempered frequency of a MIDI note (69 = A4 = 440 Hz).
float NoteFreq(int midiNote);

}  // namespace tb
