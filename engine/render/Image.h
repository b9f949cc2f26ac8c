// A CPU-side picture that the renderer mirrors as a GPU texture. Each
// image has a unique id and a version: the renderer's texture cache keys on
// the id and re-uploads when the version moved (glyph atlases grow this way).
// An alpha-only image (glyph atlases: white glyphs tinted per vertex) keeps one
// byte a pixel and is uploaded as white RGBA with that alpha.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace tb {

class Image {
 public:
  enum class Format : uint8_t { Rgba, Alpha };
  Image(int width, int height, Format format = Format::Rgba);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  uint64_t id() const { return id_; }
  uint32_t version() const { return version_; }
  Format format() const { return format_; }
  int bytesPerPixel() const { return format_ == Format::Alpha ? 1 : 4; }
  /// Pixels row by row from the top: bytes R, G, B, A, or one alpha byte for Format::Alpha.
  uint8_t* data() { return pixels_.data(); }
  const uint8_t* data() const { return pixels_.data(); }
  void SetPixel(int x, int y, Color c);  // an alpha-only image keeps c.a
  void Fill(Color c);
  /// Call after writing pixels so the renderer uploads them again.
  void MarkDirty() { ++version_; }
  /// Bilinear sampling on the GPU path (the software path always samples nearest).
  bool linearFilter = true;

  /// Ids of images destroyed since the last call, so a texture cache can let theirs go.
  static std::vector<uint64_t> TakeReleasedIds();

 private:
  int width_, height_;
  uint64_t id_;
  uint32_t version_ = 1;
  Format format_;
  std::vector<uint8_t> pixels_;
};

/// Straight RGBA packed as 8-bit channels.
struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  constexpr bool operator==(const Rgba8&) const = default;
};
inline Rgba8 ToRgba8(Color c) {
  auto q = [](float v) { return static_cast<uint8_t>(Clamp01(v) * 255.0f + 0.5f); };
  return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

}  // namespace tb
