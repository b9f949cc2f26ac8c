// Size of the render target in pixels, set by the platform (window resize,
// headless surface). Input converts window coordinates with it and the UI
// canvas derives its expanded size from it.
#pragma once

namespace tb {

class Screen {
public:
  static int width() { return width_; }
  static int height() { return height_; }
  /// Window coordinates (what SDL mouse events carry) to pixels; differs on
  /// high-DPI displays.
  static float pointToPixelX() { return pointScaleX_; }
  static float pointToPixelY() { return pointScaleY_; }

  /// windowW/H: the window's size in SDL's window coordinates (0: same as the
  /// pixel size).
  static void SetSize(int pixelW, int pixelH, int windowW = 0,
                      int windowH = 0) {
    width_ = pixelW > 0 ? pixelW : 1;
    height_ = pixelH > 0 ? pixelH : 1;
    pointScaleX_ = windowW > 0 ? static_cast<float>(width_) / windowW : 1.0f;
    pointScaleY_ = windowH > 0 ? static_cast<float>(height_) / windowH : 1.0f;
  }
  static void Reset() { SetSize(540, 960); }

private:
  static inline int width_ = 540;
  static inline int height_ = 960;
  static inline float pointScaleX_ = 1;
  static inline float pointScaleY_ = 1;
};

} // namespace tb
