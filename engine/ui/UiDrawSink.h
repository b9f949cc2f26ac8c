// What the UI asks of a renderer: a handful of shapes in local units under a
// transform, text runs and nested clip rectangles. DrawUi (UiDraw.h) walks
// the canvases and calls these; an adapter maps them onto the draw list.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/CanvasMath.h"

namespace tb {

class Canvas;
class Graphic;

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

/// A stretch of text in one colour (colour tags split a string into runs).
struct TextRun {
  std::string text;
  Color color;
  bool operator==(const TextRun&) const = default;
};

struct TextDraw {
  std::vector<TextRun> runs;
  Rect rect;  // local units; the text is aligned inside it
  float fontSize = 40;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  float outlineWidth = 0;  // canvas units; 0 = none
  Color outlineColor = Color::Black();
  Vec2 shadowOffset{0, 0};  // canvas units, y up; zero = none
  Color shadowColor{0, 0, 0, 0.35f};
  /// Font family (the render layer's FontFace order: Bold, ExtraBold, Black, Rounded).
  int fontFace = 2;
  /// Gap between wrapped lines, a multiple of the font's line height.
  float lineSpacing = 1;
};

/// Radial (360 degree) fill of a rectangle: the sector from startDeg sweeping
/// sweepDeg (negative: clockwise), cut to the rectangle. polygon is that
/// region, a fan around center; cornerRadius lets a sink draw round images as a
/// true pie.
struct RadialFillShape {
  Rect rect;
  Vec2 center;
  float cornerRadius = 0;
  float startDeg = 90;
  float sweepDeg = 0;
  std::vector<Vec2> polygon;
};

class UiDrawSink {
 public:
  virtual ~UiDrawSink() = default;
  /// A canvas begins; canvasToPixels maps canvas units to SDL pixels (top-left
  /// origin, y down).
  virtual void BeginCanvas(const Canvas& /*canvas*/, const Mat4& /*canvasToPixels*/) {}
  virtual void EndCanvas() {}
  /// Local units of the shapes that follow to canvas units.
  virtual void SetTransform(const Mat4& localToCanvas) = 0;
  virtual void FillRoundedRect(const Rect& r, float radius, Color c) = 0;
  virtual void StrokeRoundedRect(const Rect& r, float radius, Color c, float thickness) = 0;
  virtual void FillRadial(const RadialFillShape& shape, Color c) = 0;
  virtual void DrawText(const TextDraw& text) = 0;
  /// A named vector sprite fitted into r (aspect kept, centred), tinted.
  virtual void DrawSprite(const std::string& /*name*/, const Rect& /*r*/, Color /*tint*/) {}
  /// Clip in canvas units; the sink cuts it to the enclosing clip.
  virtual void PushClip(const Rect& canvasRect) = 0;
  virtual void PopClip() = 0;
  /// One graphic under the current transform: Graphic::Draw, unless the sink still holds what
  /// that graphic drew last frame in the same state.
  virtual void DrawGraphic(const Graphic& g, const Rect& local, const Mat4& toCanvas, float alpha);
};

}  // namespace tb
