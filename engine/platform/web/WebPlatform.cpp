#include "engine/platform/web/WebPlatform.h"

#include <algorithm>

namespace tb {

CanvasBox PortraitCanvasBox(int pageW, int pageH) {
  pageW = std::max(pageW, 1);
  pageH = std::max(pageH, 1);
  // Phones and upright tablets: the whole page.
  if (pageW * 4 <= pageH * 3) return {pageW, pageH};
  // Anything wider (a desktop browser): the game keeps its phone shape in the middle.
  return {std::max(1, std::min(pageW, pageH * 9 / 16)), pageH};
}

}  // namespace tb

#ifdef __EMSCRIPTEN__

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/threading.h>
#include <spdlog/spdlog.h>

#include "engine/core/Engine.h"

namespace tb {
namespace {

class WebPlatform : public Platform {
 public:
  bool Init(const PlatformConfig& cfg, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error = std::string("cannot start SDL video: ") + SDL_GetError();
      return false;
    }
    // Keys go to the canvas only, so the page's own shortcuts keep working.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    const CanvasBox box = PageBox();
    window_ = SDL_CreateWindow(cfg.title.c_str(), 0, 0, box.width, box.height, SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      error = std::string("cannot use the page's canvas: ") + SDL_GetError();
      return false;
    }
    // No vsync request: the browser's animation frames already pace the loop.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
      error = std::string("cannot create a renderer: ") + SDL_GetError();
      return false;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    Fit(box);
    // Pause and quit are delivered while the browser's event runs, not at the next frame: a hidden
    // tab gets no more animation frames, and a closing one none at all, yet the game saves then.
    current_ = this;
    emscripten_set_visibilitychange_callback(nullptr, 1, OnVisibility);
    EM_ASM({
      window.addEventListener(
          'pagehide', function() {
            Module._tb_page_leaving();
            if (Module.persistOnLeave) Module.persistOnLeave();
          });
    });
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    spdlog::info("page: renderer {}, canvas {}x{} css px at pixel ratio {}", info.name, box.width, box.height,
                 emscripten_get_device_pixel_ratio());
    return true;
  }
  ~WebPlatform() override {
    if (current_ == this) current_ = nullptr;
    emscripten_set_visibilitychange_callback(nullptr, 1, nullptr);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  bool PumpEvents() override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (eventHook) eventHook(e);
    }
    const CanvasBox box = PageBox();
    const double ratio = emscripten_get_device_pixel_ratio();
    if (box.width != box_.width || box.height != box_.height || ratio != ratio_) Fit(box);
    return true;  // a page is never closed from inside
  }

  void Present() override {
    SDL_RenderPresent(renderer_);
    if (!presented_) {
      presented_ = true;
      EM_ASM({
        const ms = Math.round(performance.now());
        console.log('Tower Breaker: first frame ' + ms + ' ms after the page started loading');
        if (Module.onFirstFrame) Module.onFirstFrame(ms);
      });
    }
  }
  bool headless() const override { return false; }
  SDL_Renderer* renderer() const override { return renderer_; }
  SDL_Window* window() const override { return window_; }
  int width() const override {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
  }
  int height() const override {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
  }
  int pointWidth() const override { return box_.width; }
  int pointHeight() const override { return box_.height; }
  std::string videoDriver() const override { return "emscripten"; }

  std::function<void(const SDL_Event&)> eventHook;

 private:
  static CanvasBox PageBox() {
    double w = 0, h = 0;
    emscripten_get_element_css_size("#page", &w, &h);
    if (w < 1 || h < 1) {
      w = EM_ASM_DOUBLE({ return window.innerWidth; });
      h = EM_ASM_DOUBLE({ return window.innerHeight; });
    }
    return PortraitCanvasBox(static_cast<int>(w), static_cast<int>(h));
  }

  // The canvas gets the box in CSS pixels and box x pixel ratio in real pixels, so lines stay sharp.
  void Fit(const CanvasBox& box) {
    box_ = box;
    ratio_ = emscripten_get_device_pixel_ratio();
    SDL_SetWindowSize(window_, box.width, box.height);
    emscripten_set_element_css_size("#canvas", box.width, box.height);
  }

  static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (current_) current_->SetPaused(e->hidden != 0);
    return 0;
  }

 public:
  static inline WebPlatform* current_ = nullptr;

  void SetPaused(bool p) {
    if (paused_ == p) return;
    paused_ = p;
    Engine::Pause(p);
  }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  CanvasBox box_;
  double ratio_ = 1;
  bool paused_ = false;
  bool presented_ = false;
};

struct FrameLoop {
  std::function<bool()> frame;
  std::function<int()> finish;
};

void Tick(void* arg) {
  auto* loop = static_cast<FrameLoop*>(arg);
  if (loop->frame()) return;
  emscripten_cancel_main_loop();
  const int code = loop->finish();
  delete loop;
  EM_ASM(
      {
        if (Module.onGameEnded) Module.onGameEnded($0);
      },
      code);
}

}  // namespace

// The page is being left (closed, reloaded, navigated away): the game's quit, while it can still save.
extern "C" EMSCRIPTEN_KEEPALIVE void tb_page_leaving() {
  if (WebPlatform::current_) Engine::Quit();
}

std::unique_ptr<Platform> CreateWebPlatform(const PlatformConfig& cfg, std::string& error) {
  auto p = std::make_unique<WebPlatform>();
  p->eventHook = [](const SDL_Event& e) {
    if (PlatformEventHook()) PlatformEventHook()(e);
  };
  if (!p->Init(cfg, error)) return nullptr;
  return p;
}

int RunFrameLoop(std::function<bool()> frame, std::function<int()> finish) {
  // Interval 0: one call per animation frame. Simulating an infinite loop leaves this call by
  // unwinding, so nothing after it runs; the frames go on from the browser.
  emscripten_set_main_loop_arg(Tick, new FrameLoop{std::move(frame), std::move(finish)}, 0, 1);
  return 0;
}

void PlatformDataSaved() {
  // On the main thread at once: a save made while the page is being left has no later turn.
  if (emscripten_is_main_runtime_thread()) {
    EM_ASM({
      if (Module.persistData) Module.persistData();
    });
  } else {
    MAIN_THREAD_ASYNC_EM_ASM({
      if (Module.persistData) Module.persistData();
    });
  }
}

}  // namespace tb

#endif  // __EMSCRIPTEN__
