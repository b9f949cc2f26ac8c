#include "engine/platform/Platform.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <cstdlib>

#include "engine/core/Engine.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/web/WebPlatform.h"
#endif

namespace tb {

namespace {

// Mesa's software GL starts one raster thread per core. Our frame is small and mostly kept from
// the frame before, so past two threads every extra one costs more in wake-ups each frame than
// it saves. Set before the GL driver loads; other drivers ignore it, and the player's own
// setting wins.
void CapSoftwareRasterThreads() {
#ifndef __EMSCRIPTEN__
  setenv("LP_NUM_THREADS", "2", 0);
#endif
}

class HeadlessPlatform : public Platform {
 public:
  bool Init(const PlatformConfig& cfg, std::string& error) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, cfg.width, cfg.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
      error = std::string("cannot create the headless surface: ") + SDL_GetError();
      return false;
    }
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
      error = std::string("cannot create the software renderer: ") + SDL_GetError();
      return false;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    return true;
  }
  ~HeadlessPlatform() override {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
  }
  bool PumpEvents() override { return true; }
  void Present() override {}
  bool headless() const override { return true; }
  SDL_Renderer* renderer() const override { return renderer_; }
  int width() const override { return surface_->w; }
  int height() const override { return surface_->h; }
  std::string videoDriver() const override { return "headless"; }
  SDL_Surface* surface() const { return surface_; }

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

class WindowPlatform : public Platform {
 public:
  bool Init(const PlatformConfig& cfg, std::string& error) {
    CapSoftwareRasterThreads();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error = std::string("cannot start SDL video: ") + SDL_GetError();
      return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    // SDL's software renderer draws into the window's surface, which SDL would show through a
    // GL texture; without a GPU that is a software GL pass each frame, dearer than the frame
    // itself. The window system's own framebuffer shows it for a copy (we pace frames then).
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
#ifndef __EMSCRIPTEN__
    // Each geometry call goes to the driver at once instead of the whole frame queued until the
    // present: SDL's vertex queue and the GL driver's per-frame buffers then stay the size of one
    // call, not of the biggest frame (about 5 MiB less on the biggest levels, CPU the same under
    // Mesa). WebGL keeps the batching: there every call crosses into the browser.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "0");
#endif
    window_ = SDL_CreateWindow(cfg.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, cfg.width, cfg.height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      error = std::string("cannot open the window: ") + SDL_GetError();
      return false;
    }
    SDL_SetWindowMinimumSize(window_, 270, 480);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
      error = std::string("cannot create a renderer: ") + SDL_GetError();
      return false;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    // A software renderer's present is a copy to the screen, never tied to its refresh.
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && !(info.flags & SDL_RENDERER_SOFTWARE);
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) refresh_ = mode.refresh_rate;
    spdlog::info("window: video driver {}, renderer {}, {} Hz{}", SDL_GetCurrentVideoDriver(), info.name, refresh_,
                 vsync_ ? ", vsync" : "");
    nextFrame_ = SDL_GetPerformanceCounter();
    return true;
  }
  ~WindowPlatform() override {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  bool PumpEvents() override {
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e)) {
      if (eventHook) eventHook(e);
      switch (e.type) {
        case SDL_QUIT:
          open = false;
          break;
        case SDL_APP_WILLENTERBACKGROUND:
          SetPaused(true);
          break;
        case SDL_APP_DIDENTERFOREGROUND:
          SetPaused(false);
          break;
        case SDL_WINDOWEVENT:
          switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
              SetPaused(true);
              break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
              SetPaused(false);
              break;
            default:
              break;
          }
          break;
        default:
          break;
      }
    }
    return open;
  }

  void Present() override {
    SDL_RenderPresent(renderer_);
    if (vsync_) return;
    // Without vsync (software GL often ignores it, a software renderer has none) pace to the
    // display ourselves, on a fixed schedule so a late wake-up is made up the frame after.
    const uint64_t freq = SDL_GetPerformanceFrequency();
    const uint64_t period = freq / static_cast<uint64_t>(refresh_);
    const uint64_t now = SDL_GetPerformanceCounter();
    nextFrame_ += period;
    if (nextFrame_ + period < now || nextFrame_ > now + 2 * period) nextFrame_ = now + period;  // a stall
    if (now < nextFrame_) {
      const uint64_t waitMs = (nextFrame_ - now) * 1000 / freq;
      if (waitMs > 0) SDL_Delay(static_cast<uint32_t>(waitMs));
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
  std::string videoDriver() const override {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
  }
  int pointWidth() const override {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return w;
  }
  int pointHeight() const override {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return h;
  }

  std::function<void(const SDL_Event&)> eventHook;

 private:
  void SetPaused(bool p) {
    if (paused_ == p) return;
    paused_ = p;
    Engine::Pause(p);
  }
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool vsync_ = false;
  bool paused_ = false;
  int refresh_ = 60;
  uint64_t nextFrame_ = 0;  // when the next frame is due, without vsync
};

}  // namespace

std::function<void(const SDL_Event&)>& PlatformEventHook() {
  static std::function<void(const SDL_Event&)> hook;
  return hook;
}

#ifndef __EMSCRIPTEN__
int RunFrameLoop(std::function<bool()> frame, std::function<int()> finish) {
  while (frame()) {
  }
  return finish();
}

void PlatformDataSaved() {}
#endif

std::unique_ptr<Platform> Platform::Create(const PlatformConfig& cfg, std::string& error) {
  if (cfg.headless) {
    auto p = std::make_unique<HeadlessPlatform>();
    if (!p->Init(cfg, error)) return nullptr;
    return p;
  }
#ifdef __EMSCRIPTEN__
  return CreateWebPlatform(cfg, error);
#endif
  auto p = std::make_unique<WindowPlatform>();
  p->eventHook = [](const SDL_Event& e) {
    if (PlatformEventHook()) PlatformEventHook()(e);
  };
  if (!p->Init(cfg, error)) return nullptr;
  return p;
}

}  // namespace tb
