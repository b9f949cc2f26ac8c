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

void Renderer::SetStaticCache(bool on) {
  SDL_RendererInfo info;
  staticCacheOn_ = on && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_TARGETTEXTURE);
  if (!staticCacheOn_) DropStaticCache();
}

void Renderer::DropStaticCache() {
  if (staticTexture_) SDL_DestroyTexture(staticTexture_);
  staticTexture_ = nullptr;
  staticHashes_.clear();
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

void Renderer::Clear() {
  const Rgba8 c = ToRgba8(clearColor_);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_RenderClear(renderer_);
  clearedNothingDrawn_ = true;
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
    SDL_UpdateTexture(entry.texture, nullptr, image.data(), image.width() * 4);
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

// Word-at-a-time mixing; only compares a draw with the same draw a frame earlier.
uint64_t Mix(uint64_t h, uint64_t w) {
  h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xFF51AFD7ED558CCDull;
}
uint64_t HashBytes(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = Mix(h, w);
  }
  uint64_t tail = 0;
  std::memcpy(&tail, p, n);
  return Mix(h, tail ^ n);
}

// What a draw puts on screen: its texture (and version), its vertices and its triangles
// relative to its first vertex, so the same picture drawn after a changed one still matches.
uint64_t HashCommand(const DrawCommand& c, const Vertex* verts, const int* idx) {
  uint64_t h = Mix(c.texture ? c.texture->id() : 0, c.texture ? c.texture->version() : 0);
  if (c.indexCount == 0) return h;
  const int* ix = idx + c.firstIndex;
  int lo = INT_MAX, hi = -1;
  for (uint32_t k = 0; k < c.indexCount; ++k) {
    lo = std::min(lo, ix[k]);
    hi = std::max(hi, ix[k]);
  }
  h = Mix(h, (static_cast<uint64_t>(c.indexCount) << 32) | static_cast<uint32_t>(hi - lo));
  uint64_t tri = 0;
  for (uint32_t k = 0; k < c.indexCount; ++k) tri = Mix(tri, static_cast<uint64_t>(ix[k] - lo));
  h = Mix(h, tri);
  return HashBytes(h, verts + lo, sizeof(Vertex) * static_cast<size_t>(hi - lo + 1));
}

// A kept picture pays off only over enough geometry: its copy is a full-target blit.
constexpr uint64_t kMinCachedTriangles = 2000;

}  // namespace

void Renderer::Submit(const DrawList& list) {
  const std::vector<DrawCommand> cmds = list.SortedCommands();
  const bool first = clearedNothingDrawn_;
  clearedNothingDrawn_ = false;
  cachedLast_ = 0;
  size_t from = 0;
  if (targetsReset_.exchange(false)) DropStaticCache();
  if (first && staticCacheOn_) {
    const Vertex* verts = list.vertices().data();
    const int* idx = list.indices().data();
    hashes_.resize(cmds.size());
    for (size_t i = 0; i < cmds.size(); ++i) hashes_[i] = HashCommand(cmds[i], verts, idx);
    auto samePrefix = [&](const std::vector<uint64_t>& other) {
      size_t n = 0;
      while (n < hashes_.size() && n < other.size() && hashes_[n] == other[n]) ++n;
      return n;
    };
    const int w = width(), h = height();
    const bool sizeKept = staticTexture_ && staticW_ == w && staticH_ == h;
    size_t kept = sizeKept && samePrefix(staticHashes_) == staticHashes_.size() ? staticHashes_.size() : 0;
    // Draws unchanged since the frame before are worth keeping when there are enough of them.
    const size_t stable = samePrefix(lastHashes_);
    uint64_t stableTriangles = 0;
    for (size_t i = 0; i < stable; ++i) stableTriangles += cmds[i].indexCount / 3;
    if (stable > kept && stableTriangles >= kMinCachedTriangles && (kept == 0 || stable >= kept + kept / 4 + 8)) {
      if (!sizeKept) {
        DropStaticCache();
        staticTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
        staticW_ = w;
        staticH_ = h;
      }
      if (staticTexture_ && SDL_SetRenderTarget(renderer_, staticTexture_) == 0) {
        // Copied 1:1 over the cleared target: no blending, no filtering.
        SDL_SetTextureBlendMode(staticTexture_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(staticTexture_, SDL_ScaleModeNearest);
        const Rgba8 c = ToRgba8(clearColor_);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderClear(renderer_);
        SubmitRange(list, cmds, 0, stable);
        SDL_SetRenderTarget(renderer_, nullptr);
        staticHashes_.assign(hashes_.begin(), hashes_.begin() + static_cast<std::ptrdiff_t>(stable));
        kept = stable;
      } else {
        DropStaticCache();
        kept = 0;
      }
    }
    lastHashes_.swap(hashes_);
    if (kept > 0) {
      SDL_RenderCopy(renderer_, staticTexture_, nullptr, nullptr);
      ++drawCalls_;
      triangles_ += 2;
      cachedLast_ = from = kept;
    }
  }
  SubmitRange(list, cmds, from, cmds.size());
  Font::TrimAtlases();
}

void Renderer::SubmitRange(const DrawList& list, const std::vector<DrawCommand>& cmds, size_t begin, size_t end) {
  const Vertex* verts = list.vertices().data();
  const int vertexCount = static_cast<int>(list.vertices().size());
  const int* idx = list.indices().data();
  // A run of indices [runFirst, runFirst + runCount) that goes out as one call.
  uint32_t runFirst = 0, runCount = 0;
  auto flush = [&](SDL_Texture* tex) {
    if (runCount == 0) return;
    if (SDL_RenderGeometry(renderer_, tex, reinterpret_cast<const SDL_Vertex*>(verts), vertexCount, idx + runFirst,
                           static_cast<int>(runCount)) != 0)
      spdlog::warn("render: SDL_RenderGeometry failed: {}", SDL_GetError());
    ++drawCalls_;
    triangles_ += runCount / 3;
    runCount = 0;
  };
  auto add = [&](SDL_Texture* tex, uint32_t first, uint32_t count) {
    if (runCount > 0 && runFirst + runCount != first) flush(tex);
    if (runCount == 0) runFirst = first;
    runCount += count;
  };
  for (size_t i = begin; i < end;) {
    // Neighbours in draw order that share a texture go out together.
    const Image* image = cmds[i].texture;
    SDL_Texture* tex = image ? TextureFor(*image) : nullptr;
    const float texW = image ? static_cast<float>(image->width()) : 0, texH = image ? image->height() : 0;
    size_t j = i;
    for (; j < end && cmds[j].texture == image; ++j) {
      if (image && !tex) continue;
      const uint32_t first = cmds[j].firstIndex, count = cmds[j].indexCount - cmds[j].indexCount % 3;
      if (!(tex && fastQuadCopies_)) {
        add(tex, first, count);
        continue;
      }
      const int* ix = idx + first;
      for (uint32_t k = 0; k + 2 < count;) {
        SDL_Rect src;
        SDL_FRect dst;
        if (k + 5 < count && AsCopy(verts, ix + k, src, dst, texW, texH)) {
          flush(tex);
          const Vertex& c = verts[ix[k]];
          SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
          SDL_SetTextureAlphaMod(tex, c.a);
          SDL_RenderCopyF(renderer_, tex, &src, &dst);
          ++drawCalls_;
          triangles_ += 2;
          k += 6;
          continue;
        }
        add(tex, first + k, 3);
        k += 3;
      }
    }
    flush(tex);
    if (tex && fastQuadCopies_) {
      SDL_SetTextureColorMod(tex, 255, 255, 255);
      SDL_SetTextureAlphaMod(tex, 255);
    }
    i = j;
  }
}

void Renderer::Present() {
  if (!surface_ && ownsRenderer_) {
    SDL_RenderPresent(renderer_);
  } else {
    SDL_RenderFlush(renderer_);
  }
  EndFrame();
}

void Renderer::EndFrame() {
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

bool Renderer::ReadPixels(std::vector<uint8_t>& rgba) {
  const int w = width(), h = height();
  rgba.resize(static_cast<size_t>(w) * h * 4);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4) != 0) {
    spdlog::error("render: cannot read pixels: {}", SDL_GetError());
    return false;
  }
  return true;
}

Color Renderer::ReadPixel(int x, int y) {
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
