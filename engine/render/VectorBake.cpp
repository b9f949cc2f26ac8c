#include "engine/render/VectorBake.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/VectorSprite.h"

namespace tb {

namespace {

float EdgeFn(const Vertex& a, const Vertex& b, float px, float py) {
  return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// The fill rule GPUs use: a pixel centre on an edge belongs to the triangle only when that edge
// is a top or a left one, so triangles sharing an edge never both blend there.
bool TopLeft(const Vertex& a, const Vertex& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  return dy < 0 || (dy == 0 && dx > 0);
}

constexpr int kStepsPerOctave = 8;  // baked scales: 2^(k/8), about 9% apart
// A rig's parts are baked at their scale to about 1%: thin strokes (a scythe's handle) stay sharp.
constexpr int kKeyedStepsPerOctave = 64;
// Frames a keyed drawing holds still before a new picture of it is made: after a camera move
// (a battle's opening) every drawer settles at once, while the frames drawn whole still hold
// their memory, and the pictures would add theirs to that peak.
constexpr int kKeyedHoldFrames = 30;
constexpr int kMaxSide = 512;  // bigger pictures stay tessellated
constexpr int kPad = 2;        // clear texels round the picture: fringe slack and bilinear reads
constexpr int kMaxLayers = 4;  // shapes baked apart under a translucent tint
constexpr uint32_t kUnusedFrames = 120;
constexpr size_t kMaxEntries = 512;
constexpr size_t kMaxBytes = 4u << 20;  // past this, drawers tessellate until pictures age out

// One sprite (or one of its shapes) rasterised at one pixel scale.
struct BakedPicture {
  std::unique_ptr<Image> image;  // null in the shared atlas (or when it draws nothing)
  Vec2 min, max;                 // the local box the image covers, uv (0,0) at (min.x, max.y)
  bool inAtlas = false;
  int x = 0, y = 0, w = 0, h = 0;  // its texels there
};

struct Key {
  uint64_t version;
  int layer;  // -1: the whole sprite
  int bucket;
  bool fringe;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  size_t operator()(const Key& k) const {
    uint64_t h = k.version * 0x9E3779B97F4A7C15ull;
    h ^= (static_cast<uint64_t>(static_cast<uint32_t>(k.layer)) << 32 | static_cast<uint32_t>(k.bucket)) +
         0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    return static_cast<size_t>(h ^ (k.fringe ? 0x51ull : 0));
  }
};
struct Entry {
  BakedPicture picture;  // no image: the layer draws nothing
  bool refused = false;  // too big to bake
  uint32_t lastUse = 0;
};
// Keyed pictures share one image, so the baked parts of every rig on screen go out in a few
// calls, not one each: a change of texture costs a GL driver about as much as a hundred small
// triangles. Shelves of pictures of about one height; full, it starts over and its drawers
// bake again.
struct Atlas {
  std::unique_ptr<Image> image;
  // Replaced (grown, started over), with the frame: lists drawn before may still point at them
  // until they are submitted, so they go a few frames later.
  std::vector<std::pair<uint32_t, std::unique_ptr<Image>>> retired;
  struct Shelf {
    int y, h, x;  // x: where its next picture goes
  };
  std::vector<Shelf> shelves;
  int bottom = 0;
  std::optional<uint32_t> startedOver;  // frame it last started over: full again soon after, it refuses
};
constexpr int kAtlasWidth = 512, kAtlasMaxHeight = 512;
constexpr int kAtlasRows = 64;  // it grows by this many rows
constexpr uint32_t kRetiredFrames = 3;
// Bigger keyed pictures stay tessellated: a few of them would fill the atlas.
constexpr int kKeyedMaxSide = 128 + 2 * kPad;

struct Cache {
  std::unordered_map<Key, Entry, KeyHash> entries;
  uint32_t frame = 0;
  size_t bytes = 0;  // of the images held
  Atlas atlas;
};

size_t ImageBytes(const Image& img) { return static_cast<size_t>(img.width()) * img.height() * 4; }
size_t PictureBytes(const BakedPicture& p) {
  return p.image ? ImageBytes(*p.image) : static_cast<size_t>(p.w) * p.h * 4;
}

// Never freed: images dropped at exit would report to a registry that may be gone already.
Cache& TheCache() {
  static Cache* cache = new Cache;
  return *cache;
}

uint32_t& Frame() { return TheCache().frame; }

// Keys of drawings baked by DrawKeyed: apart from every sprite version, which counts up from 1.
constexpr uint64_t kKeyedBit = 1ull << 63;

// Draws a picture at the bucket's scale into a new image.
template <class DrawFn>
Entry Bake(float scale, bool fringe, DrawFn&& draw) {
  Entry e;
  DrawList bake;
  bake.SetView(Mat4::TRS({0, 0, 0}, {0, 0, 0}, {scale, -scale, 1}));
  bake.SetFringe(fringe);
  draw(bake);
  std::vector<Vertex> verts = bake.vertices();
  if (verts.empty() || bake.indices().empty()) return e;
  float x0 = verts[0].x, y0 = verts[0].y, x1 = x0, y1 = y0;
  for (const Vertex& v : verts) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
      e.refused = true;
      return e;
    }
    x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
  }
  if (x1 - x0 > kMaxSide || y1 - y0 > kMaxSide) {
    e.refused = true;
    return e;
  }
  // Whole-pixel offsets: the triangles keep where they fall within their pixels.
  const float ox = std::floor(x0) - kPad, oy = std::floor(y0) - kPad;
  const int w = static_cast<int>(std::ceil(x1) + kPad - ox), h = static_cast<int>(std::ceil(y1) + kPad - oy);
  for (Vertex& v : verts) v.x -= ox, v.y -= oy;
  e.picture.image = std::make_unique<Image>(w, h);
  RasterizeTriangles(verts, bake.indices(), *e.picture.image);
  // Pixel (px, py) of the bake is local (px, -py) / scale.
  e.picture.min = {ox / scale, -(oy + static_cast<float>(h)) / scale};
  e.picture.max = {(ox + static_cast<float>(w)) / scale, -oy / scale};
  return e;
}

void Retire(Atlas& a, std::unique_ptr<Image> image) { a.retired.emplace_back(Frame(), std::move(image)); }

// Room for a w x h picture in the atlas, growing its image when allowed.
bool Place(Atlas& a, int w, int h, bool grow, int& x, int& y) {
  if (w > kAtlasWidth || h > kAtlasMaxHeight) return false;
  // The lowest shelf it fits on, down to half its height.
  Atlas::Shelf* best = nullptr;
  for (Atlas::Shelf& s : a.shelves)
    if (h <= s.h && 2 * h >= s.h && s.x + w <= kAtlasWidth && (!best || s.h < best->h)) best = &s;
  if (best) {
    x = best->x, y = best->y;
    best->x += w;
    return true;
  }
  const int had = a.image ? a.image->height() : 0;
  if (a.bottom + h > (grow ? kAtlasMaxHeight : had)) return false;
  a.shelves.push_back({a.bottom, h, w});
  x = 0, y = a.bottom;
  a.bottom += h;
  if (a.bottom > had) {
    const int height = std::min(kAtlasMaxHeight, (a.bottom + kAtlasRows - 1) / kAtlasRows * kAtlasRows);
    auto grown = std::make_unique<Image>(kAtlasWidth, height);
    if (a.image) {
      std::memcpy(grown->data(), a.image->data(), static_cast<size_t>(kAtlasWidth) * had * 4);
      Retire(a, std::move(a.image));
    }
    a.image = std::move(grown);
  }
  return true;
}

// Drops the atlas's pictures (their drawers bake again) and, unless asked to keep it for more,
// its image.
void ResetAtlas(Cache& cache, bool keepImage) {
  std::erase_if(cache.entries, [&](const auto& kv) {
    if (!kv.second.picture.inAtlas) return false;
    cache.bytes -= PictureBytes(kv.second.picture);
    return true;
  });
  Atlas& a = cache.atlas;
  if (a.image) {
    const int height = a.image->height();
    Retire(a, std::move(a.image));
    // Lists of this frame may read the old pictures: the next ones go into a fresh image.
    if (keepImage) a.image = std::make_unique<Image>(kAtlasWidth, height);
  }
  a.shelves.clear();
  a.bottom = 0;
}

// Moves a fresh bake's pixels into the atlas; false when it cannot hold them even emptied.
bool IntoAtlas(Cache& cache, BakedPicture& p) {
  if (!p.image) return true;
  const int w = p.image->width(), h = p.image->height();
  int x = 0, y = 0;
  if (w > kKeyedMaxSide || h > kKeyedMaxSide) return false;
  Atlas& a = cache.atlas;
  // More pictures in use than it holds would start it over every frame, each frame baking.
  const bool mayStartOver = !a.startedOver || cache.frame - *a.startedOver >= kUnusedFrames;
  auto startOver = [&] {
    ResetAtlas(cache, true);
    a.startedOver = cache.frame;
  };
  if (!Place(a, w, h, false, x, y)) {
    // Mostly pictures no one drew last frame (a scale the camera left): it starts over, and
    // the drawers still in view bake theirs again, rather than it growing.
    size_t live = 0, gone = 0;
    for (const auto& [key, e] : cache.entries)
      if (e.picture.inAtlas) (cache.frame - e.lastUse <= 1 ? live : gone) += PictureBytes(e.picture);
    if (mayStartOver && gone > live) startOver();
    if (!Place(a, w, h, true, x, y)) {
      if (!mayStartOver || a.startedOver == cache.frame) return false;
      startOver();
      if (!Place(a, w, h, true, x, y)) return false;
    }
  }
  Image& img = *cache.atlas.image;
  for (int row = 0; row < h; ++row)
    std::memcpy(img.data() + (static_cast<size_t>(y + row) * kAtlasWidth + x) * 4,
                p.image->data() + static_cast<size_t>(row) * w * 4, static_cast<size_t>(w) * 4);
  img.MarkDirty();
  p.image.reset();
  p.inAtlas = true;
  p.x = x, p.y = y, p.w = w, p.h = h;
  return true;
}

}  // namespace

void RasterizeTriangles(std::span<const Vertex> vertices, std::span<const int> indices, Image& out) {
  const int w = out.width(), h = out.height();
  std::vector<float> acc(static_cast<size_t>(w) * h * 4, 0.0f);  // premultiplied
  const int n = static_cast<int>(vertices.size());
  for (size_t k = 0; k + 2 < indices.size(); k += 3) {
    if (indices[k] < 0 || indices[k] >= n || indices[k + 1] < 0 || indices[k + 1] >= n || indices[k + 2] < 0 ||
        indices[k + 2] >= n)
      continue;
    const Vertex* v[3] = {&vertices[indices[k]], &vertices[indices[k + 1]], &vertices[indices[k + 2]]};
    float area = EdgeFn(*v[0], *v[1], v[2]->x, v[2]->y);
    if (area == 0 || !std::isfinite(area)) continue;
    if (area < 0) {
      std::swap(v[1], v[2]);
      area = -area;
    }
    const bool tl[3] = {TopLeft(*v[1], *v[2]), TopLeft(*v[2], *v[0]), TopLeft(*v[0], *v[1])};
    const float minX = std::min({v[0]->x, v[1]->x, v[2]->x}), maxX = std::max({v[0]->x, v[1]->x, v[2]->x});
    const float minY = std::min({v[0]->y, v[1]->y, v[2]->y}), maxY = std::max({v[0]->y, v[1]->y, v[2]->y});
    const int px0 = std::max(0, static_cast<int>(std::floor(minX - 0.5f))),
              px1 = std::min(w - 1, static_cast<int>(std::ceil(maxX - 0.5f)));
    const int py0 = std::max(0, static_cast<int>(std::floor(minY - 0.5f))),
              py1 = std::min(h - 1, static_cast<int>(std::ceil(maxY - 0.5f)));
    for (int py = py0; py <= py1; ++py)
      for (int px = px0; px <= px1; ++px) {
        const float cx = static_cast<float>(px) + 0.5f, cy = static_cast<float>(py) + 0.5f;
        const float e[3] = {EdgeFn(*v[1], *v[2], cx, cy), EdgeFn(*v[2], *v[0], cx, cy), EdgeFn(*v[0], *v[1], cx, cy)};
        bool inside = true;
        for (int i = 0; i < 3 && inside; ++i) inside = e[i] > 0 || (e[i] == 0 && tl[i]);
        if (!inside) continue;
        float c[4] = {0, 0, 0, 0};
        for (int i = 0; i < 3; ++i) {
          const float l = e[i] / area;
          c[0] += l * v[i]->r, c[1] += l * v[i]->g, c[2] += l * v[i]->b, c[3] += l * v[i]->a;
        }
        const float a = std::clamp(c[3] / 255.0f, 0.0f, 1.0f);
        float* d = &acc[(static_cast<size_t>(py) * w + px) * 4];
        for (int i = 0; i < 3; ++i) d[i] = std::clamp(c[i] / 255.0f, 0.0f, 1.0f) * a + d[i] * (1 - a);
        d[3] = a + d[3] * (1 - a);
      }
  }
  uint8_t* px = out.data();
  auto q = [](float f) { return static_cast<uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      const float* s = &acc[i * 4];
      float rgb[3] = {0, 0, 0};
      if (q(s[3]) > 0) {
        for (int c = 0; c < 3; ++c) rgb[c] = s[c] / s[3];
      } else {
        // Clear: the neighbours' colour, weighted by how much of them shows.
        float sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const float* o = &acc[(static_cast<size_t>(ny) * w + nx) * 4];
            for (int c = 0; c < 3; ++c) rgb[c] += o[c];  // premultiplied: already weighted
            sum += o[3];
          }
        for (int c = 0; c < 3 && sum > 0; ++c) rgb[c] /= sum;
      }
      uint8_t* d = px + i * 4;
      d[0] = q(rgb[0]), d[1] = q(rgb[1]), d[2] = q(rgb[2]), d[3] = q(s[3]);
    }
  out.MarkDirty();
}

bool VectorBake::Settled(const DrawList& list, int steps, int& bucket) {
  const float scale = list.PixelScale();
  bool ok = std::isfinite(scale) && scale > 1e-3f && scale < 1e4f;
  bucket = ok ? static_cast<int>(std::ceil(std::log2(scale) * static_cast<float>(steps) - 1e-3f)) : INT32_MIN;
  // A scale on its way somewhere (a zoom) would bake a picture a frame.
  if (bucket != lastBucket_) ok = false;
  lastBucket_ = bucket;
  // A camera move changes every drawer at once, for a few frames: baking them all would make a
  // picture of the whole scene at every step of a zoom.
  if (std::memcmp(list.view().m, lastView_.m, sizeof lastView_.m) != 0) ok = false;
  lastView_ = list.view();
  return ok;
}

bool VectorBake::DrawKeyed(DrawList& list, uint64_t key, void (*draw)(void*, DrawList&), void* context) {
  if (!list.stampsAllowed()) return false;
  int bucket = 0;
  bool ok = Settled(list, kKeyedStepsPerOctave, bucket);
  key |= kKeyedBit;
  if (key != lastKey_) ok = false;
  lastKey_ = key;
  held_ = ok ? held_ + 1 : 0;
  if (!ok || list.tint().a < 1.0f) return false;
  Cache& cache = TheCache();
  const Key k{key, -1, bucket, list.fringe()};
  auto it = cache.entries.find(k);
  if (it == cache.entries.end()) {
    if (held_ < kKeyedHoldFrames || cache.entries.size() >= kMaxEntries || cache.bytes >= kMaxBytes) return false;
    const float scale = std::exp2(static_cast<float>(bucket) / kKeyedStepsPerOctave);
    Entry e = Bake(scale, k.fringe, [&](DrawList& bake) { draw(context, bake); });
    if (!e.refused && !IntoAtlas(cache, e.picture)) {
      e = Entry{};
      e.refused = true;
    }
    it = cache.entries.emplace(k, std::move(e)).first;
    if (it->second.picture.inAtlas) cache.bytes += PictureBytes(it->second.picture);
  }
  it->second.lastUse = cache.frame;
  if (it->second.refused) return false;
  const BakedPicture& p = it->second.picture;
  if (p.inAtlas) {
    const Image* img = cache.atlas.image.get();
    const float iw = 1.0f / static_cast<float>(img->width()), ih = 1.0f / static_cast<float>(img->height());
    list.AddImage(img, p.min, p.max, Color::White(), {static_cast<float>(p.x) * iw, static_cast<float>(p.y) * ih},
                  {static_cast<float>(p.x + p.w) * iw, static_cast<float>(p.y + p.h) * ih});
  }
  return true;
}

bool VectorBake::Draw(DrawList& list, const VectorSprite& sprite, uint64_t version, const Mat4& local) {
  if (!list.stampsAllowed() || sprite.empty()) return false;
  list.PushTransform(local);
  const Color tint = list.tint();
  int bucket = 0;
  bool ok = Settled(list, kStepsPerOctave, bucket);
  // Under a translucent tint the shapes blend with each other one by one: baked together they
  // would blend first and fade as one, so each is baked apart.
  const bool whole = tint.a >= 1.0f;
  if (ok && !whole && (sprite.nested() || sprite.size() > static_cast<size_t>(kMaxLayers))) ok = false;
  Cache& cache = TheCache();
  const Entry* layers[kMaxLayers] = {};
  const int count = whole ? 1 : static_cast<int>(sprite.size());
  for (int i = 0; ok && i < count; ++i) {
    const Key k{version, whole ? -1 : i, bucket, list.fringe()};
    auto it = cache.entries.find(k);
    if (it == cache.entries.end()) {
      if (cache.entries.size() >= kMaxEntries || cache.bytes >= kMaxBytes) {
        ok = false;
        break;
      }
      const int layer = k.layer;
      auto drawSprite = [&](DrawList& bake) {
        if (layer < 0)
          sprite.Draw(bake);
        else
          sprite.DrawShape(bake, static_cast<size_t>(layer));
      };
      it = cache.entries.emplace(k, Bake(std::exp2(static_cast<float>(bucket) / kStepsPerOctave), k.fringe, drawSprite))
               .first;
      if (const Image* img = it->second.picture.image.get()) cache.bytes += ImageBytes(*img);
    }
    it->second.lastUse = cache.frame;
    if (it->second.refused) ok = false;
    layers[i] = &it->second;
  }
  if (ok)
    for (int i = 0; i < count; ++i) {
      const BakedPicture& p = layers[i]->picture;
      if (p.image) list.AddImage(p.image.get(), p.min, p.max);
    }
  list.PopTransform();
  return ok;
}

void VectorBake::Trim() {
  Cache& cache = TheCache();
  ++cache.frame;
  std::erase_if(cache.atlas.retired, [&](const auto& r) { return cache.frame - r.first > kRetiredFrames; });
  bool atlasUsed = false;
  std::erase_if(cache.entries, [&](const auto& kv) {
    if (cache.frame - kv.second.lastUse <= kUnusedFrames) {
      atlasUsed = atlasUsed || kv.second.picture.inAtlas;
      return false;
    }
    cache.bytes -= PictureBytes(kv.second.picture);
    return true;
  });
  // Its space is only taken back all at once: when none of its pictures is in use any more.
  if (!atlasUsed && cache.atlas.image) ResetAtlas(cache, false);
}

void VectorBake::Clear() {
  Cache& cache = TheCache();
  cache.entries.clear();
  cache.bytes = 0;
  cache.atlas = Atlas{};
}

size_t VectorBake::count() { return TheCache().entries.size(); }

size_t VectorBake::bytes() { return TheCache().bytes; }

}  // namespace tb
