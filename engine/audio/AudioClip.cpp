#include "engine/audio/AudioClip.h"

#include "engine/audio/WavWriter.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tb {

float AudioClip::Peak() const {
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  return peak;
}

void AudioClip::Normalize(float peak) {
  const float current = Peak();
  if (current <= 0.0f) return;
  const float gain = peak / current;
  for (float& s : samples) s *= gain;
}

bool WriteWav(const AudioClip& clip, const std::string& path) {
  WavWriter w;
  if (!w.Open(path, clip.sampleRate, 1)) return false;
  w.WriteMono(clip.samples.data(), clip.samples.size());
  return w.Close();
}

}  // namespace tb
