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
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Rect;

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
  /// Textures are sampled bilinearly (GPU backends; the software one samples nearest).
  bool filtersTextures() const { return !fastQuadCopies_; }
  /// The software backend draws upright textured quads as copies. Off, it draws everything as
  /// triangles and takes a GPU backend's path (tests of that path).
  void SetQuadCopies(bool on);
  SDL_Renderer* sdl() const { return renderer_; }

  void SetClearColor(Color c) { clearColor_ = c; }
  Color clearColor() const { return clearColor_; }
  /// Starts a frame: the lists submitted until Flush are drawn over the clear colour.
  void Clear();
  /// Draws the list in sort order (the list is not changed and may be reused at once).
  /// Draws that share a texture and follow each other go out as one call.
  ///
  /// After Clear the lists are gathered and drawn at Flush as one frame, which is kept as a
  /// picture: only the places where a draw changed since the frame before (moved, new or gone)
  /// are drawn again, clipped, over the picture; the rest is copied. The same backend draws at
  /// the same size, so the pixels are the same as drawing everything. Without a Clear the list
  /// is drawn at once over whatever is there.
  void Submit(const DrawList& list);
  /// Submit that takes the list's geometry instead of copying it: the list is left cleared
  /// (with the buffers of an earlier frame, so it need not grow again).
  void Submit(DrawList&& list);
  /// Draws the frame gathered since Clear. Present, EndFrame, Screenshot and the pixel reads
  /// flush first; an owner that presents through SDL itself calls this before presenting.
  void Flush();
  /// Off: every draw is sent every frame (for comparisons).
  void SetStaticCache(bool on);
  bool staticCache() const { return staticCacheOn_; }
  /// Draws of the last submitted list that come from the kept picture (as known so far).
  size_t cachedCommandsLastSubmit() const { return cachedLast_; }
  /// Share of the frame drawn again at the last Flush (1: all of it).
  float redrawnShareLastFrame() const { return redrawnShare_; }
  /// Shows the frame on a window renderer made here (headless or wrapped: only flushes, the
  /// owner presents). Also ages the texture cache.
  void Present();
  /// Ends the frame without presenting (for owners that present themselves): textures no
  /// drawing used for a while are released.
  void EndFrame();
  /// Gives back the room of the per-frame copies of the submitted lists, which grow to the
  /// biggest frame seen (call between frames, e.g. after a scene change; no-op inside a frame).
  void ReleaseFrameBuffers();
  /// True once after a frame gave back a screen-sized target it had stopped using, or settled
  /// after a run of frames drawn whole: the owner may hand the freed pages to the system.
  bool TakeReleasedMemory() { return std::exchange(releasedMemory_, false); }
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

  // One submitted list, copied so the caller may change it before the frame is drawn.
  struct Pending {
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    std::vector<DrawCommand> cmds;
    std::vector<SDL_Texture*> textures;  // per command, resolved when submitted
  };
  // What a draw put on screen (hash) and where (pixel box, x0 y0 inclusive, x1 y1 exclusive).
  struct DrawRecord {
    uint64_t hash = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool textured = false;
    uint32_t copyFirst = 0, copyCount = 0;  // its quads drawn as copies (software backend), in copyBoxes_
    bool matched = false;                   // against the kept frame
    bool matchedPrev = false;               // against the frame before
    int32_t refMatch = -1, prevMatch = -1;  // the index it matched there
    int64_t area() const { return static_cast<int64_t>(x1 - x0) * (y1 - y0); }
  };
  struct Box {
    int x0, y0, x1, y1;
  };
  void DrawFrom(size_t fromRecord, const std::vector<Box>* clip);
  void CullUnderCovers(size_t record, const Vertex* verts, const int* ix, uint32_t n);
  void DrawPending(const Pending& p, size_t record, size_t from, size_t to, const std::vector<Box>* clip);
  void StartPlaces(Color clear);
  void DrawPlaces();
  void UpdateBackPicture(int w, int h);
  void EnsureTarget(SDL_Texture*& tex, int& texW, int& texH, int w, int h);
  void SubmitFrom(const DrawList& list, DrawList* take);
  static void Match(DrawRecord& d, bool DrawRecord::*flag, int32_t DrawRecord::*index, std::vector<DrawRecord>& old,
                    const std::vector<std::pair<uint64_t, uint32_t>>& byHash, int64_t& cursor);
  bool Shows(Box& b, int64_t index, bool current, bool DrawRecord::*flag, int32_t DrawRecord::*matchIndex) const;
  bool RefUsable(int w, int h) const;
  void MergeDirty(int w, int h);
  int64_t CoveredArea(const std::vector<Box>& boxes, int w, int h);
  void DropBackPicture();
  void DrawRun(const Vertex* verts, int vertexCount, const int* idx, uint32_t first, uint32_t count, SDL_Texture* tex);
  void DrawNow(const DrawList& list);
  void DropStaticCache();
  bool UsePicture() const;

  uint64_t frame_ = 0;
  uint64_t drawCalls_ = 0;
  uint64_t triangles_ = 0;
  bool fastQuadCopies_ = false;  // software backend: upright textured quads as copies
  bool framePending_ = false;    // Clear was called; lists gather until Flush
  Color frameClear_;
  std::vector<Pending> pending_;
  size_t pendingCount_ = 0;
  // The kept frame: a whole frame drawn into a texture, and its draws to compare frames with.
  bool staticCacheOn_ = true;
  SDL_Texture* staticTexture_ = nullptr;
  int staticW_ = 0, staticH_ = 0;
  bool pictureValid_ = false;
  Color refClear_, prevClear_;
  std::vector<DrawRecord> draws_, refDraws_, prevDraws_;
  std::vector<std::pair<uint64_t, uint32_t>> refByHash_, prevByHash_;  // (hash, index), sorted
  int64_t refCursor_ = -1, prevCursor_ = -1;                           // last matched index
  int staleFrames_ = 0;
  int idleFrames_ = 0, backIdleFrames_ = 0;  // frames in a row the kept frame / back picture went unused
  bool releasedMemory_ = false;
  std::vector<Box> dirty_;
  std::vector<Box> changedBoxes_;  // against the frame before, for the calm test
  std::vector<uint8_t> cells_;     // CoveredArea's grid
  std::vector<Box> copyBoxes_;     // pixel boxes of this frame's copies, by draw
  // Boxes this frame's draws paint opaque: a change fully under an unchanged one is not seen.
  struct Cover {
    size_t record;
    Box box;
  };
  std::vector<Cover> covers_;
  std::vector<uint8_t> hidden_;  // by draw: in view, or wholly or partly under a later cover
  std::vector<uint32_t> seqToSorted_;
  std::vector<size_t> boxStart_;  // per dirty place, the first draw that shows there
  std::vector<int> scratch_;
  std::vector<int> relIndices_;  // a draw's indices from its first vertex, to hash
  std::vector<int> rebased_;     // a textured run's indices from the first vertex it uses
  // The dirty places' draws cut to them (GPU backends): per place its runs by texture, in order.
  struct Segment {
    SDL_Texture* tex;
    uint32_t first, count;  // vertices in clipVerts_, three a triangle
    size_t place;
  };
  std::vector<Vertex> clipVerts_, placeVerts_;
  std::vector<int> placeIdx_;
  std::vector<Segment> segments_;
  std::vector<size_t> placeCursor_, placeEnd_;  // per place: its next run, and past its last
  std::vector<SDL_Rect> placeRects_;
  // The back picture: the leading draws that held still, alone (see UpdateBackPicture).
  SDL_Texture* backTexture_ = nullptr;
  int backW_ = 0, backH_ = 0;
  Color backClear_;
  std::vector<uint64_t> backHashes_;
  size_t backRun_ = 0;  // indices of the triangles in one dirty place
  size_t cachedLast_ = 0;
  float redrawnShare_ = 1;
  std::atomic<bool> targetsReset_{false};
};

}  // namespace tb
