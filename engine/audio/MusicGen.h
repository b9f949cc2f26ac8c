// Looping background music built from a note pattern: a lead and a bass line
// (MIDI notes per step) played by synthesiser voices, and a drum line of
// kick, snare and hat. Note tails that run past the end wrap to the start, so
// the clip loops without a seam.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/Synth.h"

namespace tb {

struct MusicPattern {
  static constexpr int kRest = -1;  // silence from this step
  static constexpr int kHold = -2;  // the previous note goes on

  float bpm = 124.0f;
  int stepsPerBeat = 2;   // 2: steps are eighth notes
  std::vector<int> lead;  // MIDI note, kRest or kHold per step
  std::vector<int> bass;  // same length as lead (or empty)
  std::string drums;      // per step: 'k' kick, 's' snare, 'h' hat, 'K' kick + hat, 'S' snare + hat, '.' none
  SynthParams leadVoice;  // baseFreq, sustain and decay are set per note
  SynthParams bassVoice;
  float leadGain = 0.5f;
  float bassGain = 0.45f;
  float drumGain = 0.4f;
  float peak = 0.5f;  // peak of the finished loop

  /// Steps of the loop (the longest line).
  size_t steps() const;
  /// Length of the loop in seconds.
  float length() const;
};

/// Renders the pattern as one seamless loop.
AudioClip GenerateMusic(const MusicPattern& pattern, std::string name, int sampleRate = kAudioSampleRate);

/// The game's theme: a cheerful 8-bar tune in C major (about 15 s).
MusicPattern CheerfulTheme();

}  // namespace tb
