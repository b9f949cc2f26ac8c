// Level definitions and the challenge reward table, as authored under
// assets/levels/. Records keep their fields in declaration order; the JSON
// members have the same names.
#pragma once

#include <vector>

#include "game/foundation/Data.h"

namespace tb {

/// The occupant kind of a cell. KEY, DOOR and any value above STICK_SKIN leave the cell empty.
enum class OppositeType : int {
  STICK = 0,
  MONSTER = 1,
  OBSTACLE = 2,
  WEAPON = 3,
  DIAMOND = 4,
  GIRL = 5,
  TREASURE = 6,
  ITEM = 7,
  KEY = 8,
  DOOR = 9,
  WEAPON_AD = 10,
  DIV_OBS = 11,
  STICK_SKIN = 12,
};

/// True when the kind places an occupant in its cell.
inline bool PlacesOccupant(OppositeType t) {
  const int v = static_cast<int>(t);
  return v >= 0 && v <= static_cast<int>(OppositeType::STICK_SKIN) && t != OppositeType::KEY && t != OppositeType::DOOR;
}

enum class WALLTYPE : int { X = 0, Y = 1 };

struct ChallengeEnemyData {
  OppositeType oppositeType = OppositeType::STICK;
  int enemyId = 0;   // weapon id, body skin id, monster template or item sprite, by kind
  int strength = 0;  // the number shown on the occupant

  bool operator==(const ChallengeEnemyData&) const = default;
  TB_JSON_FIELDS(oppositeType, enemyId, strength)
};

struct ChallengeBossData {
  int bossId = 0;
  int bossStrength = 0;

  bool operator==(const ChallengeBossData&) const = default;
  TB_JSON_FIELDS(bossId, bossStrength)
};

/// One tower. Cells are indexed row * xNumFloor + column, bottom row first.
/// Mind the start fields: xPlayerStart is the ROW and yPlayerStart the COLUMN.
struct ChallengeLevelScriptable {
  ChallengeType challengeType = ChallengeType::KILL_ALL_ENEMIES;
  bool isCapping = false;
  int xNumFloor = 0;     // columns
  int yNumFloor = 0;     // rows
  int xPlayerStart = 0;  // ROW of the start cell
  int yPlayerStart = 0;  // COLUMN of the start cell
  int playerStrength = 0;
  std::vector<ChallengeEnemyData> allEnemies;  // entry k describes cell k
  std::vector<int> blockedFloor;               // cell indices
  ChallengeBossData bossData;
  float fallPower = 1;

  bool operator==(const ChallengeLevelScriptable&) const = default;
  TB_JSON_FIELDS(challengeType, isCapping, xNumFloor, yNumFloor, xPlayerStart, yPlayerStart, playerStrength, allEnemies,
                 blockedFloor, bossData, fallPower)
};

enum class ChallengeCoreMode : int { NORMAL_MODE = 0, BLOCK_MODE = 1 };

struct ChallengeRewardData {
  int challengeLevel = 0;
  ChallengeCoreMode coreMode = ChallengeCoreMode::NORMAL_MODE;
  int diamondQuantity = 0;
  int coinQuantity = 0;

  bool operator==(const ChallengeRewardData&) const = default;
  TB_JSON_FIELDS(challengeLevel, coreMode, diamondQuantity, coinQuantity)
};

struct ChallengeRewardScriptable {
  std::vector<ChallengeRewardData> allCHallengeRewards;

  bool operator==(const ChallengeRewardScriptable&) const = default;
  TB_JSON_FIELDS(allCHallengeRewards)
};

}  // namespace tb
