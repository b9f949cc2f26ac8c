// The platform the frame loop runs on: an SDL2 window with a GPU renderer,
// or a headless surface with the software renderer. Game code never sees
// which one it is; it only sees frames, input and lifecycle calls.
#pragma once

#include <memory>
#include <string>

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Surface;

namespace tb {

struct PlatformConfig {
  bool headless = false;
  int width = 540;  // window or surface size in pixels, portrait
  int height = 960;
  std::string title = "Tower Breaker";
};

class Platform {
 public:
  static std::unique_ptr<Platform> Create(const PlatformConfig& cfg, std::string& error);
  virtual ~Platform() = default;

  /// Pumps events; lifecycle changes are delivered to the engine. False once the user closed the app.
  virtual bool PumpEvents() = 0;
  /// Shows the frame (window) and paces to the display; headless does nothing.
  virtual void Present() = 0;
  virtual bool headless() const = 0;
  virtual SDL_Renderer* renderer() const = 0;
  virtual SDL_Window* window() const { return nullptr; }
  /// Pixel size of the drawable area.
  virtual int width() const = 0;
  virtual int height() const = 0;
  /// Size in the coordinates SDL's mouse events use (points); 0 when they are pixels.
  virtual int pointWidth() const { return 0; }
  virtual int pointHeight() const { return 0; }
  /// Name of the SDL video driver in use ("x11", "wayland", "offscreen", "headless").
  virtual std::string videoDriver() const = 0;
};

}  // namespace tb

#include <functional>
union SDL_Event;
namespace tb {
/// Every SDL event of a window run passes here first (input feeds from it).
std::function<void(const SDL_Event&)>& PlatformEventHook();

/// Calls `frame` once per frame until it returns false, then `finish`. On the desktop this loops
/// and returns finish's status. In a browser the frames come from the page's animation frames and
/// this never returns, so whatever the frames use must live on the heap, not on the caller's stack.
int RunFrameLoop(std::function<bool()> frame, std::function<int()> finish);

/// The browser build: the page is a player's session, so it always opens on the game's screens.
#ifdef __EMSCRIPTEN__
inline constexpr bool kBrowserPlatform = true;
#else
inline constexpr bool kBrowserPlatform = false;
#endif

/// Called after the settings store committed to its file: the browser copies the data folder
/// to persistent storage then; the desktop has nothing to do.
void PlatformDataSaved();
}  // namespace tb
