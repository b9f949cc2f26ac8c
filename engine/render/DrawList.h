// DrawList: one frame's coloured (optionally textured) triangles, tagged with
// a sort key and drawn in (layer, order, depth) order, stable for equal keys.
//
// Everything added is in local units, y up. The current transform (model)
// maps local to world and the view maps world to SDL pixels (y down); points
// are taken to pixels when added, so the anti-aliasing fringe of the vector
// primitives is exactly one pixel wide at any zoom. Colours are straight
// alpha and multiplied by the current tint.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace tb {

class Image;
class Font;
struct TextStyle;
struct RetainedGeometry;

/// Same layout as SDL_Vertex, so the backend hands the buffer over as is. An untextured
/// vertex's uv is always (0, 0).
struct Vertex {
  float x, y;
  uint8_t r, g, b, a;
  float u, v;
};

/// Lower layer, then lower order, draws first; for equal layer and order the
/// larger depth (farther from a camera looking down +z) draws first.
struct SortKey {
  int layer = 0;
  int order = 0;
  float depth = 0;
  constexpr bool operator==(const SortKey&) const = default;
};
bool DrawsBefore(const SortKey& a, const SortKey& b);

struct DrawCommand {
  SortKey key;
  const Image* texture = nullptr;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  uint32_t seq = 0;  // insertion order, the tie-break
  // The vertices its indices use, [firstVertex, firstVertex + vertexCount): each command's
  // vertices follow each other in the list (vertexCount is filled by SortedCommands).
  uint32_t firstVertex = 0, vertexCount = 0;
  // A replay of kept geometry brings its hash and box along: while it is all the command
  // holds (keptIndices and keptVertices reach its whole range), keptHash and the kept box are
  // the command's own, and its bytes need not be read again to compare it with last frame.
  uint64_t keptHash = 0;
  uint32_t keptIndices = 0, keptVertices = 0;
  float keptX0 = 0, keptY0 = 0, keptX1 = 0, keptY1 = 0;
};

/// What a draw puts on screen, for comparing it with the same draw a frame earlier: `seed`
/// (its texture), its triangles' indices taken from its first vertex, and its vertices' bytes.
uint64_t HashDraw(uint64_t seed, std::span<const int> relIndices, std::span<const Vertex> vertices);
uint64_t MixHash(uint64_t h, uint64_t w);
/// The seed of an untextured draw.
inline uint64_t UntexturedDrawSeed() { return MixHash(0, 0); }

/// Colour ramp along the segment from -> to (local units), clamped at both ends.
struct LinearGradient {
  Vec2 from, to;
  Color a, b;
  Color At(Vec2 p) const;
  /// a at the bottom edge, b at the top edge of [min, max].
  static LinearGradient Vertical(Vec2 min, Vec2 max, Color bottom, Color top) {
    return {{min.x, min.y}, {min.x, max.y}, bottom, top};
  }
  static LinearGradient Horizontal(Vec2 min, Vec2 max, Color left, Color right) {
    return {{min.x, min.y}, {max.x, min.y}, left, right};
  }
};

class DrawList {
 public:
  DrawList();

  /// Drops all geometry and resets transform, tint and key (the view stays).
  void Clear();
  /// Clear, and give back the buffers' room: they keep the size of the biggest frame drawn,
  /// which a list reused across scenes need not keep for the next one.
  void ReleaseMemory() {
    Clear();
    for (auto* v : {&tmpLocal_, &tmpPx_}) std::vector<Vec2>().swap(*v);
    std::vector<Vertex>().swap(vertices_);
    std::vector<int>().swap(indices_);
    std::vector<int>().swap(tmpTris_);
    std::vector<DrawCommand>().swap(commands_);
    std::vector<Color>().swap(tmpColors_);
  }

  // --- state -------------------------------------------------------------
  void SetView(const Mat4& view);
  const Mat4& view() const { return view_; }
  void SetTransform(const Mat4& model);
  const Mat4& transform() const { return model_; }
  /// Multiplies the current transform by m; undo with PopTransform.
  void PushTransform(const Mat4& m);
  void PopTransform();
  void SetTint(Color c) { tint_ = c; }
  Color tint() const { return tint_; }
  void PushTint(Color c);
  void PopTint();
  void SetSortKey(SortKey k) { key_ = k; }
  const SortKey& sortKey() const { return key_; }
  /// Off: fills get no anti-aliased fringe, their edge is hard at the shape's true edge. For a
  /// fill lying on something that already hides its edge (an outline under it): a third of
  /// the triangles. Clear turns it back on.
  void SetFringe(bool on) { fringe_ = on; }
  bool fringe() const { return fringe_; }
  /// On: small fringed circles, capsules and rounded rectangles' corners go out as a few
  /// textured quads cut from a ready-made atlas of anti-aliased discs instead of tens of
  /// triangles each: the same shape within the width of the fringe. For drawings redone every frame (animated rigs);
  /// retained geometry stays untextured. Clear turns it back off.
  void SetDiscStamps(bool on) { discStamps_ = on; }
  bool discStamps() const { return discStamps_; }
  /// Off: SetDiscStamps has no effect and no drawer puts baked pictures in (VectorBake). For
  /// targets that sample textures nearest, where a stamp's rim comes out jagged. Kept by Clear.
  void AllowDiscStamps(bool on) { stampsAllowed_ = on; }
  bool stampsAllowed() const { return stampsAllowed_; }
  /// Pixels per local unit under the current transform and view (geometric mean of the axes).
  float PixelScale() const { return pixelScale_; }
  /// Local point to SDL pixels.
  Vec2 ToPixels(Vec2 local) const;
  /// View times transform: with the tint and the fringe switch, all the state a vector
  /// primitive's triangles depend on.
  const Mat4& combined() const { return combined_; }

  // --- raw geometry --------------------------------------------------------
  /// Triangles in local units; colors and uvs have one entry per position (or colors one for all).
  void AddTriangles(std::span<const Vec2> positions, std::span<const Color> colors, std::span<const int> indices,
                    const Image* texture = nullptr, std::span<const Vec2> uvs = {});
  /// Textured quad; uv (0,0) is the image's top-left, drawn at (min.x, max.y).
  void AddImage(const Image* image, Vec2 min, Vec2 max, Color tint = Color::White(), Vec2 uv0 = {0, 0},
                Vec2 uv1 = {1, 1});
  /// Quad given by its four corners in pixels (already transformed), for text and particles.
  void AddQuadPixels(const Image* texture, const Vec2 px[4], const Vec2 uv[4], Color c);

  // --- anti-aliased vector primitives (local units, angles in degrees CCW from +x) ---
  void AddRect(Vec2 min, Vec2 max, Color c);
  void AddRect(Vec2 min, Vec2 max, const LinearGradient& g);
  void AddRectOutline(Vec2 min, Vec2 max, Color c, float thickness);
  void AddRoundedRect(Vec2 min, Vec2 max, float radius, Color c);
  void AddRoundedRect(Vec2 min, Vec2 max, float radius, const LinearGradient& g);
  void AddRoundedRectOutline(Vec2 min, Vec2 max, float radius, Color c, float thickness);
  void AddCircle(Vec2 center, float radius, Color c);
  void AddCircleOutline(Vec2 center, float radius, Color c, float thickness);
  void AddEllipse(Vec2 center, Vec2 radii, Color c);
  /// Band between two radii; a full ring when the sweep is 360 degrees.
  void AddRing(Vec2 center, float innerRadius, float outerRadius, Color c, float startDeg = 0, float endDeg = 360);
  /// Stroked arc with round caps.
  void AddArc(Vec2 center, float radius, float startDeg, float endDeg, Color c, float thickness);
  /// Sector ("pie slice") of a disc.
  void AddPie(Vec2 center, float radius, float startDeg, float endDeg, Color c);
  void AddCapsule(Vec2 a, Vec2 b, float radius, Color c);
  void AddLine(Vec2 a, Vec2 b, Color c, float thickness, bool roundCaps = true);
  /// Thick polyline; open ones get round caps when asked, closed ones are a loop.
  void AddPolyline(std::span<const Vec2> points, Color c, float thickness, bool closed = false, bool roundCaps = true);
  void AddConvexPolygon(std::span<const Vec2> points, Color c);
  void AddConvexPolygon(std::span<const Vec2> points, const LinearGradient& g);
  /// Simple (non self-intersecting) polygon, concave allowed; ear clipping.
  void AddPolygon(std::span<const Vec2> points, Color c);
  void AddPolygonOutline(std::span<const Vec2> points, Color c, float thickness) {
    AddPolyline(points, c, thickness, true);
  }

  // --- text (engine/render/Text.cpp) ---------------------------------------
  /// Draws text with its anchor at pos; returns the advance box size in local units.
  Vec2 AddText(Font& font, std::string_view text, Vec2 pos, const TextStyle& style);

  // --- pixel-space building blocks (public for particles and custom effects) ---
  /// Fills a polygon given in pixels with a 1-px fringe; tris index into px (a fan when empty).
  void FillPixels(std::span<const Vec2> px, std::span<const Color> colors, std::span<const int> tris = {});
  /// Strokes a polyline given in pixels (butt ends), thickness in pixels.
  void StrokePixels(std::span<const Vec2> px, Color c, float thickness, bool closed);

  /// A pixel box a command paints opaque (inside a solid, upright rectangle), so what the
  /// commands before it draw there does not show. `seq` names the command.
  struct Occluder {
    uint32_t seq = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };
  const std::vector<Occluder>& occluders() const { return occluders_; }

  // --- retained geometry ---------------------------------------------------
  // Most of a scene looks the same as last frame, and tessellating it again is most of the
  // frame's own work. A drawer takes a Mark, draws, keeps what it added with CaptureSince,
  // and while its inputs hold still appends that with Replay: the same bytes drawing would
  // give, rebased to where the list is now and under the current sort key.
  struct Mark {
    size_t vertices = 0, indices = 0, commands = 0, occluders = 0;
    uint32_t openCommandIndices = 0;  // index count of the command open at the mark
    size_t modelDepth = 0, tintDepth = 0;
    Mat4 combined;
    Color tint;
    SortKey key;
    bool fringe = true;
  };
  Mark MarkHere() const;
  /// Copies what was added since m into out. Refuses (false, out emptied) what a replay could
  /// not give back exactly: textured geometry, more than one command, a changed state.
  bool CaptureSince(const Mark& m, RetainedGeometry& out) const;
  /// Appends a capture as if drawn again here with the state it was taken under.
  void Replay(RetainedGeometry& g);

  // --- results -------------------------------------------------------------
  const std::vector<Vertex>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }
  const std::vector<DrawCommand>& commands() const { return commands_; }
  /// Commands in draw order, with their vertex ranges.
  std::vector<DrawCommand> SortedCommands() const;
  size_t triangleCount() const { return indices_.size() / 3; }
  /// Trades its vertices and indices for these buffers' (for a consumer that takes them
  /// instead of copying); the commands stay, so Clear follows.
  void SwapGeometry(std::vector<Vertex>& vertices, std::vector<int>& indices) {
    vertices_.swap(vertices);
    indices_.swap(indices);
  }

 private:
  void UpdateCombined();
  void Begin(const Image* texture);  // opens or continues the command for (key_, texture)
  int Push(Vec2 px, Color c, Vec2 uv = {});
  int Segments(float radiusPx, float sweepDeg) const;
  void ArcPoints(std::vector<Vec2>& out, Vec2 center, Vec2 radii, float startDeg, float endDeg, int segs) const;
  void RoundedRectPoints(std::vector<Vec2>& out, Vec2 min, Vec2 max, float radius) const;
  void FillLocal(std::span<const Vec2> local, Color c);
  void FillLocal(std::span<const Vec2> local, const LinearGradient& g);
  void ThickStrokeRound(std::span<const Vec2> px, Color c, float thickness, bool roundCaps);
  void NoteOccluder(Vec2 min, Vec2 max, float inset, Color c);
  // false: not stampable here
  bool StampRounded(Vec2 origin, Vec2 t, Vec2 n, float len, float wid, float radius, Color c);

  Mat4 view_, model_, combined_;
  float pixelScale_ = 1;
  std::vector<Mat4> modelStack_;
  Color tint_;
  std::vector<Color> tintStack_;
  SortKey key_;
  bool fringe_ = true;
  bool discStamps_ = false;
  bool stampsAllowed_ = true;
  std::vector<Vertex> vertices_;
  std::vector<int> indices_;
  std::vector<DrawCommand> commands_;
  std::vector<Occluder> occluders_;
  // Scratch buffers reused between calls.
  std::vector<Vec2> tmpLocal_, tmpPx_;
  std::vector<Color> tmpColors_;
  std::vector<int> tmpTris_;
};

/// One drawer's output from DrawList::CaptureSince: untextured triangles under one command.
struct RetainedGeometry {
  std::vector<Vertex> vertices;               // in pixels, tint applied
  std::vector<int> indices;                   // from the first vertex, plus base
  std::vector<DrawList::Occluder> occluders;  // seq left 0, set to the command's on replay
  // Where its first vertex went at the last replay: most frames it goes there again.
  int base = 0;
  uint64_t hash = 0;                     // HashDraw of it as an untextured draw
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // its vertices' box
  void Clear() {
    vertices.clear();
    indices.clear();
    occluders.clear();
    hash = 0;
    base = 0;
  }
  void Release() {
    std::vector<Vertex>().swap(vertices);
    std::vector<int>().swap(indices);
    std::vector<DrawList::Occluder>().swap(occluders);
    hash = 0;
    base = 0;
  }
  size_t bytes() const {
    return vertices.capacity() * sizeof(Vertex) + indices.capacity() * sizeof(int) +
           occluders.capacity() * sizeof(DrawList::Occluder);
  }
};

/// A drawer's memory of its last output. `content` names what it draws and `version` the
/// content's state (any edit changes one of them), `variant` anything else of its own that
/// changes the picture (flips); the list's transform, tint and fringe are compared too.
/// It keeps one capture; a drawer whose inputs change every frame (moving, animating) stops
/// recording after two misses in a row, until they hold still for a frame again.
class RetainedDraw {
 public:
  // A copied drawer (a template's instance) starts with nothing kept: its picture is its own.
  RetainedDraw() = default;
  RetainedDraw(const RetainedDraw&) {}
  RetainedDraw& operator=(const RetainedDraw& o) {
    if (this != &o) Release();
    return *this;
  }

  template <class DrawFn>
  void Draw(DrawList& list, const void* content, uint64_t version, uint32_t variant, DrawFn&& draw) {
    Draw(list, content, version, variant, draw, [] { return false; });
  }
  /// `moving` is tried first while the inputs change every frame but the content holds (the
  /// drawer is moved, turned or tinted): it draws and says true, or draws nothing.
  template <class DrawFn, class MovingFn>
  void Draw(DrawList& list, const void* content, uint64_t version, uint32_t variant, DrawFn&& draw, MovingFn&& moving) {
    if (!enabled_) {
      draw();
      return;
    }
    const Key k = MakeKey(list, content, version, variant);
    if (kept_ && k == last_) {
      list.Replay(geometry_);
      misses_ = 0;
      ++replays_;
      return;
    }
    const bool sameContent =
        last_.content == content && last_.version == version && last_.variant == variant && last_.fringe == k.fringe;
    if (!Miss(k)) {
      if (!(sameContent && moving())) draw();
      return;
    }
    const DrawList::Mark m = list.MarkHere();
    draw();
    kept_ = list.CaptureSince(m, geometry_);
  }
  /// Forgets the capture and gives its memory back.
  void Release() {
    geometry_.Release();
    kept_ = false;
    last_ = {};
    misses_ = 0;
  }
  /// Off: every drawer tessellates afresh (to compare pictures and timings with and without).
  static void SetEnabled(bool on) { enabled_ = on; }
  static bool enabled() { return enabled_; }
  bool kept() const { return kept_; }
  size_t replays() const { return replays_; }
  size_t bytes() const { return geometry_.bytes(); }

 private:
  struct Key {
    float combined[16] = {};
    float tint[4] = {};
    bool fringe = false;
    const void* content = nullptr;
    uint64_t version = 0;
    uint32_t variant = 0;
    bool operator==(const Key& o) const;  // floats compared bit for bit
  };
  static Key MakeKey(const DrawList& list, const void* content, uint64_t version, uint32_t variant);
  bool Miss(const Key& k);  // true: record this draw
  static inline bool enabled_ = true;
  Key last_;
  RetainedGeometry geometry_;
  bool kept_ = false;
  int misses_ = 0;
  size_t replays_ = 0;
};

/// An image whose uv (0, 0) reads opaque white: untextured vertices drawn with it give their
/// own colours, so a backend may draw plain and textured geometry in one state.
const Image* PlainTexture();

/// Ear-clipping triangulation of a simple polygon; appends index triples into out.
void Triangulate(std::span<const Vec2> polygon, std::vector<int>& out);

}  // namespace tb
