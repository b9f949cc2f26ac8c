/*
 * Copies the live battle into a plain model in which pointers become indexes: cells by column and
 * row, walls by their place in allWalls, -1 for none. Cells are filled before walls, because
 * whether a wall is present is read from the cells' sides. FloorAt and WallIndex translate between
 * the two worlds. The model is a copy and does not follow later changes in the scene, so take a
 * new one after anything moves or breaks.
 */
#include "game/battle/BattleGrid.h"

#include <algorithm>

#include "game/actors/ChallengeEnemy.h"
#include "game/actors/ChallengePlayer.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/ChallengeFloor.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/ChallengeWall.h"

namespace tb {

namespace {

int CellIndexOf(const GridModel& m, const ChallengeFloor* f) { return f ? m.CellIndex(f->xFloor, f->yFloor) : -1; }

int SideIndex(const ChallengeLevelManager& b, const Ref<ChallengeWall>& side) {
  return side ? WallIndex(b, side.get()) : -1;
}

// A target is reported only when the level's type calls for it and its object is there, so a
// missing boss or treasure reads as None.
RoofTarget RoofOf(const ChallengeLevelManager& b) {
  switch (b.currentChallengeLevel.challengeType) {
    case ChallengeType::KILL_GIANT_BOSS:
      return b.currentBoss ? RoofTarget::Boss : RoofTarget::None;
    case ChallengeType::KILL_GIANT_RAINBOW:
      return b.rainbowBoss ? RoofTarget::Rainbow : RoofTarget::None;
    case ChallengeType::FIND_THE_TREASURE:
      return b.finalTreasure ? RoofTarget::Treasure : RoofTarget::None;
    case ChallengeType::RESCUE_THE_GIRL:
      return b.finalGirl ? RoofTarget::Girl : RoofTarget::None;
    case ChallengeType::CLAIM_THE_DIAMOND:
      return b.finalDiamond ? RoofTarget::Diamond : RoofTarget::None;
    default:
      return RoofTarget::None;
  }
}

}  // namespace

int WallIndex(const ChallengeLevelManager& builder, const ChallengeWall* wall) {
  if (!wall) return -1;
  // Matches by address, and the position found is the index the model uses, so allWalls must keep
  // its order while a snapshot is in use.
  for (size_t i = 0; i < builder.allWalls.size(); ++i)
    if (builder.allWalls[i].get() == wall) return static_cast<int>(i);
  return -1;
}

ChallengeFloor* FloorAt(const ChallengeLevelManager& builder, const GridModel& model, int cell) {
  // The column test also guards the division below. With 3 columns, cell 7 is row 2, column 1.
  if (!model.InGrid(cell) || model.columns <= 0) return nullptr;
  const size_t row = static_cast<size_t>(cell / model.columns), column = static_cast<size_t>(cell % model.columns);
  if (row >= builder.floors.size() || column >= builder.floors[row].size()) return nullptr;
  return builder.floors[row][column].get();
}

GridModel SnapshotGrid(const ChallengeLevelManager& b, const ChallengeCoreGameManager& ctrl,
                       const ChallengePlayer* hero) {
  GridModel m;
  m.rows = static_cast<int>(b.floors.size());
  // The first row sets the width for the whole grid: longer rows are cut off, and shorter ones
  // leave their last cells at the defaults. No rows at all gives an empty grid.
  m.columns = m.rows > 0 ? static_cast<int>(b.floors[0].size()) : 0;
  m.goal = b.currentChallengeLevel.challengeType;
  m.bossStrength = b.currentChallengeLevel.bossData.bossStrength;
  m.roof = RoofOf(b);
  m.cells.resize(static_cast<size_t>(m.rows * m.columns));
  for (int r = 0; r < m.rows; ++r) {
    for (int c = 0; c < m.columns && c < static_cast<int>(b.floors[static_cast<size_t>(r)].size()); ++c) {
      GridCell& cell = m.cells[static_cast<size_t>(m.CellIndex(c, r))];
      cell.column = c;
      cell.row = r;
      const ChallengeFloor* f = b.floors[static_cast<size_t>(r)][static_cast<size_t>(c)].get();
      // A missing floor still has its column and row set, but no walls and no occupant.
      if (!f) continue;
      cell.isBlocked = f->isBlocked;
      cell.isOpen = f->isOpen;
      cell.downWall = SideIndex(b, f->downWall);
      cell.leftWall = SideIndex(b, f->leftWall);
      cell.upWall = SideIndex(b, f->upWall);
      cell.rightWall = SideIndex(b, f->rightWall);
      if (const ChallengeEnemy* e = f->enemy.get()) {
        GridOccupant o;
        o.kind = e->enemyType;
        o.enemyId = e->enemyId;
        o.strength = e->strength;
        // An occupant can stand in a cell without being in the controller's list, so the two are
        // recorded separately.
        o.counted = std::any_of(ctrl.allEnemies.begin(), ctrl.allEnemies.end(),
                                [e](const Ref<ChallengeEnemy>& x) { return x.get() == e; });
        cell.occupant = o;
      }
    }
  }
  // Same length as allWalls, with null entries kept as absent walls, so the side indexes stored in
  // the cells stay right.
  m.walls.resize(b.allWalls.size());
  for (size_t i = 0; i < b.allWalls.size(); ++i) {
    GridWall& w = m.walls[i];
    const ChallengeWall* wall = b.allWalls[i].get();
    w.present = false;
    w.canBeChosen = false;
    if (!wall) continue;
    w.wallType = wall->wallType;
    w.belowCell = CellIndexOf(m, wall->belowFloor.get());
    w.aboveCell = CellIndexOf(m, wall->aboveFloor.get());
    w.isEdge = wall->isEdge;
    w.canBeChosen = wall->canBeChosen;
    // A broken wall is unlinked from its cells in the frame it breaks and destroyed at the frame's end.
    const int idx = static_cast<int>(i);
    // The wall may still name its cells after they have dropped it, so the cells decide. If wall 4
    // lies above cell 2, it is present while that cell's upWall is 4; once the link is cleared
    // that side reads -1 and no longer matches.
    for (int f : {w.belowCell, w.aboveCell}) {
      if (!m.InGrid(f)) continue;
      const GridCell& c = m.cells[static_cast<size_t>(f)];
      if (c.downWall == idx || c.leftWall == idx || c.upWall == idx || c.rightWall == idx) w.present = true;
    }
    if (!w.present) w.canBeChosen = false;
  }
  if (hero) {
    // A hero without a floor would give -1, which is raised to cell 0.
    m.heroCell = std::max(0, CellIndexOf(m, hero->currentFloor.get()));
    m.heroStrength = hero->strength;
  }
  return m;
}

}  // namespace tb
