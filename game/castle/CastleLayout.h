// Authoring checks of castle templates, run by `towerbreaker levels check`:
// the structure the castle rules rely on beyond what the loader checks.
#pragma once

#include <string>
#include <vector>

#include "game/content/CastleData.h"

namespace tb {

/// "/json/pointer: reason" for each fault: towers not left to right or overlapping, floors not
/// stacked bottom up in their tower's column, places out of order or outside their floor, a roof
/// not sitting on its own tower, floors and roofs off the grid, spawn spots inside the castle,
/// a first floor the builder cannot stand on.
std::vector<std::string> CheckCastleLayout(const CastleTemplate& castle);

struct CastleCheckLine {
  std::string file;
  std::vector<std::string> errors;  // loader and layout faults, "file: /pointer: reason"
  std::string summary;              // towers, floors, price, advertisement floors
};

/// Every castle of the list under assetsDir/castles, in order; list faults come as a line of their own.
std::vector<CastleCheckLine> CheckCastleDir(const std::string& assetsDir);

}  // namespace tb
