/*
 * Converts between world units, with y up, and target pixels, with y down, placing the camera's
 * position at the viewport's centre. The Vec3 versions count screen y from the bottom instead and
 * carry z through unchanged.
 */
#include "engine/render/Camera2D.h"

namespace tb {

Vec2 Camera2D::WorldToScreen(Vec2 world) const {
  const float ppu = pixelsPerUnit();
  const float cx = viewport_.x + viewport_.w * 0.5f;
  const float cy = viewport_.y + viewport_.h * 0.5f;
  return {cx + (world.x - position.x) * ppu, cy - (world.y - position.y) * ppu};
}

// Inverts WorldToScreen; it divides by pixelsPerUnit, which must not be zero.
Vec2 Camera2D::ScreenToWorld(Vec2 screen) const {
  const float ppu = pixelsPerUnit();
  const float cx = viewport_.x + viewport_.w * 0.5f;
  const float cy = viewport_.y + viewport_.h * 0.5f;
  return {position.x + (screen.x - cx) / ppu, position.y - (screen.y - cy) / ppu};
}

Vec3 Camera2D::WorldToScreenPoint(Vec3 world) const {
  const Vec2 s = WorldToScreen(world.xy());
  return {s.x, static_cast<float>(targetHeight()) - s.y, world.z};
}

Vec3 Camera2D::ScreenPointToWorld(Vec3 screenPoint) const {
  const Vec2 w = ScreenToWorld({screenPoint.x, static_cast<float>(targetHeight()) - screenPoint.y});
  return {w.x, w.y, screenPoint.z};
}

Mat4 Camera2D::ViewMatrix() const {
  const float ppu = pixelsPerUnit();
  Mat4 m;
  m.at(0, 0) = ppu;
  m.at(1, 1) = -ppu;
  m.at(0, 3) = viewport_.x + viewport_.w * 0.5f - position.x * ppu;
  // WorldToScreen multiplied out: cy - (y - position.y) * ppu is -ppu * y plus this constant.
  m.at(1, 3) = viewport_.y + viewport_.h * 0.5f + position.y * ppu;
  return m;
}

// Flips y: with a height of 960, 0 maps to 960 and 960 to 0.
Mat4 PixelView(int targetHeight) {
  Mat4 m;
  m.at(1, 1) = -1;
  m.at(1, 3) = static_cast<float>(targetHeight);
  return m;
}

}  // namespace tb
