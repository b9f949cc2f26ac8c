#include "engine/render/DrawList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Inlined: no library to link, and the browser build takes the header alone.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include "engine/render/Image.h"

namespace tb {

namespace {

constexpr float kFringe = 1.0f;        // anti-aliasing fringe width in pixels
constexpr float kMaxMiterInv2 = 4.0f;  // limits miters to twice the offset

// Discs of radius 0.25, 0.5, ... 16 px, each with the 1-px ramp a fringed fill has, centred
// on a texel in an odd-sized box whose outer ring is clear (bilinear reads stay inside).
constexpr float kStampStep = 0.25f;
constexpr int kStampCount = 64;
// Each disc also as a strip: its left half, then its middle column held for this many texels.
// A capsule is two quads reading it there and back (a quad's uv is linear, so its middle
// cannot be held inside one quad of the disc itself); a rounded box's rows the same. A rig's
// limbs reach 16 texels of half length in all but a few percent of its capsules.
constexpr int kStripRun = 16;

struct DiscAtlas {
  struct Box {
    int x = 0, y = 0, size = 0;  // a strip's box is size high and size / 2 + 2 + kStripRun wide
  };
  Image* image = nullptr;
  Box boxes[kStampCount];
  Box strips[kStampCount];
};

const DiscAtlas& Discs() {
  static const DiscAtlas atlas = [] {
    DiscAtlas a;
    constexpr int kWidth = 512;
    // Shelves of boxes, tallest first, so a shelf wastes little above its shorter boxes. The
    // top-left 2x2 texels are opaque: uv (0, 0) reads plain white there, so untextured
    // geometry can be drawn with this image too (see PlainTexture); a clear column keeps them
    // out of the first box's reads.
    struct Ask {
      int w, h;
      DiscAtlas::Box* out;
    };
    std::vector<Ask> asks;
    for (int i = 0; i < kStampCount; ++i) {
      const float r = kStampStep * (i + 1);
      const int size = 2 * static_cast<int>(std::ceil(r + 1.5f)) + 1;
      asks.push_back({size, size, &a.boxes[i]});
      // A clear column closes a strip, as the ring closes a disc: the next box's reads stay clean.
      asks.push_back({size / 2 + 2 + kStripRun, size, &a.strips[i]});
    }
    std::stable_sort(asks.begin(), asks.end(), [](const Ask& l, const Ask& r) { return l.h > r.h; });
    int x = 3, y = 0, rowH = 2;
    for (const Ask& ask : asks) {
      if (x + ask.w > kWidth) {
        x = 0;
        y += rowH;
        rowH = 0;
      }
      *ask.out = {x, y, ask.h};
      x += ask.w;
      rowH = std::max(rowH, ask.h);
    }
    // Never freed: lists and renderers that outlive any one scene point at it.
    a.image = new Image(kWidth, y + rowH, Image::Format::Alpha);
    for (int i : {0, 1, kWidth, kWidth + 1}) a.image->data()[i] = 255;
    for (int i = 0; i < kStampCount; ++i) {
      const float r = kStampStep * (i + 1);
      const DiscAtlas::Box& b = a.boxes[i];
      const DiscAtlas::Box& st = a.strips[i];
      const float c = b.size * 0.5f;
      auto alpha = [&](float dx, float dy) {
        const float v = std::clamp(r + kFringe * 0.5f - std::hypot(dx, dy), 0.0f, 1.0f);
        return static_cast<uint8_t>(v * 255.0f + 0.5f);
      };
      for (int ty = 0; ty < b.size; ++ty) {
        for (int tx = 0; tx < b.size; ++tx)
          a.image->data()[(b.y + ty) * kWidth + b.x + tx] = alpha(tx + 0.5f - c, ty + 0.5f - c);
        // Past the middle column (texel size / 2) the strip stays on it.
        for (int tx = 0; tx < st.size / 2 + 1 + kStripRun; ++tx)
          a.image->data()[(st.y + ty) * kWidth + st.x + tx] = alpha(std::min(tx + 0.5f - c, 0.0f), ty + 0.5f - c);
      }
    }
    a.image->MarkDirty();
    return a;
  }();
  return atlas;
}

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

float SignedArea(std::span<const Vec2> p) {
  float a = 0;
  for (size_t i = 0, n = p.size(); i < n; ++i) a += Cross(p[i], p[(i + 1) % n]);
  return a * 0.5f;
}

// Unit normals of the edges i -> i+1, pointing to the side given by sign;
// degenerate edges borrow the previous valid normal.
bool EdgeNormals(std::span<const Vec2> p, bool closed, float sign, std::vector<Vec2>& out) {
  const size_t n = p.size();
  const size_t edges = closed ? n : n - 1;
  out.assign(edges, Vec2{});
  std::vector<bool> valid(edges, false);
  bool any = false;
  for (size_t i = 0; i < edges; ++i) {
    const Vec2 d = p[(i + 1) % n] - p[i];
    const float len = d.Length();
    if (len > 1e-5f) {
      out[i] = Vec2{d.y, -d.x} * (sign / len);
      valid[i] = true;
      any = true;
    }
  }
  if (!any) return false;
  size_t first = 0;
  while (!valid[first]) ++first;
  for (size_t k = 0; k < edges; ++k) {
    const size_t i = (first + k) % edges;
    if (!valid[i]) out[i] = out[(i + edges - 1) % edges];
  }
  return true;
}

Vec2 Miter(Vec2 n0, Vec2 n1) {
  Vec2 m = (n0 + n1) * 0.5f;
  const float d2 = m.Dot(m);
  if (d2 < 1e-6f) return n1;
  return m * std::min(1.0f / d2, kMaxMiterInv2);
}

// Vertex normals of a polyline: miters inside, the end segment's normal at open ends.
void VertexNormals(const std::vector<Vec2>& edgeN, size_t n, bool closed, std::vector<Vec2>& out) {
  out.resize(n);
  for (size_t i = 0; i < n; ++i) {
    if (!closed && i == 0) {
      out[i] = edgeN.front();
    } else if (!closed && i == n - 1) {
      out[i] = edgeN.back();
    } else {
      const size_t e = edgeN.size();
      out[i] = Miter(edgeN[(i + e - 1) % e], edgeN[i % e]);
    }
  }
}

thread_local std::vector<Vec2> gEdgeN, gVertN;

}  // namespace

const Image* PlainTexture() { return Discs().image; }

bool DrawsBefore(const SortKey& a, const SortKey& b) {
  if (a.layer != b.layer) return a.layer < b.layer;
  if (a.order != b.order) return a.order < b.order;
  return a.depth > b.depth;
}

Color LinearGradient::At(Vec2 p) const {
  const Vec2 d = to - from;
  const float l2 = d.Dot(d);
  const float t = l2 > 0 ? Clamp01((p - from).Dot(d) / l2) : 0.0f;
  return Lerp(a, b, t);
}

DrawList::DrawList() { UpdateCombined(); }

void DrawList::Clear() {
  vertices_.clear();
  indices_.clear();
  commands_.clear();
  occluders_.clear();
  model_ = Mat4();
  modelStack_.clear();
  tint_ = Color::White();
  tintStack_.clear();
  key_ = {};
  fringe_ = true;
  discStamps_ = false;
  UpdateCombined();
}

void DrawList::SetView(const Mat4& view) {
  view_ = view;
  UpdateCombined();
}

void DrawList::SetTransform(const Mat4& model) {
  model_ = model;
  UpdateCombined();
}

void DrawList::PushTransform(const Mat4& m) {
  modelStack_.push_back(model_);
  model_ = model_ * m;
  UpdateCombined();
}

void DrawList::PopTransform() {
  if (modelStack_.empty()) return;
  model_ = modelStack_.back();
  modelStack_.pop_back();
  UpdateCombined();
}

void DrawList::PushTint(Color c) {
  tintStack_.push_back(tint_);
  tint_ = tint_ * c;
}

void DrawList::PopTint() {
  if (tintStack_.empty()) return;
  tint_ = tintStack_.back();
  tintStack_.pop_back();
}

void DrawList::UpdateCombined() {
  combined_ = view_ * model_;
  const float det = combined_.at(0, 0) * combined_.at(1, 1) - combined_.at(0, 1) * combined_.at(1, 0);
  pixelScale_ = std::sqrt(std::fabs(det));
}

Vec2 DrawList::ToPixels(Vec2 local) const {
  const Mat4& m = combined_;
  return {m.at(0, 0) * local.x + m.at(0, 1) * local.y + m.at(0, 3),
          m.at(1, 0) * local.x + m.at(1, 1) * local.y + m.at(1, 3)};
}

void DrawList::Begin(const Image* texture) {
  if (!commands_.empty() && commands_.back().key == key_ && commands_.back().texture == texture) return;
  DrawCommand c;
  c.key = key_;
  c.texture = texture;
  c.firstIndex = static_cast<uint32_t>(indices_.size());
  c.seq = static_cast<uint32_t>(commands_.size());
  c.firstVertex = static_cast<uint32_t>(vertices_.size());
  commands_.push_back(c);
}

int DrawList::Push(Vec2 px, Color c, Vec2 uv) {
  const Rgba8 q = ToRgba8(c * tint_);
  vertices_.push_back({px.x, px.y, q.r, q.g, q.b, q.a, uv.x, uv.y});
  return static_cast<int>(vertices_.size() - 1);
}

int DrawList::Segments(float radiusPx, float sweepDeg) const {
  constexpr float kMaxError = 0.25f;  // pixels between the true curve and a chord
  const float sweep = std::min(std::fabs(sweepDeg), 360.0f) * kDeg2Rad;
  if (radiusPx <= kMaxError) return std::max(2, static_cast<int>(std::ceil(sweep / (kPi / 4))));
  const float step = 2.0f * std::acos(1.0f - kMaxError / radiusPx);
  const int segs = static_cast<int>(std::ceil(sweep / step));
  return std::clamp(segs, 2, 512);
}

void DrawList::ArcPoints(std::vector<Vec2>& out, Vec2 center, Vec2 radii, float startDeg, float endDeg,
                         int segs) const {
  for (int i = 0; i <= segs; ++i) {
    const float a = Lerp(startDeg, endDeg, static_cast<float>(i) / segs) * kDeg2Rad;
    out.push_back({center.x + std::cos(a) * radii.x, center.y + std::sin(a) * radii.y});
  }
}

void DrawList::RoundedRectPoints(std::vector<Vec2>& out, Vec2 min, Vec2 max, float radius) const {
  radius = std::clamp(radius, 0.0f, std::min(max.x - min.x, max.y - min.y) * 0.5f);
  if (radius * pixelScale_ < 0.5f) {
    out.insert(out.end(), {min, {max.x, min.y}, max, {min.x, max.y}});
    return;
  }
  const int segs = std::max(2, Segments(radius * pixelScale_, 90));
  const Vec2 r{radius, radius};
  const size_t first = out.size();
  ArcPoints(out, {max.x - radius, min.y + radius}, r, -90, 0, segs);
  ArcPoints(out, {max.x - radius, max.y - radius}, r, 0, 90, segs);
  ArcPoints(out, {min.x + radius, max.y - radius}, r, 90, 180, segs);
  ArcPoints(out, {min.x + radius, min.y + radius}, r, 180, 270, segs);
  // With the radius at half the size two arcs meet without a straight edge; a repeated
  // point there has no edge normal and leaves a streak in the anti-aliased fringe.
  const float eps = radius * 1e-4f;
  size_t kept = first + 1;
  for (size_t i = first + 1; i < out.size(); ++i)
    if (Distance(out[i], out[kept - 1]) > eps) out[kept++] = out[i];
  out.resize(kept);
  if (kept - first > 2 && Distance(out.back(), out[first]) <= eps) out.pop_back();
}

void DrawList::FillLocal(std::span<const Vec2> local, Color c) {
  tmpPx_.clear();
  for (Vec2 p : local) tmpPx_.push_back(ToPixels(p));
  const Color one[1] = {c};
  FillPixels(tmpPx_, one);
}

void DrawList::FillLocal(std::span<const Vec2> local, const LinearGradient& g) {
  tmpPx_.clear();
  tmpColors_.clear();
  for (Vec2 p : local) {
    tmpPx_.push_back(ToPixels(p));
    tmpColors_.push_back(g.At(p));
  }
  FillPixels(tmpPx_, tmpColors_);
}

void DrawList::FillPixels(std::span<const Vec2> px, std::span<const Color> colors, std::span<const int> tris) {
  const size_t n = px.size();
  if (n < 3 || colors.empty()) return;
  const float area = SignedArea(px);
  if (area == 0 || !std::isfinite(area)) return;
  if (!EdgeNormals(px, true, area > 0 ? 1.0f : -1.0f, gEdgeN)) return;
  VertexNormals(gEdgeN, n, true, gVertN);

  Begin(nullptr);
  const int base = static_cast<int>(vertices_.size());
  if (!fringe_) {
    for (size_t i = 0; i < n; ++i) Push(px[i], colors.size() == n ? colors[i] : colors[0]);
    DrawCommand& cmd = commands_.back();
    auto tri = [&](int a, int b, int c) {
      indices_.insert(indices_.end(), {base + a, base + b, base + c});
      cmd.indexCount += 3;
    };
    const int m = static_cast<int>(n);
    if (tris.empty()) {
      for (int i = 1; i + 1 < m; ++i) tri(0, i, i + 1);
    } else {
      for (size_t i = 0; i + 2 < tris.size(); i += 3)
        if (std::min({tris[i], tris[i + 1], tris[i + 2]}) >= 0 && std::max({tris[i], tris[i + 1], tris[i + 2]}) < m)
          tri(tris[i], tris[i + 1], tris[i + 2]);
    }
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    const Color c = colors.size() == n ? colors[i] : colors[0];
    const Vec2 off = gVertN[i] * (kFringe * 0.5f);
    Push(px[i] - off, c);
    Push(px[i] + off, c.WithAlpha(0));
  }
  DrawCommand& cmd = commands_.back();
  auto tri = [&](int a, int b, int c) {
    indices_.insert(indices_.end(), {a, b, c});
    cmd.indexCount += 3;
  };
  if (tris.empty()) {
    for (size_t i = 1; i + 1 < n; ++i) tri(base, base + 2 * static_cast<int>(i), base + 2 * static_cast<int>(i + 1));
  } else {
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
      const int a = tris[i], b = tris[i + 1], c = tris[i + 2];
      if (a < 0 || b < 0 || c < 0 || a >= static_cast<int>(n) || b >= static_cast<int>(n) || c >= static_cast<int>(n))
        continue;
      tri(base + 2 * a, base + 2 * b, base + 2 * c);
    }
  }
  for (size_t i = 0; i < n; ++i) {
    const int a = base + 2 * static_cast<int>(i);
    const int b = base + 2 * static_cast<int>((i + 1) % n);
    tri(a, b, b + 1);
    tri(a, b + 1, a + 1);
  }
}

void DrawList::StrokePixels(std::span<const Vec2> px, Color c, float thickness, bool closed) {
  const size_t n = px.size();
  if (n < 2 || thickness <= 0) return;
  if (closed && n < 3) closed = false;
  if (thickness < kFringe) {  // hairlines fade instead of thinning below a pixel
    c.a *= thickness / kFringe;
    thickness = kFringe;
  }
  const float sign = closed && SignedArea(px) < 0 ? -1.0f : 1.0f;
  if (!EdgeNormals(px, closed, sign, gEdgeN)) return;
  VertexNormals(gEdgeN, n, closed, gVertN);

  const float h = (thickness - kFringe) * 0.5f;
  Begin(nullptr);
  const int base = static_cast<int>(vertices_.size());
  const Color clear = c.WithAlpha(0);
  for (size_t i = 0; i < n; ++i) {
    const Vec2 nn = gVertN[i];
    Push(px[i] + nn * (h + kFringe), clear);
    Push(px[i] + nn * h, c);
    Push(px[i] - nn * h, c);
    Push(px[i] - nn * (h + kFringe), clear);
  }
  DrawCommand& cmd = commands_.back();
  const size_t segs = closed ? n : n - 1;
  for (size_t s = 0; s < segs; ++s) {
    const int a = base + 4 * static_cast<int>(s);
    const int b = base + 4 * static_cast<int>((s + 1) % n);
    for (int k = 0; k < 3; ++k) {
      if (k == 1 && h <= 0) continue;
      indices_.insert(indices_.end(), {a + k, b + k, b + k + 1, a + k, b + k + 1, a + k + 1});
      cmd.indexCount += 6;
    }
  }
}

void DrawList::ThickStrokeRound(std::span<const Vec2> px, Color c, float thickness, bool roundCaps) {
  const size_t n = px.size();
  if (!EdgeNormals(px, false, 1.0f, gEdgeN)) return;
  std::vector<Vec2> vn;
  VertexNormals(gEdgeN, n, false, vn);
  const Vec2 startN = gEdgeN.front(), endN = gEdgeN.back();
  const float h = thickness * 0.5f;
  const int capSegs = roundCaps ? std::max(2, Segments(h, 180)) : 1;

  std::vector<Vec2> outline;
  outline.reserve(2 * n + 2 * capSegs);
  for (size_t i = 0; i < n; ++i) outline.push_back(px[i] + vn[i] * h);
  const float aEnd = std::atan2(endN.y, endN.x);
  for (int k = 1; k < capSegs; ++k) {
    const float a = aEnd + kPi * k / capSegs;
    outline.push_back(px[n - 1] + Vec2{std::cos(a), std::sin(a)} * h);
  }
  for (size_t i = n; i-- > 0;) outline.push_back(px[i] - vn[i] * h);
  const float aStart = std::atan2(-startN.y, -startN.x);
  for (int k = 1; k < capSegs; ++k) {
    const float a = aStart + kPi * k / capSegs;
    outline.push_back(px[0] + Vec2{std::cos(a), std::sin(a)} * h);
  }

  const int ni = static_cast<int>(n), m = capSegs - 1;
  auto L = [&](int i) { return i; };
  auto R = [&](int i) { return ni + m + (ni - 1 - i); };
  std::vector<int> tris;
  for (int i = 0; i + 1 < ni; ++i) tris.insert(tris.end(), {L(i), L(i + 1), R(i + 1), L(i), R(i + 1), R(i)});
  // Caps are fans from one corner over the half circle.
  for (int k = 0; k < m; ++k) {
    const int a = ni + k, b = (k + 1 < m) ? ni + k + 1 : R(ni - 1);
    tris.insert(tris.end(), {L(ni - 1), a, b});
  }
  const int startBase = 2 * ni + m;
  for (int k = 0; k < m; ++k) {
    const int a = startBase + k, b = (k + 1 < m) ? startBase + k + 1 : L(0);
    tris.insert(tris.end(), {R(0), a, b});
  }
  const Color one[1] = {c};
  FillPixels(outline, one, tris);
}

void DrawList::AddTriangles(std::span<const Vec2> positions, std::span<const Color> colors,
                            std::span<const int> indices, const Image* texture, std::span<const Vec2> uvs) {
  if (positions.empty() || colors.empty()) return;
  Begin(texture);
  const int base = static_cast<int>(vertices_.size());
  const int n = static_cast<int>(positions.size());
  for (int i = 0; i < n; ++i)
    Push(ToPixels(positions[i]), colors.size() == positions.size() ? colors[i] : colors[0],
         texture && uvs.size() == positions.size() ? uvs[i] : Vec2{});
  DrawCommand& cmd = commands_.back();
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (std::min({a, b, c}) < 0 || std::max({a, b, c}) >= n) continue;
    indices_.insert(indices_.end(), {base + a, base + b, base + c});
    cmd.indexCount += 3;
  }
}

void DrawList::AddQuadPixels(const Image* texture, const Vec2 px[4], const Vec2 uv[4], Color c) {
  Begin(texture);
  const int base = static_cast<int>(vertices_.size());
  for (int i = 0; i < 4; ++i) Push(px[i], c, texture ? uv[i] : Vec2{});
  indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  commands_.back().indexCount += 6;
}

void DrawList::AddImage(const Image* image, Vec2 min, Vec2 max, Color tint, Vec2 uv0, Vec2 uv1) {
  const Vec2 px[4] = {ToPixels({min.x, max.y}), ToPixels(max), ToPixels({max.x, min.y}), ToPixels(min)};
  const Vec2 uv[4] = {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}};
  AddQuadPixels(image, px, uv, tint);
}

void DrawList::AddRect(Vec2 min, Vec2 max, Color c) {
  const Vec2 p[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
  FillLocal(p, c);
  NoteOccluder(min, max, 0, c);
}

// An opaque fill under an upright transform hides what is under it, less its fringe and its
// rounded corners (inset, local units).
void DrawList::NoteOccluder(Vec2 min, Vec2 max, float inset, Color c) {
  if ((c * tint_).a < 1.0f || commands_.empty() || combined_.at(0, 1) != 0 || combined_.at(1, 0) != 0) return;
  const Vec2 a = ToPixels({std::min(min.x, max.x) + inset, std::min(min.y, max.y) + inset});
  const Vec2 b = ToPixels({std::max(min.x, max.x) - inset, std::max(min.y, max.y) - inset});
  Occluder o;
  o.seq = commands_.back().seq;
  o.x0 = std::min(a.x, b.x) + kFringe, o.x1 = std::max(a.x, b.x) - kFringe;
  o.y0 = std::min(a.y, b.y) + kFringe, o.y1 = std::max(a.y, b.y) - kFringe;
  if (o.x1 - o.x0 >= 8 && o.y1 - o.y0 >= 8) occluders_.push_back(o);
}

void DrawList::AddRect(Vec2 min, Vec2 max, const LinearGradient& g) {
  const Vec2 p[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
  FillLocal(p, g);
}

void DrawList::AddRectOutline(Vec2 min, Vec2 max, Color c, float thickness) {
  const Vec2 p[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
  AddPolyline(p, c, thickness, true);
}

void DrawList::AddRoundedRect(Vec2 min, Vec2 max, float radius, Color c) {
  const float r = std::clamp(radius, 0.0f, std::min(std::fabs(max.x - min.x), std::fabs(max.y - min.y)) * 0.5f);
  // Corners under half a pixel are drawn square: a stamp would not be fewer triangles then.
  const Vec2 lo{std::min(min.x, max.x), std::min(min.y, max.y)}, hi{std::max(min.x, max.x), std::max(min.y, max.y)};
  if (!(discStamps_ && r * pixelScale_ >= 0.5f &&
        StampRounded(lo + Vec2{r, r}, {1, 0}, {0, 1}, hi.x - lo.x - 2 * r, hi.y - lo.y - 2 * r, r, c))) {
    tmpLocal_.clear();
    RoundedRectPoints(tmpLocal_, min, max, radius);
    FillLocal(tmpLocal_, c);
  }
  // The largest upright box inside the rounded corners' arcs.
  NoteOccluder(min, max, r * (1.0f - 0.70710678f), c);
}

void DrawList::AddRoundedRect(Vec2 min, Vec2 max, float radius, const LinearGradient& g) {
  tmpLocal_.clear();
  RoundedRectPoints(tmpLocal_, min, max, radius);
  FillLocal(tmpLocal_, g);
}

void DrawList::AddRoundedRectOutline(Vec2 min, Vec2 max, float radius, Color c, float thickness) {
  std::vector<Vec2> pts;
  RoundedRectPoints(pts, min, max, radius);
  AddPolyline(pts, c, thickness, true);
}

void DrawList::AddEllipse(Vec2 center, Vec2 radii, Color c) {
  const float rPx = std::max(std::fabs(radii.x), std::fabs(radii.y)) * pixelScale_;
  const int segs = std::max(8, Segments(rPx, 360));
  tmpLocal_.clear();
  ArcPoints(tmpLocal_, center, radii, 0, 360, segs);
  tmpLocal_.pop_back();
  FillLocal(tmpLocal_, c);
}

void DrawList::AddCircle(Vec2 center, float radius, Color c) {
  if (discStamps_ && StampRounded(center, {1, 0}, {0, 1}, 0, 0, radius, c)) return;
  AddEllipse(center, {radius, radius}, c);
}

// A rounded box as a grid of textured quads: its corners are the atlas disc's quarters, its
// sides and middle the disc's middle row and column stretched (along t, where the box is short
// enough, two quads of the disc's strip instead of three). `origin` is the centre of its
// first corner's arc, `len` and `wid` how far the other corners' centres lie along t and n (a
// disc has neither, a capsule no width). Laid out in local units, so the quads follow the
// transform like the tessellated shape would.
bool DrawList::StampRounded(Vec2 origin, Vec2 t, Vec2 n, float len, float wid, float radius, Color c) {
  const float rPx = radius * pixelScale_;
  if (!fringe_ || !stampsAllowed_ || !(rPx >= kStampStep * 0.5f) || rPx > kStampStep * (kStampCount + 0.5f))
    return false;
  const DiscAtlas& atlas = Discs();
  const int i = std::clamp(static_cast<int>(std::lround(rPx / kStampStep)) - 1, 0, kStampCount - 1);
  const DiscAtlas::Box& box = atlas.boxes[i];
  const float half = box.size * 0.5f * radius / (kStampStep * (i + 1));  // the box's half side, local units
  const float iw = 1.0f / atlas.image->width(), ih = 1.0f / atlas.image->height();
  struct Station {
    float at, tex;
  };
  // Along one axis: the disc's near half, then (when the corners lie apart) its middle line
  // held from one corner's centre to the other's, then its far half.
  auto stations = [&](float span, int from, float scale, Station* out) {
    int k = 0;
    out[k++] = {-half, from * scale};
    if (span > 0) {
      out[k++] = {0, (from + box.size * 0.5f) * scale};
      out[k++] = {span, (from + box.size * 0.5f) * scale};
    }
    out[k++] = {span + half, (from + box.size) * scale};
    return k;
  };
  Station su[4], sv[4];
  int nu = 0, nv = 0;
  const DiscAtlas::Box& strip = atlas.strips[i];
  const float texelsPerUnit = box.size * 0.5f / half;
  if (len > 0 && len * 0.5f * texelsPerUnit <= kStripRun) {
    // Along t, the strip out to the middle and back: two quads where the disc takes three.
    su[nu++] = {-half, strip.x * iw};
    su[nu++] = {len * 0.5f, (strip.x + box.size * 0.5f + len * 0.5f * texelsPerUnit) * iw};
    su[nu++] = {len + half, strip.x * iw};
    nv = stations(wid, strip.y, ih, sv);
  } else {
    nu = stations(len, box.x, iw, su);
    nv = stations(wid, box.y, ih, sv);
  }
  Begin(atlas.image);
  const int base = static_cast<int>(vertices_.size());
  for (int j = 0; j < nv; ++j)
    for (int k = 0; k < nu; ++k) Push(ToPixels(origin + t * su[k].at + n * sv[j].at), c, {su[k].tex, sv[j].tex});
  DrawCommand& cmd = commands_.back();
  for (int j = 0; j + 1 < nv; ++j)
    for (int k = 0; k + 1 < nu; ++k) {
      const int q = base + j * nu + k;
      indices_.insert(indices_.end(), {q, q + 1, q + nu + 1, q, q + nu + 1, q + nu});
      cmd.indexCount += 6;
    }
  return true;
}

void DrawList::AddCircleOutline(Vec2 center, float radius, Color c, float thickness) {
  const int segs = std::max(8, Segments(radius * pixelScale_, 360));
  std::vector<Vec2> pts;
  ArcPoints(pts, center, {radius, radius}, 0, 360, segs);
  pts.pop_back();
  AddPolyline(pts, c, thickness, true);
}

void DrawList::AddRing(Vec2 center, float innerRadius, float outerRadius, Color c, float startDeg, float endDeg) {
  if (outerRadius < innerRadius) std::swap(innerRadius, outerRadius);
  if (innerRadius <= 0) {
    AddPie(center, outerRadius, startDeg, endDeg, c);
    return;
  }
  const float sweep = endDeg - startDeg;
  if (std::fabs(sweep) >= 360.0f) {
    AddCircleOutline(center, (innerRadius + outerRadius) * 0.5f, c, outerRadius - innerRadius);
    return;
  }
  const int segs = Segments(outerRadius * pixelScale_, sweep);
  tmpLocal_.clear();
  ArcPoints(tmpLocal_, center, {outerRadius, outerRadius}, startDeg, endDeg, segs);
  ArcPoints(tmpLocal_, center, {innerRadius, innerRadius}, endDeg, startDeg, segs);
  tmpPx_.clear();
  for (Vec2 p : tmpLocal_) tmpPx_.push_back(ToPixels(p));
  tmpTris_.clear();
  const int inner0 = segs + 1;
  auto I = [&](int i) { return inner0 + (segs - i); };
  for (int i = 0; i < segs; ++i) tmpTris_.insert(tmpTris_.end(), {i, i + 1, I(i + 1), i, I(i + 1), I(i)});
  const Color one[1] = {c};
  FillPixels(tmpPx_, one, tmpTris_);
}

void DrawList::AddArc(Vec2 center, float radius, float startDeg, float endDeg, Color c, float thickness) {
  const float sweep = endDeg - startDeg;
  if (std::fabs(sweep) >= 360.0f) {
    AddCircleOutline(center, radius, c, thickness);
    return;
  }
  std::vector<Vec2> pts;
  ArcPoints(pts, center, {radius, radius}, startDeg, endDeg, Segments(radius * pixelScale_, sweep));
  AddPolyline(pts, c, thickness, false, true);
}

void DrawList::AddPie(Vec2 center, float radius, float startDeg, float endDeg, Color c) {
  const float sweep = endDeg - startDeg;
  if (std::fabs(sweep) >= 360.0f) {
    AddCircle(center, radius, c);
    return;
  }
  tmpLocal_.clear();
  tmpLocal_.push_back(center);
  ArcPoints(tmpLocal_, center, {radius, radius}, startDeg, endDeg, Segments(radius * pixelScale_, sweep));
  FillLocal(tmpLocal_, c);  // a fan from the centre covers sweeps past 180 too
}

void DrawList::AddCapsule(Vec2 a, Vec2 b, float radius, Color c) {
  const Vec2 d = b - a;
  if (discStamps_) {
    const float len = d.Length();
    const Vec2 t = len > 1e-6f ? d * (1.0f / len) : Vec2{1, 0};
    if (StampRounded(a, t, {-t.y, t.x}, len > 1e-6f ? len : 0, 0, radius, c)) return;
  }
  if (d.Length() < 1e-6f) {
    AddCircle(a, radius, c);
    return;
  }
  const float ang = std::atan2(d.y, d.x) * kRad2Deg;
  const int segs = std::max(4, Segments(radius * pixelScale_, 180));
  tmpLocal_.clear();
  ArcPoints(tmpLocal_, b, {radius, radius}, ang - 90, ang + 90, segs);
  ArcPoints(tmpLocal_, a, {radius, radius}, ang + 90, ang + 270, segs);
  FillLocal(tmpLocal_, c);
}

void DrawList::AddLine(Vec2 a, Vec2 b, Color c, float thickness, bool roundCaps) {
  const Vec2 p[2] = {a, b};
  AddPolyline(p, c, thickness, false, roundCaps);
}

void DrawList::AddPolyline(std::span<const Vec2> points, Color c, float thickness, bool closed, bool roundCaps) {
  if (points.size() < 2) return;
  std::vector<Vec2> px;
  px.reserve(points.size());
  for (Vec2 p : points) px.push_back(ToPixels(p));
  const float t = thickness * pixelScale_;
  if (closed || !roundCaps || t < 2.0f) {
    StrokePixels(px, c, t, closed);
  } else {
    ThickStrokeRound(px, c, t, true);
  }
}

void DrawList::AddConvexPolygon(std::span<const Vec2> points, Color c) { FillLocal(points, c); }

void DrawList::AddConvexPolygon(std::span<const Vec2> points, const LinearGradient& g) { FillLocal(points, g); }

void DrawList::AddPolygon(std::span<const Vec2> points, Color c) {
  if (points.size() < 3) return;
  std::vector<Vec2> px;
  px.reserve(points.size());
  for (Vec2 p : points) px.push_back(ToPixels(p));
  std::vector<int> tris;
  Triangulate(px, tris);
  const Color one[1] = {c};
  FillPixels(px, one, tris);
}

DrawList::Mark DrawList::MarkHere() const {
  Mark m;
  m.vertices = vertices_.size();
  m.indices = indices_.size();
  m.commands = commands_.size();
  m.occluders = occluders_.size();
  m.openCommandIndices = commands_.empty() ? 0 : commands_.back().indexCount;
  m.modelDepth = modelStack_.size();
  m.tintDepth = tintStack_.size();
  m.combined = combined_;
  m.tint = tint_;
  m.key = key_;
  m.fringe = fringe_;
  return m;
}

bool DrawList::CaptureSince(const Mark& m, RetainedGeometry& out) const {
  out.Clear();
  // A replay leaves the state as it finds it, so the drawer must have too.
  const bool sameState = modelStack_.size() == m.modelDepth && tintStack_.size() == m.tintDepth &&
                         std::memcmp(combined_.m, m.combined.m, sizeof combined_.m) == 0 &&
                         std::memcmp(&tint_, &m.tint, sizeof tint_) == 0 && key_ == m.key && fringe_ == m.fringe;
  if (!sameState || vertices_.size() < m.vertices || commands_.size() < m.commands || occluders_.size() < m.occluders ||
      indices_.size() < m.indices)
    return false;
  const size_t addedIndices = indices_.size() - m.indices;
  if (vertices_.size() == m.vertices)
    return addedIndices == 0 && commands_.size() == m.commands && occluders_.size() == m.occluders;
  // Everything added went into one untextured command under the current key: the one open at
  // the mark, continued, or a single new one. Then a replay's Begin makes the same choice.
  if (commands_.empty() || commands_.size() > m.commands + 1) return false;
  const DrawCommand& cmd = commands_.back();
  if (cmd.texture != nullptr || !(cmd.key == key_)) return false;
  if (commands_.size() == m.commands) {
    if (cmd.indexCount != m.openCommandIndices + addedIndices) return false;
  } else {
    if (m.commands > 0 && commands_[m.commands - 1].indexCount != m.openCommandIndices) return false;
    if (cmd.firstIndex != m.indices || cmd.indexCount != addedIndices) return false;
  }
  for (size_t i = m.occluders; i < occluders_.size(); ++i)
    if (occluders_[i].seq != cmd.seq) return false;
  const int base = static_cast<int>(m.vertices);
  const int count = static_cast<int>(vertices_.size() - m.vertices);
  out.indices.resize(addedIndices);
  for (size_t i = 0; i < addedIndices; ++i) {
    const int rel = indices_[m.indices + i] - base;
    if (rel < 0 || rel >= count) {  // reaches into someone else's vertices
      out.Clear();
      return false;
    }
    out.indices[i] = rel;
  }
  out.vertices.assign(vertices_.begin() + static_cast<long>(m.vertices), vertices_.end());
  out.occluders.assign(occluders_.begin() + static_cast<long>(m.occluders), occluders_.end());
  for (Occluder& o : out.occluders) o.seq = 0;
  out.hash = HashDraw(UntexturedDrawSeed(), out.indices, out.vertices);
  out.x0 = out.x1 = out.vertices[0].x, out.y0 = out.y1 = out.vertices[0].y;
  for (const Vertex& v : out.vertices) {
    out.x0 = std::min(out.x0, v.x), out.x1 = std::max(out.x1, v.x);
    out.y0 = std::min(out.y0, v.y), out.y1 = std::max(out.y1, v.y);
  }
  return true;
}

void DrawList::Replay(RetainedGeometry& g) {
  if (g.vertices.empty()) return;
  Begin(nullptr);
  const int base = static_cast<int>(vertices_.size());
  DrawCommand& cmd = commands_.back();
  // A command of this replay alone goes by its hash, the one its bytes give: it compares with
  // a frame that drew it afresh as it would by its bytes. A second replay, or anything else in
  // the command, spoils the count for good.
  if (cmd.indexCount == 0 && cmd.firstVertex == vertices_.size()) {
    cmd.keptHash = g.hash;
    cmd.keptX0 = g.x0, cmd.keptY0 = g.y0, cmd.keptX1 = g.x1, cmd.keptY1 = g.y1;
    cmd.keptIndices = static_cast<uint32_t>(g.indices.size());
    cmd.keptVertices = static_cast<uint32_t>(g.vertices.size());
  } else {
    cmd.keptIndices = UINT32_MAX;
  }
  vertices_.insert(vertices_.end(), g.vertices.begin(), g.vertices.end());
  // The indices are rebased only when what came before in the list changed size: in a frame
  // like the last one they are a plain copy.
  if (g.base != base) {
    const int shift = base - g.base;
    for (int& i : g.indices) i += shift;
    g.base = base;
  }
  indices_.insert(indices_.end(), g.indices.begin(), g.indices.end());
  cmd.indexCount += static_cast<uint32_t>(g.indices.size());
  for (Occluder o : g.occluders) {
    o.seq = cmd.seq;
    occluders_.push_back(o);
  }
}

uint64_t MixHash(uint64_t h, uint64_t w) {
  h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xFF51AFD7ED558CCDull;
}

uint64_t HashDraw(uint64_t seed, std::span<const int> relIndices, std::span<const Vertex> vertices) {
  const uint64_t h = XXH3_64bits_withSeed(relIndices.data(), relIndices.size_bytes(), seed);
  return XXH3_64bits_withSeed(vertices.data(), vertices.size_bytes(), h);
}

RetainedDraw::Key RetainedDraw::MakeKey(const DrawList& list, const void* content, uint64_t version, uint32_t variant) {
  Key k;
  std::memcpy(k.combined, list.combined().m, sizeof k.combined);
  const Color t = list.tint();
  k.tint[0] = t.r, k.tint[1] = t.g, k.tint[2] = t.b, k.tint[3] = t.a;
  k.fringe = list.fringe();
  k.content = content;
  k.version = version;
  k.variant = variant;
  return k;
}

bool RetainedDraw::Key::operator==(const Key& o) const {
  return content == o.content && version == o.version && variant == o.variant && fringe == o.fringe &&
         std::memcmp(combined, o.combined, sizeof combined) == 0 && std::memcmp(tint, o.tint, sizeof tint) == 0;
}

bool RetainedDraw::Miss(const Key& k) {
  if (k == last_) {  // held still for a frame after a pause (or a refused capture): record
    misses_ = 0;
    return true;
  }
  last_ = k;
  if (++misses_ < 2) return true;
  // Changing every frame: copying its output would only be thrown away next frame.
  if (kept_ || geometry_.vertices.capacity() > 0) geometry_.Release();
  kept_ = false;
  return false;
}

std::vector<DrawCommand> DrawList::SortedCommands() const {
  std::vector<DrawCommand> out = commands_;
  // A primitive opens its command before it adds vertices, so a command's vertices run from
  // its first to the next command's.
  for (size_t i = 0; i < out.size(); ++i)
    out[i].vertexCount =
        (i + 1 < out.size() ? out[i + 1].firstVertex : static_cast<uint32_t>(vertices_.size())) - out[i].firstVertex;
  std::stable_sort(out.begin(), out.end(),
                   [](const DrawCommand& a, const DrawCommand& b) { return DrawsBefore(a.key, b.key); });
  return out;
}

void Triangulate(std::span<const Vec2> poly, std::vector<int>& out) {
  const int n = static_cast<int>(poly.size());
  if (n < 3) return;
  const float orient = SignedArea(poly) >= 0 ? 1.0f : -1.0f;
  std::vector<int> v(n);
  for (int i = 0; i < n; ++i) v[i] = i;
  // Points on the candidate's border block it too: clipping through them would pinch the rest.
  auto inside = [](Vec2 p, Vec2 a, Vec2 b, Vec2 c, float o) {
    if (p == a || p == b || p == c) return false;
    return Cross(b - a, p - a) * o >= 0 && Cross(c - b, p - b) * o >= 0 && Cross(a - c, p - c) * o >= 0;
  };
  int guard = 0;
  size_t i = 0;
  while (v.size() > 3 && guard < 4 * n * n) {
    ++guard;
    const size_t m = v.size();
    const int ia = v[(i + m - 1) % m], ib = v[i % m], ic = v[(i + 1) % m];
    const Vec2 a = poly[ia], b = poly[ib], c = poly[ic];
    bool ear = Cross(b - a, c - b) * orient > 0;
    for (size_t k = 0; ear && k < m; ++k) {
      const int j = v[k];
      if (j == ia || j == ib || j == ic) continue;
      if (inside(poly[j], a, b, c, orient)) ear = false;
    }
    // A polygon with no ear left (degenerate input) is clipped anyway so the loop ends.
    if (ear || guard > 2 * n * n) {
      out.insert(out.end(), {ia, ib, ic});
      v.erase(v.begin() + static_cast<long>(i % m));
      i = i % v.size();
    } else {
      i = (i + 1) % m;
    }
  }
  if (v.size() == 3) out.insert(out.end(), {v[0], v[1], v[2]});
}

}  // namespace tb
