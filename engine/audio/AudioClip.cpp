/*
 * Reads, scales and stores mono clips in either of two forms, float `samples` or 16-bit `pcm`; a
 * non-empty `samples` marks the float form. Normalize therefore has to run before StoreAs16Bit,
 * while WriteWav takes either form through Decoded.
 */
#include "engine/audio/AudioClip.h"

#include "engine/audio/WavWriter.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tb {

std::vector<float> AudioClip::Decoded() const {
  if (!samples.empty()) return samples;
  std::vector<float> out(pcm.size());
  for (size_t i = 0; i < pcm.size(); ++i) out[i] = pcm[i] * (1.0f / kPcm16Scale);
  return out;
}

float AudioClip::Peak() const {
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  for (int16_t s : pcm) peak = std::max(peak, std::fabs(s * (1.0f / kPcm16Scale)));
  return peak;
}

void AudioClip::StoreAs16Bit() {
  // A clip already stored has no floats, so a second call must leave its `pcm` alone.
  if (samples.empty()) return;
  pcm.resize(samples.size());
  for (size_t i = 0; i < samples.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::lrint(std::clamp(samples[i], -1.0f, 1.0f) * kPcm16Scale));
  // Swapping with a temporary frees the memory, which clear() need not do.
  std::vector<float>().swap(samples);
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
  const std::vector<float> s = clip.Decoded();
  w.WriteMono(s.data(), s.size());
  return w.Close();
}

}  // namespace tb
