// VectorSprite: a picture recorded as a list of vector primitives in local
// units, made once at start-up and replayed into a DrawList each frame under
// a transform and a tint. The game's art is built from these (no image files
// ship). SpriteLibrary names them so components can share one drawing.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"
#include "engine/render/Font.h"

namespace tb {

class VectorSprite {
 public:
  VectorSprite() = default;
  VectorSprite(const VectorSprite&) = default;
  VectorSprite& operator=(const VectorSprite&) = default;
  // The moved-from sprite is left empty under a new version, so a drawer keeping its old
  // picture sees the change.
  VectorSprite(VectorSprite&& o) noexcept;
  VectorSprite& operator=(VectorSprite&& o) noexcept;

  // Recording; each returns *this so a drawing reads as one expression.
  VectorSprite& Rect(Vec2 min, Vec2 max, Color c);
  VectorSprite& Rect(Vec2 min, Vec2 max, const LinearGradient& g);
  VectorSprite& RectOutline(Vec2 min, Vec2 max, Color c, float thickness);
  VectorSprite& RoundedRect(Vec2 min, Vec2 max, float radius, Color c);
  VectorSprite& RoundedRect(Vec2 min, Vec2 max, float radius, const LinearGradient& g);
  VectorSprite& RoundedRectOutline(Vec2 min, Vec2 max, float radius, Color c, float thickness);
  VectorSprite& Circle(Vec2 center, float radius, Color c);
  VectorSprite& CircleOutline(Vec2 center, float radius, Color c, float thickness);
  VectorSprite& Ellipse(Vec2 center, Vec2 radii, Color c);
  VectorSprite& Ring(Vec2 center, float innerRadius, float outerRadius, Color c, float startDeg = 0,
                     float endDeg = 360);
  VectorSprite& Arc(Vec2 center, float radius, float startDeg, float endDeg, Color c, float thickness);
  VectorSprite& Pie(Vec2 center, float radius, float startDeg, float endDeg, Color c);
  VectorSprite& Capsule(Vec2 a, Vec2 b, float radius, Color c);
  VectorSprite& Line(Vec2 a, Vec2 b, Color c, float thickness, bool roundCaps = true);
  VectorSprite& Polyline(std::vector<Vec2> points, Color c, float thickness, bool closed = false,
                         bool roundCaps = true);
  VectorSprite& ConvexPolygon(std::vector<Vec2> points, Color c);
  VectorSprite& ConvexPolygon(std::vector<Vec2> points, const LinearGradient& g);
  VectorSprite& Polygon(std::vector<Vec2> points, Color c);
  /// Another sprite nested under a local transform (shared, not copied).
  VectorSprite& Sprite(std::shared_ptr<const VectorSprite> sprite, const Mat4& local = Mat4(),
                       Color tint = Color::White());

  /// Replays under the list's current transform times `transform`, tinted.
  void Draw(DrawList& list, const Mat4& transform = Mat4(), Color tint = Color::White()) const;
  /// Only the i-th recorded shape, under the list's state.
  void DrawShape(DrawList& list, size_t i) const;
  /// Holds other sprites (Sprite shapes).
  bool nested() const { return nested_; }
  /// Rough local bounds (strokes included), for culling and layout.
  Bounds2D bounds() const;
  size_t size() const { return shapes_.size(); }
  bool empty() const { return shapes_.empty(); }
  void Clear() {
    shapes_.clear();
    nested_ = false;
    Touch();
  }
  /// Changes with every edit, nested sprites' included, so drawers may keep last frame's
  /// triangles while it holds. Numbers are never reused by any sprite: an equal version is
  /// equal content (a copy shares its original's until either changes).
  uint64_t version() const;

 private:
  enum class Kind {
    Rect,
    RectGradient,
    RectOutline,
    RoundedRect,
    RoundedRectGradient,
    RoundedRectOutline,
    Circle,
    CircleOutline,
    Ellipse,
    Ring,
    Arc,
    Pie,
    Capsule,
    Line,
    Polyline,
    ConvexPolygon,
    ConvexPolygonGradient,
    Polygon,
    Sprite
  };
  struct Shape {
    Kind kind;
    Vec2 a, b;
    float r0 = 0, r1 = 0, thickness = 0;
    Color color;
    LinearGradient gradient;
    std::vector<Vec2> points;
    bool flag0 = false, flag1 = false;
    std::shared_ptr<const VectorSprite> sprite;
    Mat4 local;
  };
  Shape& Add(Kind k, Color c = Color::White());
  void DrawShape(DrawList& dl, const Shape& s) const;
  void Touch();
  std::vector<Shape> shapes_;
  uint64_t version_ = 0;  // 0: never drawn into (empty)
  bool nested_ = false;   // holds Sprite shapes, whose versions count too
};

/// Named sprites made at start-up.
class SpriteLibrary {
 public:
  static void Register(const std::string& name, std::shared_ptr<const VectorSprite> sprite);
  /// Null (and a logged warning, once per name) when missing.
  static std::shared_ptr<const VectorSprite> Find(const std::string& name);
  static void Clear();
};

}  // namespace tb
