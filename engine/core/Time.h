// Frame time: scaled and unscaled delta, time scale, frame count.
#pragma once

#include <cstdint>

namespace tb {

class Time {
 public:
  static float deltaTime() { return delta_ * scale_; }
  static float unscaledDeltaTime() { return delta_; }
  static float timeScale() { return scale_; }
  static void SetTimeScale(float s) { scale_ = s < 0 ? 0 : s; }
  /// Seconds of scaled game time since the run started.
  static double time() { return time_; }
  static double unscaledTime() { return unscaledTime_; }
  static int64_t frameCount() { return frame_; }
  static float fixedDeltaTime() { return fixedDelta_; }
  static void SetFixedDeltaTime(float d) { fixedDelta_ = d; }

  /// Called by the frame loop at the start of every frame.
  static void BeginFrame(float unscaledDelta) {
    delta_ = unscaledDelta;
    time_ += static_cast<double>(unscaledDelta) * scale_;
    unscaledTime_ += unscaledDelta;
    ++frame_;
  }
  static void Reset() {
    delta_ = 0;
    scale_ = 1;
    time_ = 0;
    unscaledTime_ = 0;
    frame_ = 0;
    fixedDelta_ = 1.0f / 60.0f;
  }

 private:
  static inline float delta_ = 0;
  static inline float scale_ = 1;
  static inline double time_ = 0;
  static inline double unscaledTime_ = 0;
  static inline int64_t frame_ = 0;
  static inline float fixedDelta_ = 1.0f / 60.0f;
};

}  // namespace tb
