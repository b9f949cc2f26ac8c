#include "engine/skeleton/SkeletonRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Node.h"
#include "engine/skeleton/SkeletonComponents.h"

namespace tb {

namespace {

Color Swapped(Color c, const SkeletonDrawOptions& o) {
  constexpr float kEps = 1.0f / 512;
  for (const ColorSwap& s : o.colorSwaps)
    if (std::fabs(c.r - s.from.r) < kEps && std::fabs(c.g - s.from.g) < kEps && std::fabs(c.b - s.from.b) < kEps)
      return s.to.WithAlpha(c.a * s.to.a);
  return c;
}

Color Fill(const Primitive& p, Color tint, const SkeletonDrawOptions& o) {
  Color c = Swapped(p.fill, o);
  if (o.overlay.a > 0) {
    const float t = Clamp01(o.overlay.a);
    c = {Lerp(c.r, o.overlay.r, t), Lerp(c.g, o.overlay.g, t), Lerp(c.b, o.overlay.b, t), c.a};
  }
  return c * tint;
}

float OutlineWidth(const Primitive& p, const SkeletonDrawOptions& o) {
  return p.outlineWidth > 0 && p.outline.a > 0 ? p.outlineWidth * o.outlineScale : 0.0f;
}

// The shape grown (g > 0) or shrunk (g < 0) by g on every side.
void Silhouette(DrawList& list, const Primitive& p, float g, Color c) {
  switch (p.shape) {
    case Primitive::Shape::Circle:
      if (p.radius + g > 0) list.AddCircle(p.center, p.radius + g, c);
      break;
    case Primitive::Shape::Capsule:
      if (p.radius + g > 0) list.AddCapsule(p.from, p.to, p.radius + g, c);
      break;
    case Primitive::Shape::RoundedRect: {
      const Vec2 half{std::max(0.0f, p.size.x * 0.5f + g), std::max(0.0f, p.size.y * 0.5f + g)};
      if (half.x <= 0 || half.y <= 0) break;
      const float r = std::clamp(p.cornerRadius + g, 0.0f, std::min(half.x, half.y));
      if (p.rotation != 0) {
        list.PushTransform(Mat4::TRS({p.center, 0}, {0, 0, p.rotation}, Vec3::One()));
        list.AddRoundedRect(-half, half, r, c);
        list.PopTransform();
      } else {
        list.AddRoundedRect(p.center - half, p.center + half, r, c);
      }
      break;
    }
    case Primitive::Shape::Polygon:
      if (p.points.size() >= 3) list.AddPolygon(p.points, c);
      break;
  }
}

void DrawOutline(DrawList& list, const Primitive& p, Color tint, const SkeletonDrawOptions& o) {
  const float w = OutlineWidth(p, o);
  if (w <= 0 || p.shape == Primitive::Shape::Polygon) return;
  Silhouette(list, p, w * 0.5f, Swapped(p.outline, o) * tint);
}

// An outline at least this wide (pixels) hides the fill's edge, so the fill needs no fringe:
// a grown shape under the fill is opaque to half a pixel from its rim; a stroke over a
// polygon's edge is opaque for its width less one pixel.
constexpr float kHiddenUnderPx = 1.5f, kHiddenByStrokePx = 2.0f;

void DrawFill(DrawList& list, const Primitive& p, Color tint, const SkeletonDrawOptions& o) {
  const float w = OutlineWidth(p, o);
  const Color fill = Fill(p, tint, o);
  // The fill's edge lies on its own opaque outline (under it, or the stroke over it), so an
  // anti-aliased fringe there would only blend the fill into the outline colour.
  const float minPx = p.shape == Primitive::Shape::Polygon ? kHiddenByStrokePx : kHiddenUnderPx;
  const bool hidden = o.dropHiddenFringes && w * list.PixelScale() >= minPx && fill.a >= 1.0f &&
                      Swapped(p.outline, o).a * tint.a >= 1.0f && list.tint().a >= 1.0f;
  if (hidden) list.SetFringe(false);
  if (p.shape == Primitive::Shape::Polygon) {
    Silhouette(list, p, 0, fill);
    list.SetFringe(true);
    if (w > 0 && p.points.size() >= 3) list.AddPolygonOutline(p.points, Swapped(p.outline, o) * tint, w);
    return;
  }
  Silhouette(list, p, -w * 0.5f, fill);
  list.SetFringe(true);
}

// A limb segment: one round shape, so its outline can go under its neighbours' fills.
bool Joinable(const Attachment* a) {
  return a && a->primitives.size() == 1 &&
         (a->primitives[0].shape == Primitive::Shape::Capsule || a->primitives[0].shape == Primitive::Shape::Circle);
}

// Everything an attachment's picture depends on under this tint and these options.
uint64_t PictureKey(const Attachment& a, Color tint, const SkeletonDrawOptions& o) {
  uint64_t h = MixHash(UntexturedDrawSeed(), o.dropHiddenFringes ? 1 : 2);
  auto f = [&h](float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    h = MixHash(h, bits);
  };
  auto c = [&f](Color k) { f(k.r), f(k.g), f(k.b), f(k.a); };
  for (const Primitive& p : a.primitives) {
    h = MixHash(h, static_cast<uint64_t>(p.shape) + 16 * p.points.size());
    for (float v : {p.center.x, p.center.y, p.radius, p.from.x, p.from.y, p.to.x, p.to.y, p.size.x, p.size.y,
                    p.cornerRadius, p.rotation, OutlineWidth(p, o)})
      f(v);
    for (Vec2 q : p.points) f(q.x), f(q.y);
    c(Fill(p, tint, o));
    c(Swapped(p.outline, o) * tint);
  }
  return h;
}

}  // namespace

void DrawAttachment(DrawList& list, const Attachment& attachment, Color tint, const SkeletonDrawOptions& options) {
  for (const Primitive& p : attachment.primitives) {
    DrawOutline(list, p, tint, options);
    DrawFill(list, p, tint, options);
  }
}

int DrawSkeleton(DrawList& list, const Skeleton& skeleton, const SkeletonDrawOptions& options, SkeletonBakes* bakes) {
  const SkeletonData& data = skeleton.data();
  const int n = static_cast<int>(skeleton.slotCount());
  if (bakes) bakes->resize(static_cast<size_t>(n));
  int drawn = 0;
  const bool stamps = list.discStamps();
  list.SetDiscStamps(options.discStamps);
  for (int i = 0; i < n;) {
    const Slot& first = skeleton.slot(i);
    if (!first.attachment) {
      ++i;
      continue;
    }
    // Extend the run while each next slot is a single-shape segment on a child bone of the previous one.
    int end = i + 1;
    if (options.joinLimbOutlines && Joinable(first.attachment)) {
      while (end < n && Joinable(skeleton.slot(end).attachment) &&
             data.bones[data.slots[end].bone].parent == data.slots[end - 1].bone)
        ++end;
    }
    if (end - i == 1) {
      list.PushTransform(skeleton.bone(data.slots[i].bone).world.ToMat4());
      const Color tint = first.color * skeleton.color;
      // Its shapes fade one by one under a translucent colour: baked, they would fade as one.
      const bool baked = bakes && tint.a >= 1.0f && list.stampsAllowed() &&
                         (*bakes)[static_cast<size_t>(i)].DrawKeyed(
                             list, PictureKey(*first.attachment, tint, options),
                             [&](DrawList& bake) { DrawAttachment(bake, *first.attachment, tint, options); });
      if (!baked) DrawAttachment(list, *first.attachment, tint, options);
      list.PopTransform();
    } else {
      for (int pass = 0; pass < 2; ++pass)
        for (int s = i; s < end; ++s) {
          const Slot& slot = skeleton.slot(s);
          const Color tint = slot.color * skeleton.color;
          list.PushTransform(skeleton.bone(data.slots[s].bone).world.ToMat4());
          for (const Primitive& p : slot.attachment->primitives) {
            if (pass == 0)
              DrawOutline(list, p, tint, options);
            else
              DrawFill(list, p, tint, options);
          }
          list.PopTransform();
        }
    }
    drawn += end - i;
    i = end;
  }
  list.SetDiscStamps(stamps);
  return drawn;
}

SkeletonAnimation* SkeletonRenderer::animation() const { return node()->GetComponent<SkeletonAnimation>(); }

Mat4 SkeletonRenderer::DrawTransform() const {
  const Mat4& world = node()->localToWorld();
  const SkeletonAnimation* anim = animation();
  if (!anim || !anim->skeleton()) return world;
  return world * anim->skeleton()->rootTransform.Inverse().ToMat4();
}

void SkeletonRenderer::Draw(DrawList& list) {
  drawnSlots_ = 0;
  const SkeletonAnimation* anim = animation();
  if (!anim || !anim->skeleton()) return;
  drawnSlots_ = DrawSkeleton(list, *anim->skeleton(), options, &bakes_);
}

}  // namespace tb
