#include "engine/audio/Limiter.h"

#include <algorithm>
#include <cmath>

namespace tb {

Limiter::Limiter(int sampleRate, float ceiling, int lookahead, float release)
    : ceiling_(std::clamp(ceiling, 0.01f, 1.0f)),
      lookahead_(std::max(1, lookahead)),
      releaseCoef_(1.0f - std::exp(-1.0f / (std::max(0.001f, release) * static_cast<float>(std::max(1, sampleRate))))),
      delay_(static_cast<size_t>(lookahead_), 0.0f),
      window_(static_cast<size_t>(lookahead_) + 2),
      box_(static_cast<size_t>(lookahead_), 1.0f),
      boxSum_(static_cast<double>(lookahead_)) {}

void Limiter::Process(float* samples, int n) {
  const size_t L = static_cast<size_t>(lookahead_);
  const size_t cap = window_.size();
  const double invL = 1.0 / static_cast<double>(L);
  for (int i = 0; i < n; ++i) {
    const float x = samples[i];
    const float a = std::fabs(x);
    const float want = a > ceiling_ ? ceiling_ / a : 1.0f;

    // Running minimum over the window that holds the sample leaving the delay line now.
    auto slot = [&](size_t k) {
      const size_t at = front_ + k;
      return at >= cap ? at - cap : at;
    };
    while (count_ > 0 && window_[slot(count_ - 1)].gain >= want) --count_;
    window_[slot(count_)] = {serial_, want};
    ++count_;
    while (window_[front_].serial + L + 1 <= serial_) {
      if (++front_ == cap) front_ = 0;
      --count_;
    }
    ++serial_;
    const float minimum = window_[front_].gain;

    // Down at once to the minimum, back up slowly; averaging over the look-ahead then turns the drop into a
    // ramp that is complete by the time the peak leaves the delay line.
    held_ = std::min(minimum, held_ + (1.0f - held_) * releaseCoef_);
    boxSum_ += static_cast<double>(held_) - static_cast<double>(box_[boxAt_]);
    box_[boxAt_] = held_;
    if (++boxAt_ == L) boxAt_ = 0;
    const float gain = static_cast<float>(std::min(1.0, boxSum_ * invL));

    const float delayed = delay_[delayAt_];
    delay_[delayAt_] = x;
    if (++delayAt_ == L) delayAt_ = 0;
    lastGain_ = gain;
    // The average never exceeds the gain each sample needs; the clamp only covers rounding.
    samples[i] = std::clamp(delayed * gain, -ceiling_, ceiling_);
  }
}

}  // namespace tb
