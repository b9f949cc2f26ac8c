/*
 * Computes the filled part of a rectangle as a narrower bar or as a polygon fan around the centre.
 * The radial version walks the rectangle's edge from the start angle to the end angle, adding the
 * corners it passes. Amounts are clamped to 0 to 1.
 */
#include "engine/ui/Fill.h"

#include <algorithm>
#include <cmath>

namespace tb {

Rect HorizontalFillRect(const Rect &r, float amount, bool fromRight) {
  const float w = r.width() * Clamp01(amount);
  if (fromRight)
    return {{r.max.x - w, r.min.y}, r.max};
  return {r.min, {r.min.x + w, r.max.y}};
}

namespace {
// Point on the boundary of the square [-1, 1]^2 in direction deg, then onto r.
Vec2 BoundaryPoint(const Rect &r, float deg) {
  const float a = deg * kDeg2Rad;
  float x = std::cos(a), y = std::sin(a);
  // The larger coordinate becomes 1 or -1, putting the point on the square's edge; sine and cosine
  // are never both zero, so the division holds.
  const float m = std::max(std::fabs(x), std::fabs(y));
  x /= m;
  y /= m;
  const Vec2 c = r.center(), h = r.size() * 0.5f;
  return {c.x + x * h.x, c.y + y * h.y};
}
} // namespace

RadialFillShape RadialFill360(const Rect &r, float amount, int origin,
                              bool clockwise, float cornerRadius) {
  static constexpr float kOriginDeg[4] = {270, 0, 90, 180};
  RadialFillShape s;
  s.rect = r;
  s.center = r.center();
  s.cornerRadius = cornerRadius;
  // The mask keeps the index within the table: origin 4 reads entry 0.
  s.startDeg = kOriginDeg[origin & 3];
  const float amt = Clamp01(amount);
  s.sweepDeg = (clockwise ? -360.0f : 360.0f) * amt;
  if (amt <= 0)
    return s;
  if (amt >= 1) {
    s.polygon = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
    return s;
  }
  s.polygon.push_back(s.center);
  s.polygon.push_back(BoundaryPoint(r, s.startDeg));
  // Corners lie at 45 + 90k degrees; add those the sweep passes, in sweep
  // order.
  const float dir = clockwise ? -1.0f : 1.0f;
  const float sweep = std::fabs(s.sweepDeg);
  std::vector<float> ahead;
  for (int k = 0; k < 4; ++k) {
    // Distance from the start to the corner along the sweep; 720 keeps fmod's input positive.
    // Clockwise from 90, the 45 degree corner is 45 ahead.
    float d =
        std::fmod(dir * (45.0f + 90.0f * k - s.startDeg) + 720.0f, 360.0f);
    if (d > 1e-4f && d < sweep - 1e-4f)
      ahead.push_back(d);
  }
  std::sort(ahead.begin(), ahead.end());
  for (float d : ahead)
    s.polygon.push_back(BoundaryPoint(r, s.startDeg + dir * d));
  s.polygon.push_back(BoundaryPoint(r, s.startDeg + s.sweepDeg));
  // Keep the fan counter-clockwise for sinks that care about winding.
  if (clockwise)
    std::reverse(s.polygon.begin() + 1, s.polygon.end());
  return s;
}

float PolygonArea(const std::vector<Vec2> &p) {
  float a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Vec2 u = p[i], v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a * 0.5f;
}

} // namespace tb
