// AudioClip: a mono PCM sound, the unit the mixer plays. Every clip of the game
// is synthesised at start-up, so there is no decoder here. A clip is built and
// analysed as floats; the run's bank keeps it as 16-bit samples (half the
// memory, and no finer than what reaches the speaker). Clips are immutable
// once built and shared (ClipRef) between sources and the audio thread; a
// voice keeps its clip alive while it plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tb {

/// Rate of every clip and of the output device.
inline constexpr int kAudioSampleRate = 44100;
/// Full scale of a 16-bit stored sample.
inline constexpr float kPcm16Scale = 32767.0f;

struct AudioClip {
  std::string name;
  int sampleRate = kAudioSampleRate;
  std::vector<float> samples;  // mono, nominally in [-1, 1]
  std::vector<int16_t> pcm;    // the same at 16 bits once stored (then `samples` is empty)

  size_t frames() const { return samples.empty() ? pcm.size() : samples.size(); }
  /// Length in seconds.
  float length() const { return sampleRate > 0 ? static_cast<float>(frames()) / sampleRate : 0.0f; }
  bool empty() const { return frames() == 0; }
  /// Sample i as a float, whichever way the clip is stored.
  float Sample(size_t i) const { return samples.empty() ? pcm[i] * (1.0f / kPcm16Scale) : samples[i]; }
  /// Every sample as floats (a copy when stored at 16 bits).
  std::vector<float> Decoded() const;
  /// Largest absolute sample.
  float Peak() const;
  /// Scales the clip so its peak equals `peak` (a silent clip stays silent). Float clips only.
  void Normalize(float peak);
  /// Moves the float samples into 16-bit storage, rounded to the nearest step and held to full scale.
  void StoreAs16Bit();
};

using ClipRef = std::shared_ptr<const AudioClip>;

/// Writes the clip as 16-bit mono PCM WAV (for listening to synthesised clips). Logs and returns false on failure.
bool WriteWav(const AudioClip& clip, const std::string& path);

}  // namespace tb
