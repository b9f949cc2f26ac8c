// World point -> position on the 1080 x 1920 reference canvas that expands
// along the screen's longer side; used to fly icons from the battle to the HUD.
#pragma once

#include "engine/core/Math.h"

namespace tb {

class Camera2D;

class PositionConverter {
 public:
  /// Canvas position (relative to the canvas centre) of a world point seen by the main camera.
  static Vec2 WorldToCanvasCameraExpand(Vec3 position, float baseWidth = 1080, float baseHeight = 1920);
  /// The same through a given camera and screen size (tests, tools).
  static Vec2 WorldToCanvasCameraExpand(const Camera2D& camera, float screenW, float screenH, Vec3 position,
                                        float baseWidth = 1080, float baseHeight = 1920);
};

}  // namespace tb
