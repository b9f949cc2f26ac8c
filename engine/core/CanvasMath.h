// Canvas geometry shared by the UI, the scripted input and the game's
// world-to-canvas converter. The canvas is a 1080 x 1920 reference that
// expands along the screen's longer side: a screen taller than 9:16 gets a
// taller canvas, a wider one a wider canvas, and the scale is always
// screen width / canvas width. Canvas units have the origin at the centre
// and y up; screen points are pixels from the bottom-left, y up.
#pragma once

#include <algorithm>

#include "engine/core/Math.h"

namespace tb {

constexpr Vec2 kReferenceResolution{1080, 1920};

/// Axis-aligned rectangle.
struct Rect {
  Vec2 min, max;
  constexpr Vec2 size() const { return max - min; }
  constexpr float width() const { return max.x - min.x; }
  constexpr float height() const { return max.y - min.y; }
  constexpr Vec2 center() const { return (min + max) * 0.5f; }
  constexpr bool Contains(Vec2 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
  constexpr bool operator==(const Rect &) const = default;
  constexpr Rect Intersect(const Rect &o) const {
    Rect r{{std::max(min.x, o.min.x), std::max(min.y, o.min.y)},
           {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
    if (r.max.x < r.min.x)
      r.max.x = r.min.x;
    if (r.max.y < r.min.y)
      r.max.y = r.min.y;
    return r;
  }
  static constexpr Rect FromCenter(Vec2 c, Vec2 size) {
    return {c - size * 0.5f, c + size * 0.5f};
  }
};

/// Canvas size in canvas units for a screen of screenW x screenH pixels.
inline Vec2 CanvasSizeExpand(float screenW, float screenH,
                             Vec2 reference = kReferenceResolution) {
  if (screenW <= 0 || screenH <= 0)
    return reference;
  const float a = screenW / screenH;
  const float refAspect = reference.x / reference.y;
  Vec2 size = reference;
  if (a < refAspect)
    size.y = reference.x / a;
  if (a > refAspect)
    size.x = a * reference.y;
  return size;
}

/// Screen pixels per canvas unit.
inline float CanvasScaleExpand(float screenW, float screenH,
                               Vec2 reference = kReferenceResolution) {
  if (screenW <= 0 || screenH <= 0)
    return 1.0f;
  return screenW / CanvasSizeExpand(screenW, screenH, reference).x;
}

/// Screen point (pixels, bottom-left origin, y up) to canvas units relative to
/// the canvas centre.
inline Vec2 ScreenToCanvasExpand(Vec2 screen, float screenW, float screenH,
                                 Vec2 reference = kReferenceResolution) {
  const Vec2 size = CanvasSizeExpand(screenW, screenH, reference);
  const float s = screenW > 0 ? size.x / screenW : 1.0f;
  return {screen.x * s - size.x / 2, screen.y * s - size.y / 2};
}

/// Inverse of ScreenToCanvasExpand.
inline Vec2 CanvasToScreenExpand(Vec2 canvas, float screenW, float screenH,
                                 Vec2 reference = kReferenceResolution) {
  const Vec2 size = CanvasSizeExpand(screenW, screenH, reference);
  const float s = screenW > 0 ? screenW / size.x : 1.0f;
  return {(canvas.x + size.x / 2) * s, (canvas.y + size.y / 2) * s};
}

} // namespace tb
