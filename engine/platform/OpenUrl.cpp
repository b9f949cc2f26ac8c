/*
 * Traces a non-empty address, then hands it to the first that applies: the hook, the headless
 * shortcut or SDL.
 */
#include "engine/platform/OpenUrl.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include "engine/core/Application.h"
#include "engine/core/Trace.h"

namespace tb {

std::function<bool(const std::string&)>& OpenUrlHook() {
  static std::function<bool(const std::string&)> hook;
  return hook;
}

bool OpenURL(const std::string& url) {
  if (url.empty()) {
    spdlog::warn("OpenURL: no address to open");
    return false;
  }
  Trace::Event("open_url", {{"url", url}});
  // Checked before the headless case, so a hook also runs in headless runs and its result is
  // returned.
  if (OpenUrlHook()) return OpenUrlHook()(url);
  if (Application::isHeadless()) return true;
  if (SDL_OpenURL(url.c_str()) != 0) {
    spdlog::warn("OpenURL: {} could not be opened: {}", url, SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace tb
