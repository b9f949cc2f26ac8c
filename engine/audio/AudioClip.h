// AudioClip: a mono float PCM sound, the unit the mixer plays. Every clip of
// the game is synthesised at start-up, so there is no decoder here. Clips are
// immutable once built and shared (ClipRef) between sources and the audio
// thread; a voice keeps its clip alive while it plays.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tb {

/// Rate of every clip and of the output device.
inline constexpr int kAudioSampleRate = 44100;

struct AudioClip {
  std::string name;
  int sampleRate = kAudioSampleRate;
  std::vector<float> samples;  // mono, nominally in [-1, 1]

  size_t frames() const { return samples.size(); }
  /// Length in seconds.
  float length() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.0f; }
  bool empty() const { return samples.empty(); }
  /// Largest absolute sample.
  float Peak() const;
  /// Scales the clip so its peak equals `peak` (a silent clip stays silent).
  void Normalize(float peak);
};

using ClipRef = std::shared_ptr<const AudioClip>;

/// Writes the clip as 16-bit mono PCM WAV (for listening to synthesised clips). Logs and returns false on failure.
bool WriteWav(const AudioClip& clip, const std::string& path);

}  // namespace tb
