// Run-wide facts and requests: headless or windowed, and a request to end
// the run with an exit status (honoured by the frame loop after the frame).
#pragma once

#include <optional>

namespace tb {

class Application {
 public:
  static bool isHeadless() { return headless_; }
  static void SetHeadless(bool h) { headless_ = h; }
  /// Ends the run after the current frame.
  static void Quit(int exitCode = 0) {
    if (!quitCode_) quitCode_ = exitCode;
  }
  static std::optional<int> quitRequested() { return quitCode_; }
  static void Reset() {
    quitCode_.reset();
  }
  /// Frames a second the game asks for. A desktop window presents as fast
  /// as the display refreshes (vsync), which caps any higher target.
  static int targetFrameRate() { return targetFrameRate_; }
  static void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  /// Screen size in pixels of the drawable area (set by the platform each frame).
  static int screenWidth() { return width_; }
  static int screenHeight() { return height_; }
  static void SetScreenSize(int w, int h) {
    width_ = w;
    height_ = h;
  }

 private:
  static inline bool headless_ = true;
  static inline std::optional<int> quitCode_;
  static inline int targetFrameRate_ = -1;
  static inline int width_ = 540;
  static inline int height_ = 960;
};

}  // namespace tb
