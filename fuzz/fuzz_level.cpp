// Level files of any shape: the loader reports or accepts, never crashes, and
// an accepted level holds every cell and index the grid builder will read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/content/ContentLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const tb::LevelLimits limits{3, 2, 12, 8, 3};
  std::vector<std::string> errors;
  auto level = tb::ContentLoader::ParseLevel(text, "fuzz.json", limits, errors);
  if (!level) {
    if (errors.empty()) __builtin_trap();
    return 0;
  }
  const int64_t cells = static_cast<int64_t>(level->xNumFloor) * level->yNumFloor;
  if (level->xNumFloor <= 0 || level->yNumFloor <= 0 || static_cast<int64_t>(level->allEnemies.size()) < cells)
    __builtin_trap();
  if (level->xPlayerStart < 0 || level->xPlayerStart >= level->yNumFloor || level->yPlayerStart < 0 ||
      level->yPlayerStart >= level->xNumFloor)
    __builtin_trap();
  for (int b : level->blockedFloor)
    if (b < 0 || b >= cells) __builtin_trap();
  // Written back and read again, the level is the same.
  std::vector<std::string> again;
  auto back = tb::ContentLoader::ParseLevel(tb::ToJsonText(*level), "fuzz.json", limits, again);
  if (!back || !(*back == *level)) __builtin_trap();
  return 0;
}
