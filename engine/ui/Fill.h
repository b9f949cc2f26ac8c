// Geometry of partially filled images: horizontal bars and radial (360 degree)
// clocks. Radial angles are measured in the rectangle's normalised square, so
// one eighth of a fill always reaches a corner whatever the aspect.
#pragma once

#include "engine/ui/CanvasMath.h"
#include "engine/ui/UiDrawSink.h"

namespace tb {

enum class FillMethod { None, Horizontal, Radial360 };
/// Fill origins: horizontal Left 0, Right 1; radial Bottom 0, Right 1, Top 2,
/// Left 3.
constexpr int kFillOriginLeft = 0, kFillOriginRight = 1;
constexpr int kRadialOriginBottom = 0, kRadialOriginRight = 1,
              kRadialOriginTop = 2, kRadialOriginLeft = 3;

/// The filled part of a bar growing from the left (or right) edge.
Rect HorizontalFillRect(const Rect &r, float amount, bool fromRight = false);
/// The filled sector of r, starting at a radial origin.
RadialFillShape RadialFill360(const Rect &r, float amount, int origin = 2,
                              bool clockwise = true, float cornerRadius = 0);
/// Area of a simple polygon (positive for counter-clockwise points).
float PolygonArea(const std::vector<Vec2> &points);

} // namespace tb
