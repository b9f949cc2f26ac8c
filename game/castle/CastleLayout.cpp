/*
 * Checks the geometry of castle templates and gathers the faults as text instead of stopping at
 * the first one. CheckCastleLayout works on a parsed template alone: it walks towers, their floors
 * and places, then the roofs, the free spots and the first floor. CheckCastleDir feeds it from
 * disk: it reads the castle list, loads the named files in order and puts loader faults, layout
 * faults and a cost summary into one line per castle. A list that cannot be read or parsed ends
 * the run with a single line holding its errors.
 */
#include "game/castle/CastleLayout.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>

#include "game/content/ContentLoader.h"

namespace tb {

namespace {

// Absolute slack in template units, shared by Near and OnGrid: 1.0005 still counts as 1.
constexpr float kTolerance = 1e-3f;

// Positions as authored, without float noise.
std::string G(float v) { return fmt::format("{:g}", v); }

bool Near(float a, float b) { return std::abs(a - b) <= kTolerance; }

bool OnGrid(float v, float step) {
  if (step <= 0) return true;
  const float k = v / step;
  return std::abs(k - std::round(k)) * step <= kTolerance;
}

std::string Tower(size_t t) { return fmt::format("/castleTowers/{}", t); }
std::string Floor(size_t t, size_t f) { return fmt::format("/castleTowers/{}/castleFloors/{}", t, f); }

}  // namespace

std::vector<std::string> CheckCastleLayout(const CastleTemplate& c) {
  std::vector<std::string> out;
  auto fail = [&](const std::string& ptr, const std::string& why) { out.push_back(ptr + ": " + why); };
  const float w = c.floorSize.x, h = c.floorSize.y;
  for (size_t t = 0; t < c.castleTowers.size(); ++t) {
    const CastleTowerTemplate& tower = c.castleTowers[t];
    // Also guards the castleFloors[0] and back() calls below, which need at least one floor.
    if (tower.castleFloors.empty()) continue;
    // The lowest floor sets the column that the other floors and the roof are compared with.
    const float column = tower.castleFloors[0].position.x;
    if (t > 0 && !c.castleTowers[t - 1].castleFloors.empty()) {
      const float left = c.castleTowers[t - 1].castleFloors[0].position.x;
      // Positions are floor centres, so the columns must be at least one floor width apart. With w
      // 3, columns at 0 and 3 touch and pass, while 0 and 2.9 overlap.
      if (column <= left)
        fail(Tower(t), fmt::format("towers go left to right: this one stands at x {} left of tower {} at x {}",
                                   G(column), t - 1, G(left)));
      else if (column - left < w - kTolerance)
        fail(Tower(t), fmt::format("overlaps tower {}: {} apart, floors are {} wide", t - 1, G(column - left), G(w)));
    }
    for (size_t f = 0; f < tower.castleFloors.size(); ++f) {
      const CastleFloorTemplate& floor = tower.castleFloors[f];
      const std::string fp = Floor(t, f);
      if (!Near(floor.position.x, column))
        fail(fp + "/position/x",
             fmt::format("floors of a tower share its column x {}, found {}", G(column), G(floor.position.x)));
      // Measured from the floor directly below, not from the ground, so one floor moved out of
      // line is usually reported with the floor above it as well.
      if (f > 0) {
        const float below = tower.castleFloors[f - 1].position.y;
        if (!Near(floor.position.y - below, h))
          fail(fp + "/position/y", fmt::format("floors stack bottom up one floor ({}) apart: {} above floor {}", G(h),
                                               G(floor.position.y - below), f - 1));
      }
      if (!OnGrid(floor.position.x, c.gridStep.x) || !OnGrid(floor.position.y, c.gridStep.y))
        fail(fp + "/position", fmt::format("off the grid of {} x {}: ({}, {})", G(c.gridStep.x), G(c.gridStep.y),
                                           G(floor.position.x), G(floor.position.y)));
      // Order matters because the castle model picks a place's kind from its index alone.
      for (size_t k = 0; k < floor.castlePlaces.size(); ++k) {
        const CastlePoint& p = floor.castlePlaces[k];
        const std::string pp = fmt::format("{}/castlePlaces/{}", fp, k);
        if (k > 0 && p.x <= floor.castlePlaces[k - 1].x)
          fail(pp + "/x", fmt::format("places go left to right: {} is not right of place {} at {}", G(p.x), k - 1,
                                      G(floor.castlePlaces[k - 1].x)));
        // Places are offsets from the floor's centre: a floor 4 wide allows x from -2 to 2, edges
        // included.
        if (std::abs(p.x) > w / 2 || std::abs(p.y) > h / 2)
          fail(pp, fmt::format("outside its floor of {} x {}: ({}, {})", G(w), G(h), G(p.x), G(p.y)));
      }
    }
    const CastleFloorTemplate& top = tower.castleFloors.back();
    const CastlePoint roof = tower.castleRoof.position;
    // A floor's position is its centre, so its upper edge lies half a height above: a top floor at
    // y 4 with height 2 wants its roof at y 5.
    if (!Near(roof.x, column) || !Near(roof.y, top.position.y + h / 2))
      fail(Tower(t) + "/castleRoof/position",
           fmt::format("the roof sits on its tower's top floor at ({}, {}), found ({}, {})", G(column),
                       G(top.position.y + h / 2), G(roof.x), G(roof.y)));
    if (!OnGrid(roof.x, c.gridStep.x) || !OnGrid(roof.y, c.gridStep.y))
      fail(Tower(t) + "/castleRoof/position",
           fmt::format("off the grid of {} x {}: ({}, {})", G(c.gridStep.x), G(c.gridStep.y), G(roof.x), G(roof.y)));
  }
  for (const auto& [name, spots] : {std::pair{"/spawnBlackPositions", &c.spawnBlackPositions},
                                    std::pair{"/spawnGirlPositions", &c.spawnGirlPositions}})
    for (size_t i = 0; i < spots->size(); ++i)
      for (const CastleTowerTemplate& tower : c.castleTowers)
        for (const CastleFloorTemplate& floor : tower.castleFloors) {
          const CastlePoint p = (*spots)[i];
          // Free spots are castle positions, not offsets. The strict comparison lets a spot lie
          // exactly on a floor's edge.
          if (std::abs(p.x - floor.position.x) < w / 2 && std::abs(p.y - floor.position.y) < h / 2)
            fail(fmt::format("{}/{}", name, i), "a free spot inside a floor: a drop there would land on the floor");
        }
  // The range tests must stay in front of the indexing. A reference to a floor that does not exist
  // adds no fault here.
  const auto& ff = c.firstFloor;
  if (ff.tower >= 0 && ff.tower < static_cast<int>(c.castleTowers.size()) && ff.floor >= 0 &&
      ff.floor < static_cast<int>(c.castleTowers[static_cast<size_t>(ff.tower)].castleFloors.size()) &&
      !c.castleTowers[static_cast<size_t>(ff.tower)].castleFloors[static_cast<size_t>(ff.floor)].isUnlocked)
    fail("/firstFloor", "is locked: the builder would stand nowhere on the castle's first showing");
  return out;
}

std::vector<CastleCheckLine> CheckCastleDir(const std::string& assetsDir) {
  namespace fs = std::filesystem;
  std::vector<CastleCheckLine> out;
  // The path is normalised as text and written with forward slashes, so the messages read alike on
  // all platforms.
  const std::string dir = (fs::path(assetsDir) / "castles").lexically_normal().generic_string();
  const std::string listFile = dir + "/list.json";
  CastleCheckLine list{listFile, {}, ""};
  auto text = ContentLoader::ReadText(listFile, list.errors);
  auto names = text ? ContentLoader::ParseCastleList(*text, listFile, list.errors) : std::nullopt;
  if (!names) {
    out.push_back(std::move(list));
    return out;
  }
  for (const std::string& name : *names) {
    CastleCheckLine line;
    line.file = (fs::path(dir) / name).lexically_normal().generic_string();
    auto castleText = ContentLoader::ReadText(line.file, line.errors);
    auto castle = castleText ? ContentLoader::ParseCastle(*castleText, line.file, line.errors) : std::nullopt;
    if (castle) {
      // Layout checks need a parsed castle; if loading failed, the line carries the loader's
      // errors and an empty summary.
      for (const std::string& e : CheckCastleLayout(*castle)) line.errors.push_back(line.file + ": " + e);
      int floors = 0, locked = 0, price = 0, ads = 0;
      for (const CastleTowerTemplate& t : castle->castleTowers)
        for (const CastleFloorTemplate& f : t.castleFloors) {
          ++floors;
          // Floors open from the start cost nothing and count only in the total. One open floor,
          // one at 100 and one at 0 give 3 floors, 2 to build, 1 by advertisement, 100 coins.
          if (f.isUnlocked) continue;
          ++locked;
          price += f.price;
          ads += f.price == 0;
        }
      line.summary = fmt::format("{} towers, {} floors ({} to build, {} by advertisement), {} coins",
                                 castle->castleTowers.size(), floors, locked, ads, price);
    }
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace tb
