// The battle's grid as plain data: cells with their occupants, walls with
// their links, the hero's cell and strength. The decision rules (Rules.h)
// and the level solver (Solver.h) work on this model; the battle components
// keep it beside the scene objects and add the choreography.
//
// Cells are indexed row * columns + column, bottom row first. Walls are kept
// in the level builder's creation order, so a wall index here is the index
// into the builder's allWalls (and the one level tools take on the command
// line): for each cell its floor (X) then its left side (Y), then the roof
// walls of the top row by column, then the right walls by row.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/content/LevelData.h"

namespace tb {

/// What stands in a cell. Occupants never change once placed; they are only removed.
struct GridOccupant {
  OppositeType kind = OppositeType::STICK;
  int enemyId = 0;
  int strength = 0;
  bool counted = false;  // in allEnemies: sticks, monsters, grid girls and grid treasures

  bool operator==(const GridOccupant&) const = default;
};

struct GridCell {
  int column = 0;
  int row = 0;
  std::optional<GridOccupant> occupant;
  bool isBlocked = false;
  bool isOpen = false;
  // Wall indices of the four sides; -1 once that wall is broken.
  int downWall = -1, leftWall = -1, upWall = -1, rightWall = -1;

  bool operator==(const GridCell&) const = default;
};

struct GridWall {
  WALLTYPE wallType = WALLTYPE::X;
  int belowCell = -1;  // X: the cell under it; Y: the cell to its left
  int aboveCell = -1;  // X: the cell over it; Y: the cell to its right
  bool isEdge = false;
  bool canBeChosen = false;
  bool present = true;     // false once broken
  bool hasPicture = true;  // false when neither side is an open-able cell

  bool operator==(const GridWall&) const = default;
};

enum class BattleOutcome { Playing, Won, Lost };
/// How a win is shown: with the hero's victory dance, or dancing on with a rescued girl.
enum class WinKind { None, WinLevel, WinLevelGirl };

/// Roof contents of the final stage.
enum class RoofTarget { None, Boss, Rainbow, Treasure, Girl, Diamond };

struct GridModel {
  int columns = 0;  // xNumFloor
  int rows = 0;     // yNumFloor
  ChallengeType goal = ChallengeType::KILL_ALL_ENEMIES;
  int bossStrength = 0;
  RoofTarget roof = RoofTarget::None;

  std::vector<GridCell> cells;  // row * columns + column
  std::vector<GridWall> walls;  // allWalls order

  int heroCell = 0;
  int heroStrength = 0;

  BattleOutcome outcome = BattleOutcome::Playing;
  WinKind winKind = WinKind::None;
  bool diamondClaimed = false;  // a grid diamond was collected in this battle

  int CellIndex(int column, int row) const { return row * columns + column; }
  const GridCell& Cell(int column, int row) const { return cells[static_cast<size_t>(CellIndex(column, row))]; }
  bool InGrid(int cell) const { return cell >= 0 && cell < static_cast<int>(cells.size()); }
  bool HasOccupant(int cell) const { return InGrid(cell) && cells[static_cast<size_t>(cell)].occupant.has_value(); }

  bool operator==(const GridModel&) const = default;
};

/// What the level builder reads besides the definition.
struct GridModelInputs {
  /// The main-game level's diamond is already claimed (the screen has the main-game HUD and the saved
  /// level is in diamonLevelClaimed): its diamond cell becomes a blocked cell.
  bool diamondAlreadyClaimed = false;
  /// With diamondAlreadyClaimed: leave the diamond's cell open and empty instead of blocking it, for a
  /// level that blocking would make unwinnable (ClaimedDiamondReplay decides).
  bool claimedDiamondCellOpen = false;
  /// The saved listBodyUnlocked: a skin pickup for an owned body becomes an ad-weapon pickup.
  /// An id outside the list counts as not owned.
  std::vector<bool> listBodyUnlocked;
};

/// Builds the model the way the level builder builds the scene, start-cell occupant removed and the
/// start cell opened. Returns nothing (and says why) for a definition the builder would refuse.
std::optional<GridModel> BuildGridModel(const ChallengeLevelScriptable& level, const GridModelInputs& inputs,
                                        std::string* error = nullptr);

/// The walls of a cell still standing, in creation order (the cell's `walls` list).
std::vector<int> CellWalls(const GridModel& model, int cell);

/// The cells a wall separates: below first, then above; absent sides left out.
std::vector<int> WallFloors(const GridModel& model, int wall);

/// Opens a cell: every wall still standing around it becomes choosable unless it touches a blocked cell.
void OpenCell(GridModel& model, int cell);

/// Occupants still counted towards clearing the level (the size of allEnemies).
int CountedLeft(const GridModel& model);

/// Duel opponents still standing plus the giant boss of a boss level (the size of allFightEnemies).
int FightEnemiesLeft(const GridModel& model);

/// The enumeration's own name ("STICK", "WEAPON_AD", ...); "UNKNOWN" for other values.
const char* OppositeTypeName(OppositeType kind);
const char* ChallengeTypeName(ChallengeType goal);

}  // namespace tb
