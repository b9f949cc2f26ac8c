#include "engine/render/Renderer.h"

#include <SDL.h>
#include <spdlog/spdlog.h>
#include <stb_image_write.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>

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

void Renderer::Setup() { SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND); }

Renderer::~Renderer() {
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

void Renderer::Submit(const DrawList& list) {
  const std::vector<DrawCommand> cmds = list.SortedCommands();
  const Vertex* verts = list.vertices().data();
  const std::vector<int>& idx = list.indices();
  auto flush = [&](SDL_Texture* tex) {
    if (scratch_.empty()) return;
    int lo = INT_MAX, hi = -1;
    for (int v : scratch_) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    for (int& v : scratch_) v -= lo;
    if (SDL_RenderGeometry(renderer_, tex, reinterpret_cast<const SDL_Vertex*>(verts + lo), hi - lo + 1,
                           scratch_.data(), static_cast<int>(scratch_.size())) != 0)
      spdlog::warn("render: SDL_RenderGeometry failed: {}", SDL_GetError());
    ++drawCalls_;
    scratch_.clear();
  };
  for (size_t i = 0; i < cmds.size();) {
    // Neighbours in draw order that share a texture go out together.
    const Image* image = cmds[i].texture;
    SDL_Texture* tex = image ? TextureFor(*image) : nullptr;
    const float texW = image ? static_cast<float>(image->width()) : 0, texH = image ? image->height() : 0;
    size_t j = i;
    scratch_.clear();
    for (; j < cmds.size() && cmds[j].texture == image; ++j) {
      if (image && !tex) continue;
      const int* ix = idx.data() + cmds[j].firstIndex;
      for (uint32_t k = 0; k + 2 < cmds[j].indexCount;) {
        SDL_Rect src;
        SDL_FRect dst;
        // Glyphs and images that stay upright go out as plain copies: the software
        // rasteriser can leave a seam along the diagonal of a textured quad.
        if (tex && k + 5 < cmds[j].indexCount && AsCopy(verts, ix + k, src, dst, texW, texH)) {
          flush(tex);
          const Vertex& c = verts[ix[k]];
          SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
          SDL_SetTextureAlphaMod(tex, c.a);
          SDL_RenderCopyF(renderer_, tex, &src, &dst);
          ++drawCalls_;
          k += 6;
          continue;
        }
        scratch_.insert(scratch_.end(), ix + k, ix + k + 3);
        k += 3;
      }
    }
    flush(tex);
    if (tex) {
      SDL_SetTextureColorMod(tex, 255, 255, 255);
      SDL_SetTextureAlphaMod(tex, 255);
    }
    i = j;
  }
  Font::TrimAtlases();
}

void Renderer::Present() {
  if (!surface_ && ownsRenderer_) {
    SDL_RenderPresent(renderer_);
  } else {
    SDL_RenderFlush(renderer_);
  }
  ++frame_;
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
