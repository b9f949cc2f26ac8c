// The browser platform: SDL2's emscripten video on the page's canvas, sized to
// fill the page in portrait at the device's pixel ratio. Built only for the web.
#pragma once

#include <memory>
#include <string>

#include "engine/platform/Platform.h"

namespace tb {

std::unique_ptr<Platform> CreateWebPlatform(const PlatformConfig& cfg, std::string& error);

/// The canvas box for a page of pageW x pageH CSS pixels: the whole page when it is at least as
/// tall as an upright 3:4 tablet, else a centred 9:16 column of the page's height. Pure, so it is
/// tested on the desktop too.
struct CanvasBox {
  int width = 0;
  int height = 0;
};
CanvasBox PortraitCanvasBox(int pageW, int pageH);

}  // namespace tb
