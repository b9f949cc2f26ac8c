// Castle templates as authored under assets/castles/. Positions are world units
// of the castle screen (origin at the screen's centre, y up); a floor's places
// are offsets from the floor's centre. The JSON members have the field names.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/storage/Json.h"
#include "game/foundation/SkinData.h"  // colours in JSON

namespace tb {

struct CastlePoint {
  float x = 0;
  float y = 0;

  bool operator==(const CastlePoint&) const = default;
  TB_JSON_FIELDS(x, y)
};

/// Which floor of a castle: tower index, floor index.
struct CastleFloorRef {
  int tower = 0;
  int floor = 0;

  bool operator==(const CastleFloorRef&) const = default;
  TB_JSON_FIELDS(tower, floor)
};

struct CastleFloorTemplate {
  CastlePoint position;                   // centre of the floor
  bool isUnlocked = false;                // authored lock state, read on the castle's first showing
  int price = 0;                          // coins; 0: built by watching a rewarded advertisement
  int floorType = 0;                      // carried, never read
  std::vector<CastlePoint> castlePlaces;  // five offsets from the floor's centre, place order

  bool operator==(const CastleFloorTemplate&) const = default;
  TB_JSON_FIELDS(position, isUnlocked, price, floorType, castlePlaces)
};

struct CastleRoofTemplate {
  CastlePoint position;           // centre of the roof's base
  CastlePoint spawnCoinPosition;  // where this tower's produced coins start their flight

  bool operator==(const CastleRoofTemplate&) const = default;
  TB_JSON_FIELDS(position, spawnCoinPosition)
};

struct CastleTowerTemplate {
  CastleRoofTemplate castleRoof;
  std::vector<CastleFloorTemplate> castleFloors;  // bottom floor first

  bool operator==(const CastleTowerTemplate&) const = default;
  TB_JSON_FIELDS(castleRoof, castleFloors)
};

/// Colours of a castle's stones, trims and roofs ("#RRGGBB").
struct CastleLook {
  Color wall;
  Color trim;
  Color roof;

  bool operator==(const CastleLook&) const = default;
  TB_JSON_FIELDS(wall, trim, roof)
};

struct CastleTemplate {
  std::string name;
  CastlePoint floorSize;  // width and height of every floor
  CastlePoint gridStep;   // floors and roofs sit on multiples of these (0: that axis is free)
  CastleFloorRef firstFloor;
  CastleFloorRef floorTutorial;
  std::vector<CastleTowerTemplate> castleTowers;  // left to right
  std::vector<CastlePoint> spawnBlackPositions;   // free spots; the first five are used
  std::vector<CastlePoint> spawnGirlPositions;
  CastlePoint currentCastleTitleTransform;  // where the title label sits
  CastleLook look;

  bool operator==(const CastleTemplate&) const = default;
  TB_JSON_FIELDS(name, floorSize, gridStep, firstFloor, floorTutorial, castleTowers, spawnBlackPositions,
                 spawnGirlPositions, currentCastleTitleTransform, look)
};

/// Places per floor and free spots per kind the rules use.
constexpr int kPlacesPerFloor = 5;
constexpr int kSpawnSpots = 5;

}  // namespace tb
