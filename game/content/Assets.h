// Where the authored content lives and the copy of it the running game reads.
#pragma once

#include <string>
#include <vector>

#include "game/content/ContentLoader.h"

namespace tb {

/// Templates the level ids may index: monster kinds, boss templates (the two
/// giant bosses, then the rainbow boss at index 2), item pictures.
constexpr LevelLimits kGameLevelLimits{3, 3, -1, -1, 3};
/// The boss template of the rainbow goal.
constexpr int kRainbowBossId = 2;

/// The assets folder: set explicitly, else beside the program (../assets or
/// ../../assets from the executable), else the source tree the program was built from.
std::string AssetsDir();
void SetAssetsDir(const std::string& dir);

/// Loads and validates all content; false with one `file: /json/pointer: reason` per error.
bool LoadGameContent(std::vector<std::string>& errors);
/// The loaded content (empty until LoadGameContent succeeded).
const GameContent& Content();
/// Replaces the loaded content (tests, tools).
void SetContent(GameContent content);

}  // namespace tb
