// 2D affine transform [a b x; c d y] used by the skeleton for bone and
// attachment placement. Converts to and from the engine's Mat4.
#pragma once

#include <cmath>

#include "engine/core/Math.h"

namespace tb {

struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1;  // linear part, columns are the x and y axes
  float x = 0, y = 0;                // translation

  /// Translate * rotate (degrees) * scale.
  static Affine2 TRS(Vec2 t, float degrees, Vec2 s) {
    const float r = degrees * kDeg2Rad;
    const float cs = std::cos(r), sn = std::sin(r);
    return {cs * s.x, -sn * s.y, sn * s.x, cs * s.y, t.x, t.y};
  }
  static Affine2 FromMat4(const Mat4& m) {
    return {m.at(0, 0), m.at(0, 1), m.at(1, 0), m.at(1, 1), m.at(0, 3), m.at(1, 3)};
  }
  Mat4 ToMat4() const {
    Mat4 m;
    m.at(0, 0) = a;
    m.at(0, 1) = b;
    m.at(1, 0) = c;
    m.at(1, 1) = d;
    m.at(0, 3) = x;
    m.at(1, 3) = y;
    return m;
  }

  Affine2 operator*(const Affine2& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d,     c * o.a + d * o.c,
            c * o.b + d * o.d, a * o.x + b * o.y + x, c * o.x + d * o.y + y};
  }
  Vec2 Apply(Vec2 p) const { return {a * p.x + b * p.y + x, c * p.x + d * p.y + y}; }
  Vec2 ApplyVector(Vec2 v) const { return {a * v.x + b * v.y, c * v.x + d * v.y}; }
  Vec2 Translation() const { return {x, y}; }
  /// Direction of the x axis, degrees.
  float Rotation() const { return std::atan2(c, a) * kRad2Deg; }
  float Determinant() const { return a * d - b * c; }
  Affine2 Inverse() const {
    const float det = Determinant();
    const float inv = std::fabs(det) > 1e-12f ? 1.0f / det : 0.0f;
    const float ia = d * inv, ib = -b * inv, ic = -c * inv, id = a * inv;
    return {ia, ib, ic, id, -(ia * x + ib * y), -(ic * x + id * y)};
  }
};

}  // namespace tb
