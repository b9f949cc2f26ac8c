// Tiny level definitions for the rules and solver tests, written as a row of
// cells per grid row, bottom row first.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "game/battle/rules/GridModel.h"
#include "game/battle/rules/Rules.h"

namespace tb::fixtures {

inline ChallengeEnemyData Of(OppositeType t, int strength, int id = 0) { return {t, id, strength}; }
inline ChallengeEnemyData E() { return Of(OppositeType::KEY, 0); }  // an empty cell
inline ChallengeEnemyData S(int n) { return Of(OppositeType::STICK, n); }
inline ChallengeEnemyData M(int n) { return Of(OppositeType::MONSTER, n); }
inline ChallengeEnemyData Obs(int n) { return Of(OppositeType::OBSTACLE, n); }
inline ChallengeEnemyData Div(int n) { return Of(OppositeType::DIV_OBS, n); }
inline ChallengeEnemyData Item(int n) { return Of(OppositeType::ITEM, n); }
inline ChallengeEnemyData Wpn(int n, int id = 2) { return Of(OppositeType::WEAPON, n, id); }
inline ChallengeEnemyData AdWpn(int n, int id = 3) { return Of(OppositeType::WEAPON_AD, n, id); }
inline ChallengeEnemyData Skin(int n, int id = 1) { return Of(OppositeType::STICK_SKIN, n, id); }
inline ChallengeEnemyData Gem() { return Of(OppositeType::DIAMOND, 0); }
inline ChallengeEnemyData Girl() { return Of(OppositeType::GIRL, 0); }
inline ChallengeEnemyData Chest() { return Of(OppositeType::TREASURE, 0); }

/// rowsBottomUp[r][c] is the cell at row r, column c.
inline ChallengeLevelScriptable Level(int hero, int startRow, int startColumn,
                                      std::initializer_list<std::initializer_list<ChallengeEnemyData>> rowsBottomUp,
                                      ChallengeType goal = ChallengeType::KILL_ALL_ENEMIES, int bossStrength = 0) {
  ChallengeLevelScriptable l;
  l.challengeType = goal;
  l.yNumFloor = static_cast<int>(rowsBottomUp.size());
  l.xNumFloor = static_cast<int>(rowsBottomUp.begin()->size());
  l.xPlayerStart = startRow;
  l.yPlayerStart = startColumn;
  l.playerStrength = hero;
  for (const auto& row : rowsBottomUp)
    for (const auto& e : row) l.allEnemies.push_back(e);
  l.bossData.bossStrength = bossStrength;
  return l;
}

inline GridModel Model(const ChallengeLevelScriptable& level, const GridModelInputs& in = {}) {
  std::string why;
  std::optional<GridModel> m = BuildGridModel(level, in, &why);
  EXPECT_TRUE(m.has_value()) << why;
  return m ? *m : GridModel{};
}

/// Index of the floor (X) and left side (Y) walls of the cell at (column, row).
inline int FloorOf(const GridModel& m, int column, int row) { return 2 * m.CellIndex(column, row); }
inline int LeftOf(const GridModel& m, int column, int row) { return 2 * m.CellIndex(column, row) + 1; }

/// Applies taps that must all be accepted.
inline GridModel Play(GridModel m, std::initializer_list<int> walls) {
  for (int w : walls) {
    const StepResult r = ApplyStep(m, w);
    EXPECT_TRUE(r.accepted) << "wall " << w;
  }
  return m;
}

}  // namespace tb::fixtures
