#include "engine/render/Renderer.h"

#include <SDL.h>
#include <spdlog/spdlog.h>
#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/platform/Memory.h"
#include "engine/render/BoxClip.h"
#include "engine/render/DrawList.h"
#include "engine/render/Font.h"
#include "engine/render/Image.h"

namespace tb {

static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
static_assert(offsetof(Vertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));

namespace {
constexpr uint64_t kTextureIdleFrames = 600;  // unused textures are dropped after ~10 s
}

std::unique_ptr<Renderer> Renderer::CreateHeadless(int width, int height) {
  std::unique_ptr<Renderer> r(new Renderer());
  r->surface_ =
      SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!r->surface_) {
    spdlog::error("render: cannot create a {}x{} surface: {}", width, height, SDL_GetError());
    return nullptr;
  }
  r->renderer_ = SDL_CreateSoftwareRenderer(r->surface_);
  if (!r->renderer_) {
    spdlog::error("render: cannot create the software renderer: {}", SDL_GetError());
    return nullptr;
  }
  r->Setup();
  return r;
}

std::unique_ptr<Renderer> Renderer::CreateForWindow(SDL_Window* window, bool accelerated) {
  if (!window) return nullptr;
  std::unique_ptr<Renderer> r(new Renderer());
  const Uint32 flags = accelerated ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE;
  r->renderer_ = SDL_CreateRenderer(window, -1, flags);
  if (!r->renderer_ && accelerated) r->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!r->renderer_) {
    spdlog::error("render: cannot create a window renderer: {}", SDL_GetError());
    return nullptr;
  }
  r->Setup();
  spdlog::info("render: using the {} renderer", r->backendName());
  return r;
}

std::unique_ptr<Renderer> Renderer::Wrap(SDL_Renderer* renderer) {
  if (!renderer) return nullptr;
  std::unique_ptr<Renderer> r(new Renderer());
  r->renderer_ = renderer;
  r->ownsRenderer_ = false;
  r->Setup();
  return r;
}

namespace {
// Phones and some drivers lose the contents of target textures (context loss, device reset):
// the kept picture is drawn again from the list then.
int OnTargetsReset(void* userdata, SDL_Event* e) {
  if (e->type == SDL_RENDER_TARGETS_RESET || e->type == SDL_RENDER_DEVICE_RESET)
    static_cast<std::atomic<bool>*>(userdata)->store(true);
  return 0;
}
}  // namespace

void Renderer::Setup() {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_AddEventWatch(OnTargetsReset, &targetsReset_);
  // The software rasteriser can leave a seam along the diagonal of a textured quad, and
  // copies are cheaper there; a GPU draws them as well as triangles, in fewer calls.
  fastQuadCopies_ = backendName() == "software";
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) != 0 || !(info.flags & SDL_RENDERER_TARGETTEXTURE)) staticCacheOn_ = false;
}

void Renderer::SetQuadCopies(bool on) {
  Flush();
  fastQuadCopies_ = on && backendName() == "software";
}

void Renderer::SetStaticCache(bool on) {
  Flush();
  SDL_RendererInfo info;
  staticCacheOn_ = on && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_TARGETTEXTURE);
  if (!staticCacheOn_) DropStaticCache();
}

void Renderer::DropStaticCache() {
  if (staticTexture_) SDL_DestroyTexture(staticTexture_);
  staticTexture_ = nullptr;
  pictureValid_ = false;
  DropBackPicture();
}

Renderer::~Renderer() {
  SDL_DelEventWatch(OnTargetsReset, &targetsReset_);
  DropStaticCache();
  for (auto& [id, t] : textures_) SDL_DestroyTexture(t.texture);
  if (renderer_ && ownsRenderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

int Renderer::width() const {
  if (surface_) return surface_->w;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return w;
}

int Renderer::height() const {
  if (surface_) return surface_->h;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return h;
}

std::string Renderer::backendName() const {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return "unknown";
  return info.name;
}

bool Renderer::UsePicture() const { return staticCacheOn_; }

void Renderer::Clear() {
  if (UsePicture()) {
    // Whatever was gathered is covered by this clear.
    framePending_ = true;
    frameClear_ = clearColor_;
    pendingCount_ = 0;
    draws_.clear();
    copyBoxes_.clear();
    covers_.clear();
    refCursor_ = prevCursor_ = -1;
    for (DrawRecord& d : refDraws_) d.matched = false;
    for (DrawRecord& d : prevDraws_) d.matchedPrev = false;
    return;
  }
  const Rgba8 c = ToRgba8(clearColor_);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_RenderClear(renderer_);
}

SDL_Texture* Renderer::TextureFor(const Image& image) {
  CachedTexture& entry = textures_[image.id()];
  if (entry.texture) {
    int w = 0, h = 0;
    SDL_QueryTexture(entry.texture, nullptr, nullptr, &w, &h);
    if (w != image.width() || h != image.height()) {
      SDL_DestroyTexture(entry.texture);
      entry.texture = nullptr;
    }
  }
  if (!entry.texture) {
    entry.texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image.width(), image.height());
    if (!entry.texture) {
      spdlog::error("render: cannot create a {}x{} texture: {}", image.width(), image.height(), SDL_GetError());
      textures_.erase(image.id());
      return nullptr;
    }
    SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    entry.version = 0;
  }
  if (entry.version != image.version()) {
    SDL_SetTextureScaleMode(entry.texture, image.linearFilter ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    if (image.format() == Image::Format::Alpha) {
      // White with the image's alpha, a band of rows at a time: only the texture keeps four bytes
      // a pixel, and the passing buffer stays small.
      const int w = image.width(), band = std::max(1, 16384 / w);
      std::vector<uint32_t> rgba(static_cast<size_t>(w) * std::min(band, image.height()));
      for (int y0 = 0; y0 < image.height(); y0 += band) {
        const int rows = std::min(band, image.height() - y0);
        const uint8_t* a = image.data() + static_cast<size_t>(y0) * w;
        for (size_t i = 0, n = static_cast<size_t>(w) * rows; i < n; ++i)
          rgba[i] = SDL_SwapLE32(0x00FFFFFFu | static_cast<uint32_t>(a[i]) << 24);
        const SDL_Rect r{0, y0, w, rows};
        SDL_UpdateTexture(entry.texture, &r, rgba.data(), w * 4);
      }
    } else {
      SDL_UpdateTexture(entry.texture, nullptr, image.data(), image.width() * 4);
    }
    entry.version = image.version();
  }
  entry.lastUsedFrame = frame_;
  return entry.texture;
}

namespace {

// An axis-aligned textured quad of one colour, laid out as AddQuadPixels makes them
// (corners top-left, top-right, bottom-right, bottom-left; triangles 0-1-2, 0-2-3).
bool AsCopy(const Vertex* v, const int* i, SDL_Rect& src, SDL_FRect& dst, float texW, float texH) {
  if (i[0] != i[3] || i[2] != i[4]) return false;
  const Vertex &a = v[i[0]], &b = v[i[1]], &c = v[i[2]], &d = v[i[5]];
  if (a.y != b.y || b.x != c.x || c.y != d.y || d.x != a.x) return false;
  if (a.v != b.v || b.u != c.u || c.v != d.v || d.u != a.u) return false;
  if (c.x <= a.x || c.y <= a.y || c.u <= a.u || c.v <= a.v) return false;
  auto same = [](const Vertex& p, const Vertex& q) { return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a; };
  if (!same(a, b) || !same(a, c) || !same(a, d)) return false;
  const int x0 = static_cast<int>(std::lround(a.u * texW)), y0 = static_cast<int>(std::lround(a.v * texH));
  const int x1 = static_cast<int>(std::lround(c.u * texW)), y1 = static_cast<int>(std::lround(c.v * texH));
  src = {x0, y0, x1 - x0, y1 - y0};
  dst = {a.x, a.y, c.x - a.x, c.y - a.y};
  return true;
}

}  // namespace

namespace {

// What a draw puts on screen: its texture (and version), its vertices and its triangles
// relative to its first vertex, so the same picture drawn after a changed one still matches.
// Only compares a draw with the same draw a frame earlier. rel is scratch.
uint64_t HashCommand(const DrawCommand& c, const Vertex* verts, const int* idx, std::vector<int>& rel) {
  const uint64_t h = c.texture ? MixHash(c.texture->id(), c.texture->version()) : UntexturedDrawSeed();
  if (c.indexCount == 0) return h;
  const int* ix = idx + c.firstIndex;
  const int lo = static_cast<int>(c.firstVertex);
  rel.resize(c.indexCount);
  for (uint32_t k = 0; k < c.indexCount; ++k) rel[k] = ix[k] - lo;
  return HashDraw(h, rel, std::span<const Vertex>(verts + lo, c.vertexCount));
}

bool Overlaps(int ax0, int ay0, int ax1, int ay1, int bx0, int by0, int bx1, int by1) {
  return ax0 < bx1 && bx0 < ax1 && ay0 < by1 && by0 < ay1;
}

// A back picture pays off only over enough geometry: restoring from it is a copy.
constexpr uint64_t kMinCachedTriangles = 2000;
// At most this many clipped passes a frame; more changed places are merged.
constexpr size_t kMaxDirtyRects = 24;
// Past this share of the screen a frame is drawn whole.
constexpr double kBigShare = 0.5;
// A frame whose changed draws since the one before (boxes of the new and the gone ones,
// together) cover less than this share may be kept.
constexpr double kCalmShare = 0.5;
// Frames in a row the kept frame may be much worse than the one before before it is renewed.
constexpr int kStaleFrames = 3;
// Frames in a row a target may go unused (a camera move draws every frame whole) before its
// memory is given back; it is made again once the picture holds still.
constexpr int kIdleTargetFrames = 8;
// What the covers of a frame leave of a draw (see Flush).
constexpr uint8_t kInView = 0, kHidden = 1, kPartlyHidden = 2;

}  // namespace

void Renderer::Submit(const DrawList& list) { SubmitFrom(list, nullptr); }

void Renderer::Submit(DrawList&& list) {
  SubmitFrom(list, &list);
  list.Clear();
}

void Renderer::SubmitFrom(const DrawList& list, DrawList* take) {
  if (!framePending_) {
    cachedLast_ = 0;
    DrawNow(list);
    Font::TrimAtlases();
    return;
  }
  if (pending_.size() <= pendingCount_) pending_.emplace_back();
  Pending& p = pending_[pendingCount_++];
  p.cmds = list.SortedCommands();  // before the geometry goes: it reads the vertex count
  if (take) {
    take->SwapGeometry(p.vertices, p.indices);
  } else {
    p.vertices.assign(list.vertices().begin(), list.vertices().end());
    p.indices.assign(list.indices().begin(), list.indices().end());
  }
  p.textures.resize(p.cmds.size());
  const Vertex* verts = p.vertices.data();
  const int* idx = p.indices.data();
  const int w = width(), h = height();
  // Untextured draws go out with the plain texture where textures are read bilinearly, so they
  // share one state with the stamps beside them: a state change costs a GL driver more than
  // the triangles of a small draw.
  SDL_Texture* plain = filtersTextures() ? TextureFor(*PlainTexture()) : nullptr;
  size_t kept = 0;
  const size_t firstOfList = draws_.size();
  for (size_t i = 0; i < p.cmds.size(); ++i) {
    const DrawCommand& c = p.cmds[i];
    // The texture is fixed now: the image may change or go before the frame is drawn.
    p.textures[i] = c.texture ? TextureFor(*c.texture) : plain;
    DrawRecord d;
    // Replays of kept geometry alone: their hash and box came with them.
    const bool replayed =
        !c.texture && c.indexCount > 0 && c.keptIndices == c.indexCount && c.keptVertices == c.vertexCount;
    d.hash = replayed ? c.keptHash : HashCommand(c, verts, idx, relIndices_);
    d.textured = c.texture != nullptr;
    const int lo = static_cast<int>(c.firstVertex), hi = lo + static_cast<int>(c.vertexCount) - 1;
    if (c.indexCount > 0 && hi >= lo) {
      float x0 = verts[lo].x, y0 = verts[lo].y, x1 = x0, y1 = y0;
      if (replayed) {
        x0 = c.keptX0, y0 = c.keptY0, x1 = c.keptX1, y1 = c.keptY1;
      } else {
        for (int k = lo + 1; k <= hi; ++k) {
          x0 = std::min(x0, verts[k].x), x1 = std::max(x1, verts[k].x);
          y0 = std::min(y0, verts[k].y), y1 = std::max(y1, verts[k].y);
        }
      }
      // A pixel is drawn when its centre is covered; one more on each side for rounding.
      auto clampTo = [](float v, int n) { return static_cast<int>(std::clamp(v, -1.0f, static_cast<float>(n) + 1)); };
      d.x0 = std::max(0, clampTo(std::floor(x0), w) - 1), d.y0 = std::max(0, clampTo(std::floor(y0), h) - 1);
      d.x1 = std::min(w, clampTo(std::ceil(x1), w) + 1), d.y1 = std::min(h, clampTo(std::ceil(y1), h) + 1);
      if (d.x1 <= d.x0 || d.y1 <= d.y0) d.x0 = d.y0 = d.x1 = d.y1 = 0;
    }
    // The quads the software backend draws as copies: a dirty place must hold each one it
    // touches whole (see MergeDirty).
    if (fastQuadCopies_ && p.textures[i] && d.x1 > d.x0) {
      int texW = 0, texH = 0;
      SDL_QueryTexture(p.textures[i], nullptr, nullptr, &texW, &texH);
      d.copyFirst = static_cast<uint32_t>(copyBoxes_.size());
      const int* ix = idx + c.firstIndex;
      for (uint32_t k = 0; k + 5 < c.indexCount; k += 6) {
        SDL_Rect src;
        SDL_FRect dst;
        if (!AsCopy(verts, ix + k, src, dst, static_cast<float>(texW), static_cast<float>(texH))) continue;
        copyBoxes_.push_back({std::max(0, static_cast<int>(std::floor(dst.x)) - 1),
                              std::max(0, static_cast<int>(std::floor(dst.y)) - 1),
                              std::min(w, static_cast<int>(std::ceil(dst.x + dst.w)) + 1),
                              std::min(h, static_cast<int>(std::ceil(dst.y + dst.h)) + 1)});
      }
      d.copyCount = static_cast<uint32_t>(copyBoxes_.size()) - d.copyFirst;
    }
    // The earliest draw of the kept frame (and of the frame before) with this hash, after the
    // last one matched: matched draws keep their order, so every pixel that no unmatched draw
    // touches comes out the same.
    Match(d, &DrawRecord::matched, &DrawRecord::refMatch, refDraws_, refByHash_, refCursor_);
    Match(d, &DrawRecord::matchedPrev, &DrawRecord::prevMatch, prevDraws_, prevByHash_, prevCursor_);
    draws_.push_back(d);
  }
  if (!list.occluders().empty()) {
    seqToSorted_.assign(list.commands().size(), UINT32_MAX);
    for (size_t i = 0; i < p.cmds.size(); ++i)
      if (p.cmds[i].seq < seqToSorted_.size()) seqToSorted_[p.cmds[i].seq] = static_cast<uint32_t>(i);
    for (const DrawList::Occluder& o : list.occluders()) {
      if (o.seq >= seqToSorted_.size() || seqToSorted_[o.seq] == UINT32_MAX) continue;
      const Box b{std::max(0, static_cast<int>(std::ceil(o.x0))), std::max(0, static_cast<int>(std::ceil(o.y0))),
                  std::min(w, static_cast<int>(std::floor(o.x1))), std::min(h, static_cast<int>(std::floor(o.y1)))};
      if (b.x1 > b.x0 && b.y1 > b.y0) covers_.push_back({firstOfList + seqToSorted_[o.seq], b});
    }
  }
  // A first guess of the draws the picture gives (Flush knows for sure).
  int64_t refChanged = 0, prevChanged = 0;
  for (const DrawRecord& d : draws_) {
    if (!d.matched) refChanged += d.area();
    if (!d.matchedPrev) prevChanged += d.area();
  }
  const double screen = static_cast<double>(w) * h;
  bool DrawRecord::*flag = nullptr;
  if (RefUsable(w, h) && static_cast<double>(refChanged) <= kBigShare * screen)
    flag = &DrawRecord::matched;
  else if (!prevDraws_.empty() && prevClear_ == frameClear_ && static_cast<double>(prevChanged) <= kCalmShare * screen)
    flag = &DrawRecord::matchedPrev;  // the kept frame is renewed with this one
  for (size_t i = firstOfList; i < draws_.size() && flag; ++i)
    if (draws_[i].*flag) ++kept;
  cachedLast_ = kept;
  Font::TrimAtlases();
}

void Renderer::Match(DrawRecord& d, bool DrawRecord::*flag, int32_t DrawRecord::*index, std::vector<DrawRecord>& old,
                     const std::vector<std::pair<uint64_t, uint32_t>>& byHash, int64_t& cursor) {
  auto it = std::lower_bound(byHash.begin(), byHash.end(),
                             std::pair<uint64_t, uint32_t>{d.hash, static_cast<uint32_t>(cursor + 1)});
  if (it == byHash.end() || it->first != d.hash) return;
  d.*flag = true;
  d.*index = static_cast<int32_t>(it->second);
  old[it->second].*flag = true;
  cursor = it->second;
}

// What shows of a changed draw (index in this frame, or in the frame compared with when
// !current): its box less the opaque boxes of later draws that both frames share, where what
// is left stays one box. False when nothing shows.
bool Renderer::Shows(Box& b, int64_t index, bool current, bool DrawRecord::*flag,
                     int32_t DrawRecord::*matchIndex) const {
  for (const Cover& c : covers_) {
    const DrawRecord& o = draws_[c.record];
    if (!(o.*flag)) continue;
    const int64_t after = current ? static_cast<int64_t>(c.record) : o.*matchIndex;
    if (after <= index) continue;
    const Box& k = c.box;
    if (k.x1 <= b.x0 || b.x1 <= k.x0 || k.y1 <= b.y0 || b.y1 <= k.y0) continue;
    const bool spansX = k.x0 <= b.x0 && k.x1 >= b.x1, spansY = k.y0 <= b.y0 && k.y1 >= b.y1;
    if (spansX && spansY) return false;
    if (spansX && k.y0 <= b.y0)
      b.y0 = k.y1;
    else if (spansX && k.y1 >= b.y1)
      b.y1 = k.y0;
    else if (spansY && k.x0 <= b.x0)
      b.x0 = k.x1;
    else if (spansY && k.x1 >= b.x1)
      b.x1 = k.x0;
  }
  return true;
}

// What the boxes cover together, on a grid of 4-px cells: the parts of an animated figure
// overlap, and summed they would count the same pixels many times over.
int64_t Renderer::CoveredArea(const std::vector<Box>& boxes, int w, int h) {
  constexpr int kCell = 4;
  const int cw = (w + kCell - 1) / kCell, ch = (h + kCell - 1) / kCell;
  if (cw <= 0 || ch <= 0) return 0;
  cells_.assign(static_cast<size_t>(cw) * ch, 0);
  int64_t covered = 0;
  for (const Box& b : boxes) {
    const int x0 = std::clamp(b.x0 / kCell, 0, cw), x1 = std::clamp((b.x1 + kCell - 1) / kCell, 0, cw);
    const int y0 = std::clamp(b.y0 / kCell, 0, ch), y1 = std::clamp((b.y1 + kCell - 1) / kCell, 0, ch);
    for (int y = y0; y < y1; ++y) {
      uint8_t* row = cells_.data() + static_cast<size_t>(y) * cw;
      for (int x = x0; x < x1; ++x) covered += row[x] ? 0 : (row[x] = 1);
    }
  }
  return covered * kCell * kCell;
}

bool Renderer::RefUsable(int w, int h) const {
  return pictureValid_ && staticTexture_ && staticW_ == w && staticH_ == h && refClear_ == frameClear_;
}

void Renderer::MergeDirty(int w, int h) {
  // On the software backend clipping a scaled copy can shift its source pixels: a copy that
  // reaches into a dirty place is drawn whole there, so the place grows to hold it (the copy,
  // not the whole draw: a text's other glyphs stay out). Overlapping places merge; past
  // kMaxDirtyRects the two whose union adds the least area join.
  auto unite = [](const Box& a, const Box& b) {
    return Box{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
  };
  auto area = [](const Box& b) { return static_cast<int64_t>(b.x1 - b.x0) * (b.y1 - b.y0); };
  for (bool changed = true; changed;) {
    changed = false;
    for (const DrawRecord& d : draws_) {
      if (d.copyCount == 0) continue;
      for (Box& b : dirty_) {
        if (!Overlaps(d.x0, d.y0, d.x1, d.y1, b.x0, b.y0, b.x1, b.y1)) continue;
        for (uint32_t k = d.copyFirst; k < d.copyFirst + d.copyCount; ++k) {
          const Box& q = copyBoxes_[k];
          if (!Overlaps(q.x0, q.y0, q.x1, q.y1, b.x0, b.y0, b.x1, b.y1)) continue;
          if (q.x0 < b.x0 || q.y0 < b.y0 || q.x1 > b.x1 || q.y1 > b.y1) {
            b = unite(b, q);
            changed = true;
          }
        }
      }
    }
    for (size_t i = 0; i < dirty_.size(); ++i)
      for (size_t j = i + 1; j < dirty_.size();) {
        const Box a = dirty_[i], b = dirty_[j];
        if (Overlaps(a.x0, a.y0, a.x1, a.y1, b.x0, b.y0, b.x1, b.y1)) {
          dirty_[i] = unite(a, b);
          dirty_.erase(dirty_.begin() + static_cast<std::ptrdiff_t>(j));
          changed = true;
          j = i + 1;
        } else {
          ++j;
        }
      }
    if (dirty_.size() > kMaxDirtyRects) {
      int64_t best = INT64_MAX;
      size_t bi = 0, bj = 1;
      for (size_t i = 0; i < dirty_.size(); ++i)
        for (size_t j = i + 1; j < dirty_.size(); ++j) {
          const int64_t grow = area(unite(dirty_[i], dirty_[j])) - area(dirty_[i]) - area(dirty_[j]);
          if (grow < best) best = grow, bi = i, bj = j;
        }
      dirty_[bi] = unite(dirty_[bi], dirty_[bj]);
      dirty_.erase(dirty_.begin() + static_cast<std::ptrdiff_t>(bj));
      changed = true;
    }
  }
  (void)w, (void)h;
}

// A screen-sized target texture, made again when the size changed. Copied 1:1 over the
// screen: no blending, no filtering.
void Renderer::EnsureTarget(SDL_Texture*& tex, int& texW, int& texH, int w, int h) {
  if (tex && texW == w && texH == h) return;
  if (tex) SDL_DestroyTexture(tex);
  // A screen-sized block: the backend's freed frame buffers go back first, or the new one
  // lands beside them and the resident size peaks with both.
  ReturnFreeMemory();
  tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
  texW = w, texH = h;
  if (!tex) return;
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
}

void Renderer::Flush() {
  if (!framePending_) return;
  framePending_ = false;
  const int w = width(), h = height();
  const double screen = static_cast<double>(w) * h;
  if (targetsReset_.exchange(false)) DropStaticCache();
  const Rgba8 c = ToRgba8(frameClear_);
  UpdateBackPicture(w, h);
  // How much moved since the frame before, and where this frame differs from the kept one:
  // the boxes of its unmatched draws and of the kept frame's draws that are gone.
  // The boxes of what changed against the frame compared with (drawn now and not then, or the
  // other way round), less what covers hide.
  auto forChanged = [&](bool DrawRecord::*flag, int32_t DrawRecord::*matchIndex, const std::vector<DrawRecord>& then,
                        auto&& sink) {
    for (int pass = 0; pass < 2; ++pass) {
      const std::vector<DrawRecord>& list = pass == 0 ? draws_ : then;
      for (size_t i = 0; i < list.size(); ++i) {
        const DrawRecord& d = list[i];
        Box b{d.x0, d.y0, d.x1, d.y1};
        if (!(d.*flag) && d.x1 > d.x0 && Shows(b, static_cast<int64_t>(i), pass == 0, flag, matchIndex)) sink(b);
      }
    }
  };
  // Draws wholly under a later opaque cover are left out of whatever is drawn whole this
  // frame (the back picture above keeps them: it outlives the cover).
  // Of one that reaches out of its covers, the triangles inside one are left out (not on the
  // software backend, which turns triangle pairs into copies).
  hidden_.clear();
  if (!covers_.empty()) {
    hidden_.assign(draws_.size(), kInView);
    for (size_t r = 0; r < draws_.size(); ++r) {
      const DrawRecord& d = draws_[r];
      if (d.x1 <= d.x0) continue;
      for (const Cover& cv : covers_) {
        if (cv.record <= r || !Overlaps(d.x0, d.y0, d.x1, d.y1, cv.box.x0, cv.box.y0, cv.box.x1, cv.box.y1)) continue;
        if (d.x0 >= cv.box.x0 && d.y0 >= cv.box.y0 && d.x1 <= cv.box.x1 && d.y1 <= cv.box.y1) {
          hidden_[r] = kHidden;
          break;
        }
        if (!fastQuadCopies_) hidden_[r] = kPartlyHidden;
      }
    }
  }
  changedBoxes_.clear();
  forChanged(&DrawRecord::matchedPrev, &DrawRecord::prevMatch, prevDraws_,
             [&](const Box& b) { changedBoxes_.push_back(b); });
  const int64_t prevChanged = CoveredArea(changedBoxes_, w, h);
  const bool calm =
      !prevDraws_.empty() && prevClear_ == frameClear_ && static_cast<double>(prevChanged) <= kCalmShare * screen;
  bool usePicture = RefUsable(w, h);
  int64_t refArea = 0;
  dirty_.clear();
  if (usePicture) {
    forChanged(&DrawRecord::matched, &DrawRecord::refMatch, refDraws_, [&](const Box& b) { dirty_.push_back(b); });
    MergeDirty(w, h);
    for (const Box& b : dirty_) refArea += static_cast<int64_t>(b.x1 - b.x0) * (b.y1 - b.y0);
    usePicture = static_cast<double>(refArea) <= kBigShare * screen;
  }
  // The kept frame is renewed when this one holds still against the frame before but the kept
  // one is of no use, or for a few frames in a row much worse than the frame before would be.
  if (calm && usePicture && refArea > 2 * prevChanged + static_cast<int64_t>(screen / 50))
    ++staleFrames_;
  else
    staleFrames_ = 0;
  const bool renew = calm && (!usePicture || staleFrames_ >= kStaleFrames);
  // Starts a place (or the whole target) as the leading still draws leave it.
  auto start = [&](const SDL_Rect* r) {
    if (backRun_ > 0) {
      SDL_RenderCopy(renderer_, backTexture_, r, r);
      ++drawCalls_;
      triangles_ += 2;
    } else if (r) {
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
      SDL_RenderFillRect(renderer_, r);
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    } else {
      SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
      SDL_RenderClear(renderer_);
    }
  };
  auto copyKept = [&] {
    SDL_RenderCopy(renderer_, staticTexture_, nullptr, nullptr);
    ++drawCalls_;
    triangles_ += 2;
  };
  if (renew) {
    EnsureTarget(staticTexture_, staticW_, staticH_, w, h);
    pictureValid_ = false;
    if (staticTexture_ && SDL_SetRenderTarget(renderer_, staticTexture_) == 0) {
      start(nullptr);
      DrawFrom(backRun_, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      copyKept();
      pictureValid_ = true;
      refClear_ = frameClear_;
      refDraws_ = draws_;
      refByHash_.resize(refDraws_.size());
      for (size_t i = 0; i < refDraws_.size(); ++i) refByHash_[i] = {refDraws_[i].hash, static_cast<uint32_t>(i)};
      std::sort(refByHash_.begin(), refByHash_.end());
      staleFrames_ = 0;
      redrawnShare_ = 1;
      // Settled after a run of whole frames: their bigger buffers in the backend are free now.
      if (idleFrames_ >= kIdleTargetFrames) releasedMemory_ = true;
    } else {
      start(nullptr);
      DrawFrom(backRun_, nullptr);
    }
  } else if (usePicture) {
    // The kept frame, then its dirty places started again and drawn over, clipped.
    copyKept();
    if (!dirty_.empty()) {
      boxStart_.assign(dirty_.size(), 0);
      for (size_t i = 0; i < dirty_.size(); ++i)
        for (const Cover& cv : covers_) {
          const Box& b = dirty_[i];
          if (b.x0 >= cv.box.x0 && b.y0 >= cv.box.y0 && b.x1 <= cv.box.x1 && b.y1 <= cv.box.y1)
            boxStart_[i] = std::max(boxStart_[i], cv.record);
        }
      if (fastQuadCopies_) {
        for (const Box& b : dirty_) {
          const SDL_Rect r{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
          start(&r);
        }
        DrawFrom(backRun_, &dirty_);
        SDL_RenderSetClipRect(renderer_, nullptr);
      } else {
        StartPlaces(frameClear_);
        DrawPlaces();
      }
      boxStart_.clear();
    }
    redrawnShare_ = static_cast<float>(static_cast<double>(refArea) / screen);
  } else {
    start(nullptr);
    DrawFrom(backRun_, nullptr);
    redrawnShare_ = 1;
    cachedLast_ = 0;
  }
  idleFrames_ = renew || usePicture ? 0 : idleFrames_ + 1;
  backIdleFrames_ = backRun_ > 0 ? 0 : backIdleFrames_ + 1;
  if (idleFrames_ >= kIdleTargetFrames && staticTexture_) {
    SDL_DestroyTexture(staticTexture_);
    staticTexture_ = nullptr;
    pictureValid_ = false;
    releasedMemory_ = true;
  }
  if (backIdleFrames_ >= kIdleTargetFrames && backTexture_) {
    DropBackPicture();
    releasedMemory_ = true;
  }
  // The frame the next one is compared with for calm; the kept frame's matches start over.
  prevClear_ = frameClear_;
  prevDraws_.swap(draws_);
  draws_.clear();
  copyBoxes_.clear();
  covers_.clear();
  hidden_.clear();
  prevByHash_.resize(prevDraws_.size());
  for (size_t i = 0; i < prevDraws_.size(); ++i) {
    prevDraws_[i].matched = prevDraws_[i].matchedPrev = false;
    prevDraws_[i].refMatch = prevDraws_[i].prevMatch = -1;
    prevByHash_[i] = {prevDraws_[i].hash, static_cast<uint32_t>(i)};
  }
  std::sort(prevByHash_.begin(), prevByHash_.end());
  for (DrawRecord& d : refDraws_) d.matched = d.matchedPrev = false;
  pendingCount_ = 0;
}

void Renderer::DrawNow(const DrawList& list) {
  const std::vector<DrawCommand> cmds = list.SortedCommands();
  const Vertex* verts = list.vertices().data();
  const int vertexCount = static_cast<int>(list.vertices().size());
  const int* idx = list.indices().data();
  for (size_t i = 0; i < cmds.size();) {
    const Image* image = cmds[i].texture;
    SDL_Texture* tex = image ? TextureFor(*image) : nullptr;
    size_t j = i;
    // Neighbours in draw order that share a texture and follow each other go out together.
    uint32_t first = cmds[i].firstIndex, count = 0;
    for (; j < cmds.size() && cmds[j].texture == image; ++j) {
      const uint32_t n = cmds[j].indexCount - cmds[j].indexCount % 3;
      if (count > 0 && first + count != cmds[j].firstIndex) {
        if (!image || tex) DrawRun(verts, vertexCount, idx, first, count, tex);
        first = cmds[j].firstIndex, count = 0;
      }
      if (count == 0) first = cmds[j].firstIndex;
      count += n;
    }
    if (count > 0 && (!image || tex)) DrawRun(verts, vertexCount, idx, first, count, tex);
    i = j;
  }
}

// The triangles of one draw that are not wholly inside a later cover, into scratch_.
void Renderer::CullUnderCovers(size_t record, const Vertex* verts, const int* ix, uint32_t n) {
  scratch_.clear();
  for (uint32_t k = 0; k < n; k += 3) {
    const Vertex &v0 = verts[ix[k]], &v1 = verts[ix[k + 1]], &v2 = verts[ix[k + 2]];
    const float x0 = std::min({v0.x, v1.x, v2.x}), x1 = std::max({v0.x, v1.x, v2.x});
    const float y0 = std::min({v0.y, v1.y, v2.y}), y1 = std::max({v0.y, v1.y, v2.y});
    bool inside = false;
    for (const Cover& cv : covers_)
      if (cv.record > record && x0 >= static_cast<float>(cv.box.x0) && y0 >= static_cast<float>(cv.box.y0) &&
          x1 <= static_cast<float>(cv.box.x1) && y1 <= static_cast<float>(cv.box.y1)) {
        inside = true;
        break;
      }
    if (!inside) scratch_.insert(scratch_.end(), ix + k, ix + k + 3);
  }
}

void Renderer::DrawFrom(size_t fromRecord, const std::vector<Box>* clip) {
  size_t record = 0;
  for (size_t i = 0; i < pendingCount_; ++i) {
    const size_t n = pending_[i].cmds.size();
    if (record + n > fromRecord)
      DrawPending(pending_[i], record, fromRecord > record ? fromRecord - record : 0, n, clip);
    record += n;
  }
}

void Renderer::DrawPending(const Pending& p, size_t record, size_t from, size_t to, const std::vector<Box>* clip) {
  const Vertex* verts = p.vertices.data();
  const int vertexCount = static_cast<int>(p.vertices.size());
  const int* idx = p.indices.data();
  // A textured draw whose texture could not be made is left out.
  auto drawable = [&](size_t j) { return p.textures[j] || !p.cmds[j].texture; };
  if (!clip) {
    for (size_t i = from; i < to;) {
      if (!drawable(i)) {
        ++i;
        continue;
      }
      SDL_Texture* tex = p.textures[i];
      uint32_t first = p.cmds[i].firstIndex, count = 0;
      size_t j = i;
      // Neighbours in draw order that share a texture and follow each other go out together.
      for (; j < to && drawable(j) && p.textures[j] == tex; ++j) {
        const uint8_t under = record + j < hidden_.size() ? hidden_[record + j] : kInView;
        if (under == kHidden) continue;
        const uint32_t n = p.cmds[j].indexCount - p.cmds[j].indexCount % 3;
        if (under == kPartlyHidden) {
          // Only the triangles that show beside the covers go out.
          if (count > 0) DrawRun(verts, vertexCount, idx, first, count, tex);
          count = 0;
          CullUnderCovers(record + j, verts, idx + p.cmds[j].firstIndex, n);
          if (!scratch_.empty())
            DrawRun(verts, vertexCount, scratch_.data(), 0, static_cast<uint32_t>(scratch_.size()), tex);
          continue;
        }
        if (count > 0 && first + count != p.cmds[j].firstIndex) {
          DrawRun(verts, vertexCount, idx, first, count, tex);
          count = 0;
        }
        if (count == 0) first = p.cmds[j].firstIndex;
        count += n;
      }
      if (count > 0) DrawRun(verts, vertexCount, idx, first, count, tex);
      i = j;
    }
    return;
  }
  // Once per dirty place, clipped to it: the draws that touch it, and of those that reach out
  // of it only the triangles that touch it (the software backend takes whole draws: it turns
  // triangle pairs into rectangles, and a lone half would not give the same pixels).
  for (size_t bi = 0; bi < clip->size(); ++bi) {
    const Box& b = (*clip)[bi];
    // Draws under an opaque cover that holds the whole place do not show there.
    const size_t first = bi < boxStart_.size() ? boxStart_[bi] : 0;
    const SDL_Rect rect{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
    SDL_RenderSetClipRect(renderer_, &rect);
    const float fx0 = static_cast<float>(b.x0) - 1, fy0 = static_cast<float>(b.y0) - 1;
    const float fx1 = static_cast<float>(b.x1) + 1, fy1 = static_cast<float>(b.y1) + 1;
    for (size_t i = from; i < to;) {
      if (!drawable(i)) {
        ++i;
        continue;
      }
      SDL_Texture* tex = p.textures[i];
      scratch_.clear();
      size_t j = i;
      for (; j < to && drawable(j) && p.textures[j] == tex; ++j) {
        const DrawRecord& d = draws_[record + j];
        if (record + j < first || !Overlaps(d.x0, d.y0, d.x1, d.y1, b.x0, b.y0, b.x1, b.y1)) continue;
        const int* ix = idx + p.cmds[j].firstIndex;
        const uint32_t n = p.cmds[j].indexCount - p.cmds[j].indexCount % 3;
        const bool inside = d.x0 >= b.x0 && d.y0 >= b.y0 && d.x1 <= b.x1 && d.y1 <= b.y1;
        if (inside || fastQuadCopies_) {
          scratch_.insert(scratch_.end(), ix, ix + n);
          continue;
        }
        for (uint32_t k = 0; k < n; k += 3) {
          const Vertex &v0 = verts[ix[k]], &v1 = verts[ix[k + 1]], &v2 = verts[ix[k + 2]];
          if (std::max({v0.x, v1.x, v2.x}) < fx0 || std::min({v0.x, v1.x, v2.x}) > fx1 ||
              std::max({v0.y, v1.y, v2.y}) < fy0 || std::min({v0.y, v1.y, v2.y}) > fy1)
            continue;
          scratch_.insert(scratch_.end(), ix + k, ix + k + 3);
        }
      }
      if (!scratch_.empty())
        DrawRun(verts, vertexCount, scratch_.data(), 0, static_cast<uint32_t>(scratch_.size()), tex);
      i = j;
    }
  }
}

// Every dirty place started again in one call: copied from the back picture, or cleared.
void Renderer::StartPlaces(Color clearColor) {
  const Rgba8 clear = ToRgba8(clearColor);
  if (backRun_ > 0) {
    placeVerts_.clear();
    placeIdx_.clear();
    const float tw = static_cast<float>(backW_), th = static_cast<float>(backH_);
    for (const Box& b : dirty_) {
      const int base = static_cast<int>(placeVerts_.size());
      const float xs[4] = {static_cast<float>(b.x0), static_cast<float>(b.x1), static_cast<float>(b.x1),
                           static_cast<float>(b.x0)};
      const float ys[4] = {static_cast<float>(b.y0), static_cast<float>(b.y0), static_cast<float>(b.y1),
                           static_cast<float>(b.y1)};
      for (int k = 0; k < 4; ++k) placeVerts_.push_back({xs[k], ys[k], 255, 255, 255, 255, xs[k] / tw, ys[k] / th});
      for (int k : {0, 1, 2, 0, 2, 3}) placeIdx_.push_back(base + k);
    }
    if (SDL_RenderGeometry(renderer_, backTexture_, reinterpret_cast<const SDL_Vertex*>(placeVerts_.data()),
                           static_cast<int>(placeVerts_.size()), placeIdx_.data(),
                           static_cast<int>(placeIdx_.size())) != 0)
      spdlog::warn("render: SDL_RenderGeometry failed: {}", SDL_GetError());
    ++drawCalls_;
    triangles_ += 2 * dirty_.size();
    return;
  }
  placeRects_.clear();
  for (const Box& b : dirty_) placeRects_.push_back({b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
  SDL_RenderFillRects(renderer_, placeRects_.data(), static_cast<int>(placeRects_.size()));
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  ++drawCalls_;
}

// The draws of every dirty place, cut to it on the CPU. Places do not overlap, so only each
// one's own order matters: the places' runs go out together, one call per texture in turn,
// where scissoring would take a call per run of each place.
void Renderer::DrawPlaces() {
  clipVerts_.clear();
  segments_.clear();
  for (size_t bi = 0; bi < dirty_.size(); ++bi) {
    const Box& b = dirty_[bi];
    const size_t first = std::max(backRun_, bi < boxStart_.size() ? boxStart_[bi] : size_t{0});
    const float bx0 = static_cast<float>(b.x0), by0 = static_cast<float>(b.y0);
    const float bx1 = static_cast<float>(b.x1), by1 = static_cast<float>(b.y1);
    size_t record = 0;
    for (size_t li = 0; li < pendingCount_; record += pending_[li].cmds.size(), ++li) {
      const Pending& p = pending_[li];
      const Vertex* verts = p.vertices.data();
      for (size_t j = first > record ? first - record : 0; j < p.cmds.size(); ++j) {
        // A textured draw whose texture could not be made is left out.
        if (!p.textures[j] && p.cmds[j].texture) continue;
        const DrawRecord& d = draws_[record + j];
        if (!Overlaps(d.x0, d.y0, d.x1, d.y1, b.x0, b.y0, b.x1, b.y1)) continue;
        SDL_Texture* tex = p.textures[j];
        if (segments_.empty() || segments_.back().place != bi || segments_.back().tex != tex)
          segments_.push_back({tex, static_cast<uint32_t>(clipVerts_.size()), 0, bi});
        const int* ix = p.indices.data() + p.cmds[j].firstIndex;
        const uint32_t n = p.cmds[j].indexCount - p.cmds[j].indexCount % 3;
        const bool inside = d.x0 >= b.x0 && d.y0 >= b.y0 && d.x1 <= b.x1 && d.y1 <= b.y1;
        for (uint32_t k = 0; k < n; k += 3) {
          const Vertex &v0 = verts[ix[k]], &v1 = verts[ix[k + 1]], &v2 = verts[ix[k + 2]];
          if (!inside) {
            const float x0 = std::min({v0.x, v1.x, v2.x}), x1 = std::max({v0.x, v1.x, v2.x});
            const float y0 = std::min({v0.y, v1.y, v2.y}), y1 = std::max({v0.y, v1.y, v2.y});
            if (x1 <= bx0 || x0 >= bx1 || y1 <= by0 || y0 >= by1) continue;
            if (x0 < bx0 || x1 > bx1 || y0 < by0 || y1 > by1) {
              ClipTriangleToBox(v0, v1, v2, bx0, by0, bx1, by1, clipVerts_);
              continue;
            }
          }
          clipVerts_.push_back(v0);
          clipVerts_.push_back(v1);
          clipVerts_.push_back(v2);
        }
        segments_.back().count = static_cast<uint32_t>(clipVerts_.size()) - segments_.back().first;
      }
    }
  }
  // Each turn takes the texture of the first place with runs left, and the head run of every
  // place that draws with it next.
  // Each place's runs follow each other in segments_: [placeEnd_[bi - 1], placeEnd_[bi]).
  placeEnd_.assign(dirty_.size(), 0);
  placeCursor_.assign(dirty_.size(), 0);
  for (size_t bi = 0, s = 0; bi < dirty_.size(); ++bi) {
    placeCursor_[bi] = s;
    while (s < segments_.size() && segments_[s].place == bi) ++s;
    placeEnd_[bi] = s;
  }
  std::vector<size_t>& cursor = placeCursor_;
  auto end = [&](size_t bi) { return placeEnd_[bi]; };
  for (size_t left = segments_.size(); left > 0;) {
    size_t head = 0;
    while (cursor[head] == end(head)) ++head;
    SDL_Texture* tex = segments_[cursor[head]].tex;
    scratch_.clear();
    for (size_t bi = head; bi < dirty_.size(); ++bi) {
      if (cursor[bi] == end(bi) || segments_[cursor[bi]].tex != tex) continue;
      const Segment& sg = segments_[cursor[bi]++];
      --left;
      for (uint32_t k = 0; k < sg.count; ++k) scratch_.push_back(static_cast<int>(sg.first + k));
    }
    if (!scratch_.empty())
      DrawRun(clipVerts_.data(), static_cast<int>(clipVerts_.size()), scratch_.data(), 0,
              static_cast<uint32_t>(scratch_.size()), tex);
  }
}

// The back picture: the longest leading run of draws that came out the same as the frame
// before, alone over the clear colour. Dirty places and whole frames start from it, so those
// draws are never sent again while they hold.
void Renderer::UpdateBackPicture(int w, int h) {
  backRun_ = 0;
  bool valid =
      backTexture_ && backW_ == w && backH_ == h && backClear_ == frameClear_ && backHashes_.size() <= draws_.size();
  for (size_t i = 0; valid && i < backHashes_.size(); ++i) valid = draws_[i].hash == backHashes_[i];
  size_t kept = valid ? backHashes_.size() : 0;
  size_t stable = 0;
  uint64_t stableTriangles = 0;
  {
    size_t record = 0;
    for (size_t li = 0; li < pendingCount_ && stable == record; ++li) {
      const Pending& p = pending_[li];
      for (size_t i = 0; i < p.cmds.size(); ++i, ++record) {
        if (record >= prevDraws_.size() || draws_[record].hash != prevDraws_[record].hash) break;
        stableTriangles += p.cmds[i].indexCount / 3;
        ++stable;
      }
    }
  }
  if (stable > kept && stableTriangles >= kMinCachedTriangles && (kept == 0 || stable >= kept + kept / 4 + 8)) {
    EnsureTarget(backTexture_, backW_, backH_, w, h);
    if (backTexture_ && SDL_SetRenderTarget(renderer_, backTexture_) == 0) {
      const Rgba8 c = ToRgba8(frameClear_);
      SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
      SDL_RenderClear(renderer_);
      // Only the run: the draws after it are not sent.
      size_t record = 0;
      for (size_t li = 0; li < pendingCount_ && record < stable; ++li) {
        const size_t n = std::min(pending_[li].cmds.size(), stable - record);
        DrawPending(pending_[li], record, 0, n, nullptr);
        record += pending_[li].cmds.size();
      }
      SDL_SetRenderTarget(renderer_, nullptr);
      backHashes_.resize(stable);
      for (size_t i = 0; i < stable; ++i) backHashes_[i] = draws_[i].hash;
      backClear_ = frameClear_;
      kept = stable;
    } else {
      DropBackPicture();
      kept = 0;
    }
  }
  backRun_ = kept;
}

void Renderer::DropBackPicture() {
  if (backTexture_) SDL_DestroyTexture(backTexture_);
  backTexture_ = nullptr;
  backHashes_.clear();
  backRun_ = 0;
}

void Renderer::DrawRun(const Vertex* verts, int vertexCount, const int* idx, uint32_t first, uint32_t count,
                       SDL_Texture* tex) {
  // A run of indices [runFirst, runFirst + runCount) that goes out as one call.
  uint32_t runFirst = first, runCount = 0;
  auto flush = [&] {
    if (runCount == 0) return;
    const Vertex* v = verts;
    int vn = vertexCount;
    const int* ix = idx + runFirst;
    // SDL checks the texture coordinates of every vertex it is handed, not only the indexed
    // ones: a textured run gets just the span of the list it uses.
    if (tex) {
      int lo = vertexCount, hi = -1;
      for (uint32_t k = 0; k < runCount; ++k) lo = std::min(lo, ix[k]), hi = std::max(hi, ix[k]);
      if (hi >= lo && (lo > 0 || hi + 1 < vertexCount)) {
        rebased_.resize(runCount);
        for (uint32_t k = 0; k < runCount; ++k) rebased_[k] = ix[k] - lo;
        v = verts + lo, vn = hi - lo + 1, ix = rebased_.data();
      }
    }
    if (SDL_RenderGeometry(renderer_, tex, reinterpret_cast<const SDL_Vertex*>(v), vn, ix,
                           static_cast<int>(runCount)) != 0)
      spdlog::warn("render: SDL_RenderGeometry failed: {}", SDL_GetError());
    ++drawCalls_;
    triangles_ += runCount / 3;
    runCount = 0;
  };
  if (!(tex && fastQuadCopies_)) {
    runCount = count;
    flush();
    return;
  }
  int texWi = 0, texHi = 0;
  SDL_QueryTexture(tex, nullptr, nullptr, &texWi, &texHi);
  const float texW = static_cast<float>(texWi), texH = static_cast<float>(texHi);
  const int* ix = idx + first;
  for (uint32_t k = 0; k + 2 < count;) {
    SDL_Rect src;
    SDL_FRect dst;
    if (k + 5 < count && AsCopy(verts, ix + k, src, dst, texW, texH)) {
      flush();
      const Vertex& c = verts[ix[k]];
      SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
      SDL_SetTextureAlphaMod(tex, c.a);
      SDL_RenderCopyF(renderer_, tex, &src, &dst);
      ++drawCalls_;
      triangles_ += 2;
      k += 6;
      continue;
    }
    if (runCount == 0) runFirst = first + k;
    runCount += 3;
    k += 3;
  }
  flush();
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
}

void Renderer::Present() {
  Flush();
  if (!surface_ && ownsRenderer_) {
    SDL_RenderPresent(renderer_);
  } else {
    SDL_RenderFlush(renderer_);
  }
  EndFrame();
}

void Renderer::EndFrame() {
  Flush();
  ++frame_;
  for (uint64_t id : Image::TakeReleasedIds()) {
    auto it = textures_.find(id);
    if (it == textures_.end()) continue;
    SDL_DestroyTexture(it->second.texture);
    textures_.erase(it);
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (frame_ - it->second.lastUsedFrame > kTextureIdleFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

void Renderer::ReleaseFrameBuffers() {
  if (framePending_) return;
  // Drawn and done with: a list's copy only lives from its Submit to the Flush.
  std::vector<Pending>().swap(pending_);
  std::vector<int>().swap(scratch_);
  std::vector<Box>().swap(dirty_);
  std::vector<DrawRecord>().swap(draws_);
  std::vector<int>().swap(relIndices_);
  std::vector<Vertex>().swap(clipVerts_);
  std::vector<Segment>().swap(segments_);
}

bool Renderer::ReadPixels(std::vector<uint8_t>& rgba) {
  Flush();
  const int w = width(), h = height();
  rgba.resize(static_cast<size_t>(w) * h * 4);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4) != 0) {
    spdlog::error("render: cannot read pixels: {}", SDL_GetError());
    return false;
  }
  return true;
}

Color Renderer::ReadPixel(int x, int y) {
  Flush();
  uint8_t p[4] = {0, 0, 0, 0};
  const SDL_Rect r{x, y, 1, 1};
  if (SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, p, 4) != 0) return Color::Clear();
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

bool Renderer::Screenshot(const std::string& path) {
  std::vector<uint8_t> rgba;
  if (!ReadPixels(rgba)) return false;
  const int w = width(), h = height();
  // The frame is opaque; force alpha so viewers do not show holes where nothing was cleared.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) {
    spdlog::error("render: cannot write screenshot {}", path);
    return false;
  }
  spdlog::info("render: screenshot {} ({}x{})", path, w, h);
  return true;
}

}  // namespace tb
