/*
 * Builds affine matrices from Euler degrees and takes them apart again. RotationEuler and
 * EulerFromMatrix must keep the same Z-X-Y order, because world rotations pass through both.
 */
#include "engine/core/Math.h"

namespace tb {

Mat4 Mat4::RotationEuler(Vec3 e) {
  // R = Ry * Rx * Rz: roll first, then pitch, then yaw.
  const float cx = std::cos(e.x * kDeg2Rad), sx = std::sin(e.x * kDeg2Rad);
  const float cy = std::cos(e.y * kDeg2Rad), sy = std::sin(e.y * kDeg2Rad);
  const float cz = std::cos(e.z * kDeg2Rad), sz = std::sin(e.z * kDeg2Rad);
  Mat4 r;
  r.at(0, 0) = cy * cz + sy * sx * sz;
  r.at(0, 1) = -cy * sz + sy * sx * cz;
  r.at(0, 2) = sy * cx;
  r.at(1, 0) = cx * sz;
  r.at(1, 1) = cx * cz;
  r.at(1, 2) = -sx;
  r.at(2, 0) = -sy * cz + cy * sx * sz;
  r.at(2, 1) = sy * sz + cy * sx * cz;
  r.at(2, 2) = cy * cx;
  return r;
}

Mat4 Mat4::TRS(Vec3 t, Vec3 e, Vec3 s) {
  Mat4 r = RotationEuler(e);
  for (int row = 0; row < 3; ++row) {
    // Scaling columns, not rows, makes the scale act before the rotation.
    r.at(row, 0) *= s.x;
    r.at(row, 1) *= s.y;
    r.at(row, 2) *= s.z;
  }
  r.at(0, 3) = t.x;
  r.at(1, 3) = t.y;
  r.at(2, 3) = t.z;
  return r;
}

Mat4 Mat4::Inverse() const {
  // General affine inverse: invert the 3x3 block, then the translation.
  const float a = at(0, 0), b = at(0, 1), c = at(0, 2);
  const float d = at(1, 0), e = at(1, 1), f = at(1, 2);
  const float g = at(2, 0), h = at(2, 1), i = at(2, 2);
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const float det = a * A + b * B + c * C;
  Mat4 r;
  // A matrix flattened by a zero scale has no inverse; the answer is then the identity, without
  // the translation.
  if (std::fabs(det) < 1e-12f) return r;
  const float inv = 1.0f / det;
  r.at(0, 0) = A * inv;
  r.at(0, 1) = -(b * i - c * h) * inv;
  r.at(0, 2) = (b * f - c * e) * inv;
  r.at(1, 0) = B * inv;
  r.at(1, 1) = (a * i - c * g) * inv;
  r.at(1, 2) = -(a * f - c * d) * inv;
  r.at(2, 0) = C * inv;
  r.at(2, 1) = -(a * h - b * g) * inv;
  r.at(2, 2) = (a * e - b * d) * inv;
  const Vec3 t = Translation();
  // From p = M*q + t follows q = inv(M)*p - inv(M)*t, hence the negated column below.
  const Vec3 it = r.MultiplyVector(t);
  r.at(0, 3) = -it.x;
  r.at(1, 3) = -it.y;
  r.at(2, 3) = -it.z;
  return r;
}

Vec3 EulerFromMatrix(const Mat4& r) {
  // Inverse of RotationEuler: m12 = -sin(x).
  const float sx = -r.at(1, 2);
  float x, y, z;
  // Near a pitch of 90 degrees yaw and roll turn about the same axis, so roll is set to 0 and yaw
  // takes both: pitch 90, yaw 50, roll 20 reads back as 90, 30, 0.
  if (sx > 0.9999f || sx < -0.9999f) {
    x = sx > 0 ? 90.0f : -90.0f;
    y = std::atan2(-r.at(2, 0), r.at(0, 0)) * kRad2Deg;
    z = 0;
  } else {
    x = std::asin(sx) * kRad2Deg;
    y = std::atan2(r.at(0, 2), r.at(2, 2)) * kRad2Deg;
    z = std::atan2(r.at(1, 0), r.at(1, 1)) * kRad2Deg;
  }
  // Negative angles move up a full turn: -30 comes back as 330.
  auto wrap = [](float a) { return a < 0 ? a + 360.0f : a; };
  return {wrap(x), wrap(y), wrap(z)};
}

}  // namespace tb
