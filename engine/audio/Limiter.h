// Limiter: the master bus's safety net. A look-ahead peak limiter: the signal
// is delayed by `lookahead` frames while the gain needed to keep each sample
// under the ceiling is known in advance, so the gain has already eased down
// when a peak comes out; it then recovers slowly. Nothing it outputs is ever
// above the ceiling, and a mix that stays under the ceiling passes unchanged
// (only delayed).
#pragma once

#include <cstddef>
#include <vector>

namespace tb {

class Limiter {
 public:
  /// `ceiling` is linear full scale (0.841 = -1.5 dBFS); `release` in seconds.
  explicit Limiter(int sampleRate, float ceiling = 0.841f, int lookahead = 64, float release = 0.08f);

  /// Limits `n` samples in place (the output lags the input by latency() frames).
  void Process(float* samples, int n);
  /// Frames the output lags the input.
  int latency() const { return lookahead_; }
  float ceiling() const { return ceiling_; }
  /// The gain applied to the last sample given out (1 while nothing is limited).
  float gain() const { return lastGain_; }

 private:
  float ceiling_;
  int lookahead_;
  float releaseCoef_;

  std::vector<float> delay_;  // the delayed signal, a ring of `lookahead` samples
  size_t delayAt_ = 0;

  // Running minimum of the wanted gain over the last lookahead + 1 samples: a ring of (serial, gain)
  // pairs kept increasing in gain from front to back.
  struct Entry {
    size_t serial;
    float gain;
  };
  std::vector<Entry> window_;
  size_t front_ = 0, count_ = 0;
  size_t serial_ = 0;

  float held_ = 1.0f;       // the minimum, after the slow release
  std::vector<float> box_;  // the last `lookahead` held gains, averaged into the applied gain
  size_t boxAt_ = 0;
  double boxSum_ = 0.0;
  float lastGain_ = 1.0f;
};

}  // namespace tb
