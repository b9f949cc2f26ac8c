/*
 * Turns a level definition into the plain grid the rules play on. BuildGridModel first refuses
 * definitions it could not index, then fills the cells, creates the walls and links them both
 * ways, marks those that touch blocked cells, picks the roof target, and last empties and opens
 * the hero's cell. The order matters, since walls and opening read isBlocked and the roof depends
 * on what the cells held. The remaining functions answer questions about a finished model, except
 * OpenCell, which play also uses to change it.
 */
#include "game/battle/rules/GridModel.h"

#include <algorithm>

#include <spdlog/fmt/fmt.h>

namespace tb {

namespace {

bool Contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

bool CheckDefinition(const ChallengeLevelScriptable& level, std::string* error) {
  const int X = level.xNumFloor, Y = level.yNumFloor;
  if (X <= 0 || Y <= 0)
    return Fail(error,
                fmt::format("the grid must have at least one column and one row (xNumFloor {}, yNumFloor {})", X, Y));
  // Surplus entries are accepted; only a list too short for every cell to be looked up is refused.
  // The product is compared in 64 bits so that large sizes cannot wrap.
  if (static_cast<long long>(level.allEnemies.size()) < static_cast<long long>(X) * Y)
    return Fail(error, fmt::format("allEnemies holds {} entries, the {}x{} grid needs {}", level.allEnemies.size(), X,
                                   Y, X * Y));
  // xPlayerStart is the row and yPlayerStart the column, hence the crossed limits. In a grid 3
  // columns wide, row 2 and column 1 give cell 2 * 3 + 1 = 7.
  if (level.xPlayerStart < 0 || level.xPlayerStart >= Y || level.yPlayerStart < 0 || level.yPlayerStart >= X)
    return Fail(error, fmt::format("start cell (row {}, column {}) is outside the {}x{} grid", level.xPlayerStart,
                                   level.yPlayerStart, X, Y));
  if (Contains(level.blockedFloor, level.xPlayerStart * X + level.yPlayerStart))
    return Fail(error, "the start cell is blocked");
  // There is no default case: a goal value outside the enumeration falls out of the switch and is
  // refused below. The roof choice in BuildGridModel relies on this.
  switch (level.challengeType) {
    case ChallengeType::KILL_ALL_ENEMIES:
    case ChallengeType::KILL_GIANT_BOSS:
    case ChallengeType::FIND_THE_TREASURE:
    case ChallengeType::RESCUE_THE_GIRL:
    case ChallengeType::CLAIM_THE_DIAMOND:
    case ChallengeType::KILL_GIANT_RAINBOW:
      return true;
  }
  return Fail(error, fmt::format("unknown challenge type {}", static_cast<int>(level.challengeType)));
}

// What SetUpEnemies puts into an unblocked cell, or nothing. `blocks` is set for a claimed diamond.
std::optional<GridOccupant> Occupant(const ChallengeEnemyData& e, const GridModelInputs& in, bool startCell,
                                     bool& blocks) {
  // Starts as not counted. Only the first four kinds below hold back the final stage; obstacles,
  // pickups and diamonds may still stand when it begins.
  GridOccupant o{e.oppositeType, e.enemyId, e.strength, false};
  switch (e.oppositeType) {
    case OppositeType::STICK:
    case OppositeType::MONSTER:
    case OppositeType::GIRL:
    case OppositeType::TREASURE:
      o.counted = true;
      return o;
    case OppositeType::DIAMOND:
      // The start cell is emptied anyway; blocking it would wall the hero in.
      if (in.diamondAlreadyClaimed && !startCell) {
        blocks = !in.claimedDiamondCellOpen;  // open: an empty cell, the diamond pays nothing again
        return std::nullopt;
      }
      return o;
    case OppositeType::STICK_SKIN: {
      // The range is tested before the list is read, so a negative id or one past the end leaves
      // the skin as it is.
      const bool owned = e.enemyId >= 0 && e.enemyId < static_cast<int>(in.listBodyUnlocked.size()) &&
                         in.listBodyUnlocked[static_cast<size_t>(e.enemyId)];
      // An owned body is offered as a weapon with the same numbers instead.
      if (owned) o.kind = OppositeType::WEAPON_AD;
      return o;
    }
    case OppositeType::OBSTACLE:
    case OppositeType::WEAPON:
    case OppositeType::ITEM:
    case OppositeType::WEAPON_AD:
    case OppositeType::DIV_OBS:
      return o;
    default:
      return std::nullopt;  // KEY, DOOR and unknown kinds leave the cell empty
  }
}

int AddWall(GridModel& m, WALLTYPE type, int below, int above, bool edge) {
  GridWall w;
  w.wallType = type;
  w.belowCell = below;
  w.aboveCell = above;
  w.isEdge = edge;
  m.walls.push_back(w);
  return static_cast<int>(m.walls.size()) - 1;
}

}  // namespace

std::optional<GridModel> BuildGridModel(const ChallengeLevelScriptable& level, const GridModelInputs& inputs,
                                        std::string* error) {
  if (!CheckDefinition(level, error)) return std::nullopt;
  GridModel m;
  const int X = level.xNumFloor, Y = level.yNumFloor;
  m.columns = X;
  m.rows = Y;
  m.goal = level.challengeType;
  m.bossStrength = level.bossData.bossStrength;
  m.heroStrength = level.playerStrength;
  m.heroCell = level.xPlayerStart * X + level.yPlayerStart;

  m.cells.resize(static_cast<size_t>(X * Y));
  bool gridTreasure = false, gridGirl = false;
  for (int r = 0; r < Y; ++r) {
    for (int c = 0; c < X; ++c) {
      const int i = r * X + c;
      GridCell& cell = m.cells[static_cast<size_t>(i)];
      cell.column = c;
      cell.row = r;
      cell.isBlocked = Contains(level.blockedFloor, i);
      // A cell blocked by the definition never gets an occupant, whatever its allEnemies entry
      // says.
      if (cell.isBlocked) continue;
      bool blocks = false;
      cell.occupant = Occupant(level.allEnemies[static_cast<size_t>(i)], inputs, i == m.heroCell, blocks);
      cell.isBlocked = blocks;
      if (cell.occupant && cell.occupant->kind == OppositeType::TREASURE) gridTreasure = true;
      if (cell.occupant && cell.occupant->kind == OppositeType::GIRL) gridGirl = true;
    }
  }

  // Each inner wall is made once and linked from both its cells. In a 2x2 grid, cell i gets floor
  // 2i and left wall 2i + 1, the top row's roof walls are 8 and 9, and the right walls are 10 and
  // 11. Changing this order changes every wall index.
  for (int r = 0; r < Y; ++r) {
    for (int c = 0; c < X; ++c) {
      const int i = r * X + c;
      const int below = r > 0 ? i - X : -1;
      const int x = AddWall(m, WALLTYPE::X, below, i, r == 0);
      if (below >= 0) m.cells[static_cast<size_t>(below)].upWall = x;
      m.cells[static_cast<size_t>(i)].downWall = x;
      const int left = c > 0 ? i - 1 : -1;
      const int y = AddWall(m, WALLTYPE::Y, left, i, c == 0);
      if (left >= 0) m.cells[static_cast<size_t>(left)].rightWall = y;
      m.cells[static_cast<size_t>(i)].leftWall = y;
    }
  }
  for (int c = 0; c < X; ++c) {
    const int top = (Y - 1) * X + c;
    m.cells[static_cast<size_t>(top)].upWall = AddWall(m, WALLTYPE::X, top, -1, true);
  }
  for (int r = 0; r < Y; ++r) {
    const int last = r * X + X - 1;
    m.cells[static_cast<size_t>(last)].rightWall = AddWall(m, WALLTYPE::Y, last, -1, true);
  }
  // Runs after all walls exist and all cells know whether they are blocked. The edge mark is
  // cleared here even on the outer border, so from then on only canBeChosen keeps such a wall from
  // being picked.
  for (GridWall& w : m.walls) {
    const bool belowBlocked = w.belowCell >= 0 && m.cells[static_cast<size_t>(w.belowCell)].isBlocked;
    const bool aboveBlocked = w.aboveCell >= 0 && m.cells[static_cast<size_t>(w.aboveCell)].isBlocked;
    if (belowBlocked || aboveBlocked) {
      w.isEdge = false;
      w.canBeChosen = false;
    }
    // A wall between a blocked and an ordinary cell keeps its picture; one between two blocked
    // cells, or between a blocked cell and the outside, has none.
    w.hasPicture = !((w.aboveCell < 0 || aboveBlocked) && (w.belowCell < 0 || belowBlocked));
  }

  switch (m.goal) {
    case ChallengeType::KILL_GIANT_BOSS:
      m.roof = RoofTarget::Boss;
      break;
    case ChallengeType::KILL_GIANT_RAINBOW:
      m.roof = RoofTarget::Rainbow;
      break;
    case ChallengeType::FIND_THE_TREASURE:
      // A treasure in the grid takes the place of the one on the roof. The flag was set while the
      // cells were filled, so a treasure in the start cell counts too; the girl works the same
      // way.
      m.roof = gridTreasure ? RoofTarget::None : RoofTarget::Treasure;
      break;
    case ChallengeType::RESCUE_THE_GIRL:
      m.roof = gridGirl ? RoofTarget::None : RoofTarget::Girl;
      break;
    case ChallengeType::CLAIM_THE_DIAMOND:
      m.roof = RoofTarget::Diamond;
      break;
    case ChallengeType::KILL_ALL_ENEMIES:
      m.roof = RoofTarget::None;
      break;
  }

  // The occupant of the start cell is removed (after the roof was chosen, as the builder does).
  m.cells[static_cast<size_t>(m.heroCell)].occupant.reset();
  // Gives the first choices. In an unblocked 2x2 grid with the hero in cell 0, walls 0, 1, 3 and 4
  // get canBeChosen, but 0 and 1 are edges, which leaves 3 and 4.
  OpenCell(m, m.heroCell);
  return m;
}

std::vector<int> CellWalls(const GridModel& model, int cell) {
  std::vector<int> out;
  if (!model.InGrid(cell)) return out;
  const GridCell& c = model.cells[static_cast<size_t>(cell)];
  for (int w : {c.downWall, c.leftWall, c.upWall, c.rightWall})
    if (w >= 0) out.push_back(w);
  // The sides are not read in index order: cell 0 of a 2x2 grid yields 0, 1, 4, 3 before sorting.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<int> WallFloors(const GridModel& model, int wall) {
  std::vector<int> out;
  if (wall < 0 || wall >= static_cast<int>(model.walls.size())) return out;
  // The wall's own cell links outlive its breaking, so a broken wall still reports both cells.
  const GridWall& w = model.walls[static_cast<size_t>(wall)];
  if (w.belowCell >= 0) out.push_back(w.belowCell);
  if (w.aboveCell >= 0) out.push_back(w.aboveCell);
  return out;
}

void OpenCell(GridModel& model, int cell) {
  if (!model.InGrid(cell)) return;
  GridCell& c = model.cells[static_cast<size_t>(cell)];
  c.isOpen = true;
  // Broken sides are -1 and skipped. Edge walls are set choosable as well; IsChoosable turns them
  // away by isEdge. The blocked test has to be repeated here, or opening a cell would undo what
  // BuildGridModel decided for its walls.
  for (int wi : {c.downWall, c.leftWall, c.upWall, c.rightWall}) {
    if (wi < 0) continue;
    GridWall& w = model.walls[static_cast<size_t>(wi)];
    w.canBeChosen = true;
    for (int f : {w.belowCell, w.aboveCell})
      if (f >= 0 && model.cells[static_cast<size_t>(f)].isBlocked) w.canBeChosen = false;
  }
}

int CountedLeft(const GridModel& model) {
  int n = 0;
  for (const GridCell& c : model.cells)
    if (c.occupant && c.occupant->counted) ++n;
  return n;
}

int FightEnemiesLeft(const GridModel& model) {
  int n = 0;
  for (const GridCell& c : model.cells)
    if (c.occupant && (c.occupant->kind == OppositeType::STICK || c.occupant->kind == OppositeType::MONSTER)) ++n;
  // The roof boss is not an occupant of any cell, so it is added from the roof target alone.
  // Obstacles are not duel opponents and stay out of this count.
  if (model.roof == RoofTarget::Boss || model.roof == RoofTarget::Rainbow) ++n;
  return n;
}

const char* OppositeTypeName(OppositeType kind) {
  switch (kind) {
    case OppositeType::STICK:
      return "STICK";
    case OppositeType::MONSTER:
      return "MONSTER";
    case OppositeType::OBSTACLE:
      return "OBSTACLE";
    case OppositeType::WEAPON:
      return "WEAPON";
    case OppositeType::DIAMOND:
      return "DIAMOND";
    case OppositeType::GIRL:
      return "GIRL";
    case OppositeType::TREASURE:
      return "TREASURE";
    case OppositeType::ITEM:
      return "ITEM";
    case OppositeType::KEY:
      return "KEY";
    case OppositeType::DOOR:
      return "DOOR";
    case OppositeType::WEAPON_AD:
      return "WEAPON_AD";
    case OppositeType::DIV_OBS:
      return "DIV_OBS";
    case OppositeType::STICK_SKIN:
      return "STICK_SKIN";
  }
  // Reached only by a value that is no enumerator. The switch has no default, so a compiler can
  // warn when a new kind is left out.
  return "UNKNOWN";
}

const char* ChallengeTypeName(ChallengeType goal) {
  switch (goal) {
    case ChallengeType::KILL_ALL_ENEMIES:
      return "KILL_ALL_ENEMIES";
    case ChallengeType::KILL_GIANT_BOSS:
      return "KILL_GIANT_BOSS";
    case ChallengeType::FIND_THE_TREASURE:
      return "FIND_THE_TREASURE";
    case ChallengeType::RESCUE_THE_GIRL:
      return "RESCUE_THE_GIRL";
    case ChallengeType::CLAIM_THE_DIAMOND:
      return "CLAIM_THE_DIAMOND";
    case ChallengeType::KILL_GIANT_RAINBOW:
      return "KILL_GIANT_RAINBOW";
  }
  return "UNKNOWN";
}

}  // namespace tb
