/*
 * Records vector shapes in a list and replays them into a DrawList, where later shapes land over
 * earlier ones. The builder methods each append one shape, store their arguments in its
 * general-purpose fields and return the sprite so calls chain; drawing and bounds then read those
 * fields back according to the shape's kind. Appending also stamps the sprite with a fresh version
 * number, which lets a cache such as VectorBake tell when a picture is stale. Sprites may hold
 * other sprites through shared pointers, so drawing, bounds and versions recurse into them. A
 * library of named sprites, shared by the whole program, sits at the end.
 */
#include "engine/render/VectorSprite.h"

#include <spdlog/spdlog.h>

#include <atomic>
#include <set>

namespace tb {

namespace {
// One counter serves all sprites, so a number handed out by an edit is larger than those given to
// any sprite before it.
std::atomic<uint64_t> gNextVersion{1};
}  // namespace

// Relaxed order is enough: the number only has to be unique, and no other data is published
// through it.
void VectorSprite::Touch() { version_ = gNextVersion.fetch_add(1, std::memory_order_relaxed); }

// The version travels with the shapes, so pictures cached under it still match the new owner. The
// source is left empty and usable, and takes a new number because the old one now names content it
// no longer has.
VectorSprite::VectorSprite(VectorSprite&& o) noexcept
    : shapes_(std::move(o.shapes_)), version_(o.version_), nested_(o.nested_) {
  o.shapes_.clear();
  o.nested_ = false;
  o.Touch();
}

VectorSprite& VectorSprite::operator=(VectorSprite&& o) noexcept {
  // Without this check a self-move would go on to clear the sprite's own shapes.
  if (this == &o) return *this;
  shapes_ = std::move(o.shapes_);
  version_ = o.version_;
  nested_ = o.nested_;
  o.shapes_.clear();
  o.nested_ = false;
  o.Touch();
  return *this;
}

// Gives the largest version among this sprite and those nested in it, at any depth. For example, a
// parent at 5 holding a child at 3 reports 5; once the child is edited and takes 9, the parent
// reports 9 though it was not touched itself.
uint64_t VectorSprite::version() const {
  // A nested sprite's edit takes a number above every earlier one, so the largest changes.
  uint64_t v = version_;
  if (!nested_) return v;
  for (const Shape& s : shapes_)
    if (s.kind == Kind::Sprite) v = std::max(v, s.sprite->version());
  return v;
}

// Starts a shape for the builders, which fill in the remaining fields through the returned
// reference before anything else is added.
VectorSprite::Shape& VectorSprite::Add(Kind k, Color c) {
  Touch();
  Shape& s = shapes_.emplace_back();
  s.kind = k;
  s.color = c;
  return s;
}

VectorSprite& VectorSprite::Rect(Vec2 min, Vec2 max, Color c) {
  Shape& s = Add(Kind::Rect, c);
  s.a = min;
  s.b = max;
  return *this;
}
VectorSprite& VectorSprite::Rect(Vec2 min, Vec2 max, const LinearGradient& g) {
  Shape& s = Add(Kind::RectGradient);
  s.a = min;
  s.b = max;
  s.gradient = g;
  return *this;
}
VectorSprite& VectorSprite::RectOutline(Vec2 min, Vec2 max, Color c, float thickness) {
  Shape& s = Add(Kind::RectOutline, c);
  s.a = min;
  s.b = max;
  s.thickness = thickness;
  return *this;
}
VectorSprite& VectorSprite::RoundedRect(Vec2 min, Vec2 max, float radius, Color c) {
  Shape& s = Add(Kind::RoundedRect, c);
  s.a = min;
  s.b = max;
  s.r0 = radius;
  return *this;
}
VectorSprite& VectorSprite::RoundedRect(Vec2 min, Vec2 max, float radius, const LinearGradient& g) {
  Shape& s = Add(Kind::RoundedRectGradient);
  s.a = min;
  s.b = max;
  s.r0 = radius;
  s.gradient = g;
  return *this;
}
VectorSprite& VectorSprite::RoundedRectOutline(Vec2 min, Vec2 max, float radius, Color c, float thickness) {
  Shape& s = Add(Kind::RoundedRectOutline, c);
  s.a = min;
  s.b = max;
  s.r0 = radius;
  s.thickness = thickness;
  return *this;
}
VectorSprite& VectorSprite::Circle(Vec2 center, float radius, Color c) {
  Shape& s = Add(Kind::Circle, c);
  s.a = center;
  s.r0 = radius;
  return *this;
}
VectorSprite& VectorSprite::CircleOutline(Vec2 center, float radius, Color c, float thickness) {
  Shape& s = Add(Kind::CircleOutline, c);
  s.a = center;
  s.r0 = radius;
  s.thickness = thickness;
  return *this;
}
VectorSprite& VectorSprite::Ellipse(Vec2 center, Vec2 radii, Color c) {
  Shape& s = Add(Kind::Ellipse, c);
  s.a = center;
  // For an ellipse b holds the two radii, not a second corner.
  s.b = radii;
  return *this;
}
VectorSprite& VectorSprite::Ring(Vec2 center, float innerRadius, float outerRadius, Color c, float startDeg,
                                 float endDeg) {
  Shape& s = Add(Kind::Ring, c);
  s.a = center;
  s.r0 = innerRadius;
  s.r1 = outerRadius;
  // Ring, arc and pie keep their angles in b: x is the start and y the end, in degrees.
  s.b = {startDeg, endDeg};
  return *this;
}
VectorSprite& VectorSprite::Arc(Vec2 center, float radius, float startDeg, float endDeg, Color c, float thickness) {
  Shape& s = Add(Kind::Arc, c);
  s.a = center;
  s.r0 = radius;
  s.b = {startDeg, endDeg};
  s.thickness = thickness;
  return *this;
}
VectorSprite& VectorSprite::Pie(Vec2 center, float radius, float startDeg, float endDeg, Color c) {
  Shape& s = Add(Kind::Pie, c);
  s.a = center;
  s.r0 = radius;
  s.b = {startDeg, endDeg};
  return *this;
}
VectorSprite& VectorSprite::Capsule(Vec2 a, Vec2 b, float radius, Color c) {
  Shape& s = Add(Kind::Capsule, c);
  s.a = a;
  s.b = b;
  s.r0 = radius;
  return *this;
}
VectorSprite& VectorSprite::Line(Vec2 a, Vec2 b, Color c, float thickness, bool roundCaps) {
  Shape& s = Add(Kind::Line, c);
  s.a = a;
  s.b = b;
  s.thickness = thickness;
  // The flags change meaning with the kind: here flag0 is round caps, while a polyline uses flag0
  // for closed and flag1 for round caps.
  s.flag0 = roundCaps;
  return *this;
}
VectorSprite& VectorSprite::Polyline(std::vector<Vec2> points, Color c, float thickness, bool closed, bool roundCaps) {
  Shape& s = Add(Kind::Polyline, c);
  s.points = std::move(points);
  s.thickness = thickness;
  s.flag0 = closed;
  s.flag1 = roundCaps;
  return *this;
}
VectorSprite& VectorSprite::ConvexPolygon(std::vector<Vec2> points, Color c) {
  Add(Kind::ConvexPolygon, c).points = std::move(points);
  return *this;
}
VectorSprite& VectorSprite::ConvexPolygon(std::vector<Vec2> points, const LinearGradient& g) {
  Shape& s = Add(Kind::ConvexPolygonGradient);
  s.points = std::move(points);
  s.gradient = g;
  return *this;
}
VectorSprite& VectorSprite::Polygon(std::vector<Vec2> points, Color c) {
  Add(Kind::Polygon, c).points = std::move(points);
  return *this;
}
VectorSprite& VectorSprite::Sprite(std::shared_ptr<const VectorSprite> sprite, const Mat4& local, Color tint) {
  // A null sprite is skipped without changing the version. Adding a sprite to itself is skipped
  // too, since drawing it, measuring it or asking its version would recurse without end.
  if (!sprite || sprite.get() == this) return *this;
  Shape& s = Add(Kind::Sprite, tint);
  nested_ = true;
  // The child is shared, not copied, so later edits to it show up here.
  s.sprite = std::move(sprite);
  s.local = local;
  return *this;
}

// Transform and tint are pushed once round all the shapes and popped in reverse. A nested sprite
// comes back through here with its own pair, so both stack with depth.
void VectorSprite::Draw(DrawList& dl, const Mat4& transform, Color tint) const {
  dl.PushTransform(transform);
  dl.PushTint(tint);
  for (const Shape& s : shapes_) DrawShape(dl, s);
  dl.PopTint();
  dl.PopTransform();
}

// Draws one shape under whatever transform and tint the list already has; an index past the end
// draws nothing.
void VectorSprite::DrawShape(DrawList& dl, size_t i) const {
  if (i < shapes_.size()) DrawShape(dl, shapes_[i]);
}

// Must read each field as the matching builder stored it; a new kind needs a case here and in
// bounds().
void VectorSprite::DrawShape(DrawList& dl, const Shape& s) const {
  switch (s.kind) {
    case Kind::Rect:
      dl.AddRect(s.a, s.b, s.color);
      break;
    case Kind::RectGradient:
      dl.AddRect(s.a, s.b, s.gradient);
      break;
    case Kind::RectOutline:
      dl.AddRectOutline(s.a, s.b, s.color, s.thickness);
      break;
    case Kind::RoundedRect:
      dl.AddRoundedRect(s.a, s.b, s.r0, s.color);
      break;
    case Kind::RoundedRectGradient:
      dl.AddRoundedRect(s.a, s.b, s.r0, s.gradient);
      break;
    case Kind::RoundedRectOutline:
      dl.AddRoundedRectOutline(s.a, s.b, s.r0, s.color, s.thickness);
      break;
    case Kind::Circle:
      dl.AddCircle(s.a, s.r0, s.color);
      break;
    case Kind::CircleOutline:
      dl.AddCircleOutline(s.a, s.r0, s.color, s.thickness);
      break;
    case Kind::Ellipse:
      dl.AddEllipse(s.a, s.b, s.color);
      break;
    case Kind::Ring:
      dl.AddRing(s.a, s.r0, s.r1, s.color, s.b.x, s.b.y);
      break;
    case Kind::Arc:
      dl.AddArc(s.a, s.r0, s.b.x, s.b.y, s.color, s.thickness);
      break;
    case Kind::Pie:
      dl.AddPie(s.a, s.r0, s.b.x, s.b.y, s.color);
      break;
    case Kind::Capsule:
      dl.AddCapsule(s.a, s.b, s.r0, s.color);
      break;
    case Kind::Line:
      dl.AddLine(s.a, s.b, s.color, s.thickness, s.flag0);
      break;
    case Kind::Polyline:
      dl.AddPolyline(s.points, s.color, s.thickness, s.flag0, s.flag1);
      break;
    case Kind::ConvexPolygon:
      dl.AddConvexPolygon(s.points, s.color);
      break;
    case Kind::ConvexPolygonGradient:
      dl.AddConvexPolygon(s.points, s.gradient);
      break;
    case Kind::Polygon:
      dl.AddPolygon(s.points, s.color);
      break;
    case Kind::Sprite:
      s.sprite->Draw(dl, s.local, s.color);
      break;
  }
}

// Box round all shapes in the sprite's own space, or a zero box at the origin when there are none.
// Strokes reach half their thickness past the path: a line from (0,0) to (10,0) of thickness 2
// gives (-1,-1) to (11,1).
Bounds2D VectorSprite::bounds() const {
  bool any = false;
  Bounds2D b{{0, 0}, {0, 0}};
  auto grow = [&](Vec2 p, float pad) {
    const Vec2 lo = p - Vec2{pad, pad}, hi = p + Vec2{pad, pad};
    // The first point replaces the starting box; merging with it would drag the origin into every
    // result.
    if (!any) {
      b = {lo, hi};
      any = true;
      return;
    }
    b.min = {std::min(b.min.x, lo.x), std::min(b.min.y, lo.y)};
    b.max = {std::max(b.max.x, hi.x), std::max(b.max.y, hi.y)};
  };
  for (const Shape& s : shapes_) {
    const float half = s.thickness * 0.5f;
    switch (s.kind) {
      case Kind::Rect:
      case Kind::RectGradient:
      case Kind::RoundedRect:
      case Kind::RoundedRectGradient:
      case Kind::RectOutline:
      case Kind::RoundedRectOutline:
        grow(s.a, half);
        grow(s.b, half);
        break;
      case Kind::Circle:
      case Kind::CircleOutline:
      case Kind::Pie:
        // A pie, like an arc below, counts as its full circle whatever its angles, so the box can
        // be larger than what is drawn.
        grow(s.a, s.r0 + half);
        break;
      case Kind::Ellipse:
        grow(s.a - s.b, 0);
        grow(s.a + s.b, 0);
        break;
      case Kind::Ring:
        // Taking the larger radius makes the order of the two irrelevant.
        grow(s.a, std::max(s.r0, s.r1));
        break;
      case Kind::Arc:
        grow(s.a, s.r0 + half);
        break;
      case Kind::Capsule:
        grow(s.a, s.r0);
        grow(s.b, s.r0);
        break;
      case Kind::Line:
        grow(s.a, half);
        grow(s.b, half);
        break;
      case Kind::Polyline:
      case Kind::ConvexPolygon:
      case Kind::ConvexPolygonGradient:
      case Kind::Polygon:
        for (Vec2 p : s.points) grow(p, half);
        break;
      case Kind::Sprite: {
        const Bounds2D sb = s.sprite->bounds();
        // All four corners are needed once the child is turned: for a square (0,0) to (2,2) at 45
        // degrees, min and max alone both land on x = 0, while the other two reach about 1.41 to
        // either side.
        for (Vec2 c : {sb.min, sb.max, Vec2{sb.min.x, sb.max.y}, Vec2{sb.max.x, sb.min.y}})
          grow(s.local.MultiplyPoint(c).xy(), 0);
        break;
      }
    }
  }
  return b;
}

namespace {
// Built on first use, so sprites can be registered even during static initialisation.
std::map<std::string, std::shared_ptr<const VectorSprite>>& Library() {
  static std::map<std::string, std::shared_ptr<const VectorSprite>> lib;
  return lib;
}
}  // namespace

// A name already taken gets the new sprite; holders of the old one keep it alive through their own
// pointers.
void SpriteLibrary::Register(const std::string& name, std::shared_ptr<const VectorSprite> sprite) {
  Library()[name] = std::move(sprite);
}

std::shared_ptr<const VectorSprite> SpriteLibrary::Find(const std::string& name) {
  auto it = Library().find(name);
  if (it != Library().end()) return it->second;
  // Each missing name is logged once per run, so a lookup repeated every frame does not flood the
  // log. Clear() leaves this set alone. The null returned can go straight to VectorSprite::Sprite,
  // which ignores it.
  static std::set<std::string> warned;
  if (warned.insert(name).second) spdlog::warn("render: no sprite named \"{}\"", name);
  return nullptr;
}

void SpriteLibrary::Clear() { Library().clear(); }

}  // namespace tb
