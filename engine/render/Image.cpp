/*
 * Owns a picture's pixel buffer and keeps the ids of destroyed pictures for a texture cache. Ids
 * count up from 1, one per image; the destructor queues its id and TakeReleasedIds empties the
 * queue, both under one mutex.
 */
#include "engine/render/Image.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace tb {

namespace {
std::atomic<uint64_t> nextImageId{1};
std::mutex releasedMutex;
std::vector<uint64_t>& Released() {
  // Never destroyed: images held by other statics (the shared fonts) end after it at exit.
  static auto* ids = new std::vector<uint64_t>();
  return *ids;
}
}  // namespace

Image::~Image() {
  std::lock_guard<std::mutex> lock(releasedMutex);
  Released().push_back(id_);
}

std::vector<uint64_t> Image::TakeReleasedIds() {
  std::lock_guard<std::mutex> lock(releasedMutex);
  std::vector<uint64_t> out;
  out.swap(Released());
  return out;
}

// Sides below 1 become 1, and the buffer is sized from the clamped members, which must stay
// declared before pixels_: 0 x 5 in RGBA gives 20 zero bytes.
Image::Image(int width, int height, Format format)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      id_(nextImageId++),
      format_(format),
      pixels_(static_cast<size_t>(width_) * height_ * (format == Format::Alpha ? 1 : 4), 0) {}

// Points outside are ignored. Unlike Fill, this does not call MarkDirty, so a caller can write
// many pixels and mark once.
void Image::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const Rgba8 p = ToRgba8(c);
  if (format_ == Format::Alpha) {
    pixels_[static_cast<size_t>(y) * width_ + x] = p.a;
    return;
  }
  uint8_t* d = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  d[0] = p.r;
  d[1] = p.g;
  d[2] = p.b;
  d[3] = p.a;
}

void Image::Fill(Color c) {
  const Rgba8 p = ToRgba8(c);
  if (format_ == Format::Alpha) {
    std::fill(pixels_.begin(), pixels_.end(), p.a);
    MarkDirty();
    return;
  }
  for (size_t i = 0; i < pixels_.size(); i += 4) {
    pixels_[i] = p.r;
    pixels_[i + 1] = p.g;
    pixels_[i + 2] = p.b;
    pixels_[i + 3] = p.a;
  }
  MarkDirty();
}

}  // namespace tb
