// Orthographic 2D camera. World units are y-up; orthographicSize is half the
// visible height in world units and the width follows the viewport's aspect.
//
// Two screen conventions, both in pixels of the whole render target:
//  - WorldToScreen / ScreenToWorld: SDL pixels, origin top-left, y grows DOWN
//    (what the renderer, mouse and touch events use).
//  - WorldToScreenPoint / ScreenPointToWorld: origin bottom-left, y grows UP
//    (what the canvas position converter works in).
#pragma once

#include "engine/core/Math.h"

namespace tb {

/// Pixel rectangle in SDL convention (x, y of the top-left corner).
struct Viewport {
  int x = 0, y = 0, w = 540, h = 960;
};

class Camera2D {
 public:
  Vec2 position{0, 0};
  float orthographicSize = 5.0f;
  Color backgroundColor = Color::Hex(0x8FD3FF);

  void SetViewport(Viewport v) { viewport_ = v; }
  /// Viewport covering a whole target of w x h pixels.
  void SetViewport(int w, int h) { viewport_ = {0, 0, w, h}; }
  const Viewport& viewport() const { return viewport_; }
  /// Height of the render target the viewport lives in; needed for the y-up convention.
  void SetTargetHeight(int h) { targetHeight_ = h; }
  int targetHeight() const { return targetHeight_ > 0 ? targetHeight_ : viewport_.y + viewport_.h; }

  float aspect() const { return viewport_.h > 0 ? static_cast<float>(viewport_.w) / viewport_.h : 1.0f; }
  /// Screen pixels per world unit.
  float pixelsPerUnit() const { return orthographicSize > 0 ? viewport_.h / (2.0f * orthographicSize) : 1.0f; }
  float halfWidth() const { return orthographicSize * aspect(); }
  /// Visible world rectangle.
  Vec2 worldMin() const { return {position.x - halfWidth(), position.y - orthographicSize}; }
  Vec2 worldMax() const { return {position.x + halfWidth(), position.y + orthographicSize}; }

  Vec2 WorldToScreen(Vec2 world) const;
  Vec2 ScreenToWorld(Vec2 screen) const;
  /// z carries the world z through unchanged.
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 ScreenPointToWorld(Vec3 screenPoint) const;

  /// World (y-up) to SDL pixels (y-down), the view a DrawList takes.
  Mat4 ViewMatrix() const;

 private:
  Viewport viewport_;
  int targetHeight_ = 0;
};

/// View for drawing straight in pixels with the origin at the bottom-left and y up.
Mat4 PixelView(int targetHeight);

}  // namespace tb
