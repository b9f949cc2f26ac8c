// Draws a posed skeleton as flat vector art: every visible slot's attachment
// (circles, capsules, rounded rectangles, polygons) in its fill colour with
// its dark outline, under the slot's bone.
//
// Outlines are drawn as the shape grown by half the outline width before the
// fill (polygons get a stroke on top instead), so edges stay clean at any
// zoom. Limb segments that hang one from the other (thigh then shin) share one
// outline pass: all their outlines first, then all their fills, so a bent knee
// reads as one limb with no seam and no gap.
//
// SkeletonRenderer is the component: it draws the SkeletonAnimation on its own
// node, sorted with the other Renderer2D components by sortingLayer and
// orderInLayer, tinted by `color`.
// It keeps baked pictures of the parts outside those chains (a head, a weapon):
// while the rig only moves them, each is one textured quad instead of its shapes.
#pragma once

#include <vector>

#include "engine/render/Renderer2D.h"
#include "engine/render/VectorBake.h"
#include "engine/skeleton/Skeleton.h"

namespace tb {

class SkeletonAnimation;

/// Replaces an authored colour (palette swap: one rig, teams in different colours).
struct ColorSwap {
  Color from, to;
};

struct SkeletonDrawOptions {
  /// Multiplies every authored outline width; 0 draws no outlines.
  float outlineScale = 1;
  /// One outline pass for chains of single-shape limb segments.
  bool joinLimbOutlines = true;
  /// A fill whose edge its own opaque outline hides goes without an anti-aliased fringe
  /// (a third fewer triangles); off: every fill carries one.
  bool dropHiddenFringes = true;
  /// Small round shapes as textured quads from the disc atlas (a few triangles each).
  bool discStamps = true;
  /// Fills blend towards rgb by a: hit flashes, frozen or shadowed actors.
  Color overlay = Color::Clear();
  /// Applied to fill and outline colours before the overlay and the tint.
  std::vector<ColorSwap> colorSwaps;
};

/// Draws one attachment in its bone's local units under the list's transform.
void DrawAttachment(DrawList& list, const Attachment& attachment, Color tint, const SkeletonDrawOptions& options = {});
/// A drawer's pictures of its rig's lone attachments (a weapon, a head, a hat), by slot: while
/// the rig only moves them, each goes out as one textured quad instead of its shapes.
using SkeletonBakes = std::vector<VectorBake>;
/// Draws every visible slot back to front; bone transforms are taken as local
/// units of the list's current transform. Returns the slots drawn. With `bakes`, attachments
/// that are not part of a limb chain are drawn from baked pictures where they can be.
int DrawSkeleton(DrawList& list, const Skeleton& skeleton, const SkeletonDrawOptions& options = {},
                 SkeletonBakes* bakes = nullptr);

class SkeletonRenderer : public Renderer2D {
  TB_COMPONENT(SkeletonRenderer)

 public:
  SkeletonDrawOptions options;

  /// The animation on the same node, or null.
  SkeletonAnimation* animation() const;
  void Draw(DrawList& list) override;
  /// The node's world transform with the skeleton's own placement taken out,
  /// so bones (already in world units) follow the node even if it moved after
  /// the last pose.
  Mat4 DrawTransform() const override;
  /// Slots drawn by the last Draw.
  int drawnSlots() const { return drawnSlots_; }

 private:
  int drawnSlots_ = 0;
  SkeletonBakes bakes_;
};

}  // namespace tb
