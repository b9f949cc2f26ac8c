// A picture of a level for designers: the tower's cells, blocked cells and
// wall numbers (the indices `levels solve` prints), every occupant drawn with
// the game's rigs and weapon art and its number, the start cell with the
// hero, and the roof target. Drawn headless with the software renderer.
#pragma once

#include <string>

#include "game/content/LevelData.h"

namespace tb {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;  // top-left origin, as in the PNG
};

struct LevelPictureInfo {
  int width = 0, height = 0;
  PixelRect startCell;
};

/// Draws the level and writes it as PNG; false with a reason when it cannot.
bool RenderLevelPicture(const ChallengeLevelScriptable& level, const std::string& assetsDir, const std::string& title,
                        const std::string& caption, const std::string& outPng, LevelPictureInfo* info,
                        std::string* error);

}  // namespace tb
