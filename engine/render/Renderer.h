// The SDL2 backend: draws a DrawList with SDL_RenderGeometry, caches the
// textures of Images and writes screenshots.
//
// Two ways to make one:
//  - CreateForWindow: an SDL_Renderer on a window (GPU when available; the
//    software renderer when asked, which is lighter on machines without a GPU).
//  - CreateHeadless: the software renderer on an SDL_Surface, no window and no
//    video subsystem needed. Tests, bots and tools render this way; its
//    output is the same on every machine.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Surface;
struct SDL_Texture;

namespace tb {

class DrawList;
struct DrawCommand;
class Image;

class Renderer {
 public:
  static std::unique_ptr<Renderer> CreateHeadless(int width, int height);
  static std::unique_ptr<Renderer> CreateForWindow(SDL_Window* window, bool accelerated = true);
  /// Draws through an SDL_Renderer someone else owns (the platform's); not destroyed with this.
  static std::unique_ptr<Renderer> Wrap(SDL_Renderer* renderer);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Output size in pixels (follows the window on the window path).
  int width() const;
  int height() const;
  /// True on a software surface made by CreateHeadless.
  bool headless() const { return surface_ != nullptr; }
  /// "software", "opengl", ... as SDL names it.
  std::string backendName() const;
  SDL_Renderer* sdl() const { return renderer_; }

  void SetClearColor(Color c) { clearColor_ = c; }
  Color clearColor() const { return clearColor_; }
  void Clear();
  /// Draws the list in sort order; the list is not changed. Draws that share a texture and
  /// follow each other go out as one call, straight from the list's buffers.
  ///
  /// The first list after Clear keeps a picture of its longest leading run of draws that
  /// came out the same as the frame before (backdrop, tower, walls: whatever did not move):
  /// while that run stays the same it is copied from the picture instead of drawn again.
  /// The picture is rasterised by the same backend at the same size, so the frame's pixels
  /// are the same either way.
  void Submit(const DrawList& list);
  /// Off: every draw is sent every frame (for comparisons).
  void SetStaticCache(bool on);
  bool staticCache() const { return staticCacheOn_; }
  /// Draws of the last Submit that came from the kept picture.
  size_t cachedCommandsLastSubmit() const { return cachedLast_; }
  /// Shows the frame on a window renderer made here (headless or wrapped: only flushes, the
  /// owner presents). Also ages the texture cache.
  void Present();
  /// Ends the frame without presenting (for owners that present themselves): textures no
  /// drawing used for a while are released.
  void EndFrame();
  /// Writes the current frame as PNG (call before Present on the window path).
  bool Screenshot(const std::string& path);
  /// Current frame as RGBA bytes, top row first.
  bool ReadPixels(std::vector<uint8_t>& rgba);
  /// One pixel of the current frame (headless reads straight from the surface).
  Color ReadPixel(int x, int y);

  /// The texture for an image, uploaded or refreshed as needed.
  SDL_Texture* TextureFor(const Image& image);
  size_t cachedTextureCount() const { return textures_.size(); }
  uint64_t drawCalls() const { return drawCalls_; }
  /// Triangles sent to the backend since start (a copy of the kept picture counts 2).
  uint64_t triangles() const { return triangles_; }

 private:
  Renderer() = default;
  void Setup();

  struct CachedTexture {
    SDL_Texture* texture = nullptr;
    uint32_t version = 0;
    uint64_t lastUsedFrame = 0;
  };
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  bool ownsRenderer_ = true;
  Color clearColor_ = Color::Hex(0x8FD3FF);
  std::unordered_map<uint64_t, CachedTexture> textures_;
  void SubmitRange(const DrawList& list, const std::vector<DrawCommand>& cmds, size_t begin, size_t end);
  void DropStaticCache();
  uint64_t frame_ = 0;
  uint64_t drawCalls_ = 0;
  uint64_t triangles_ = 0;
  bool fastQuadCopies_ = false;  // software backend: upright textured quads as copies
  bool clearedNothingDrawn_ = false;
  // The kept picture: hashes of the draws it holds, and last frame's hashes to compare with.
  bool staticCacheOn_ = true;
  SDL_Texture* staticTexture_ = nullptr;
  int staticW_ = 0, staticH_ = 0;
  std::vector<uint64_t> staticHashes_, lastHashes_, hashes_;
  size_t cachedLast_ = 0;
  std::atomic<bool> targetsReset_{false};
};

}  // namespace tb
