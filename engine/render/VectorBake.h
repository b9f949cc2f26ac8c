// Baked vector pictures: a sprite that moves, turns or pulses every frame is tessellated afresh
// each time, and its triangles are most of what a frame sends. Rasterised once into an image at
// its pixel scale, it goes out as one textured quad under whatever transform it has now: the
// same picture within the width of its anti-aliasing fringe (bilinear reads of a turned image).
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

namespace tb {

class Image;
class VectorSprite;

/// Composites untextured triangles given in pixels (straight-alpha vertex colours, blended in
/// order as the GPU would, a pixel taken where its centre is covered) into a cleared RGBA
/// image. Its pixels come out straight; fully clear pixels take the colour of their covered
/// neighbours, so bilinear reads at the rim do not darken it.
void RasterizeTriangles(std::span<const Vertex> vertices, std::span<const int> indices, Image& out);

/// A drawer's use of baked pictures: call Draw each frame its inputs changed but its content
/// did not. It draws nothing and says false where a bake would not give the same picture
/// (a target that samples textures nearest, a scale or the camera still changing, a translucent
/// tint over overlapping shapes it cannot bake apart, a picture too big, 4 MiB of pictures
/// held), so the caller tessellates.
class VectorBake {
 public:
  bool Draw(DrawList& list, const VectorSprite& sprite, uint64_t version, const Mat4& local = Mat4());
  /// The same for a drawing of the caller's own, baked whole: `key` names everything `draw`
  /// puts in (shapes and colours). A picture already made is drawn once the key came two
  /// frames in a row; a new one is made after half a second of it, so a drawing whose colours
  /// change every frame (a flash) stays tessellated. Keyed pictures share one image, so many
  /// go out in one call. Under a translucent tint it says false: its shapes would fade apart.
  template <class DrawFn>
  bool DrawKeyed(DrawList& list, uint64_t key, DrawFn&& draw) {
    using Fn = std::remove_reference_t<DrawFn>;
    return DrawKeyed(
        list, key, [](void* f, DrawList& l) { (*static_cast<Fn*>(f))(l); }, &draw);
  }

  /// Pictures no drawer used for a while are dropped; call once a frame before drawing.
  static void Trim();
  /// Every baked picture dropped (tests, and leaving a scene for good).
  static void Clear();
  static size_t count();
  static size_t bytes();

 private:
  bool DrawKeyed(DrawList& list, uint64_t key, void (*draw)(void*, DrawList&), void* context);
  // False where the scale or the camera changed since the drawer's last call.
  bool Settled(const DrawList& list, int stepsPerOctave, int& bucket);

  int lastBucket_ = INT32_MIN;
  Mat4 lastView_;
  uint64_t lastKey_ = 0;
  int held_ = 0;  // frames in a row the key, the scale and the camera held
};

}  // namespace tb
