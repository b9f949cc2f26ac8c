// The battle scene read back as the rules' grid model, so the components ask
// the same rule functions the solver and the tests use (where a fall ends,
// what a broken wall reaches, when the level is cleared) instead of deciding
// again on their own.
#pragma once

#include "game/battle/rules/GridModel.h"

namespace tb {

class ChallengeCoreGameManager;
class ChallengeFloor;
class ChallengeLevelManager;
class ChallengePlayer;
class ChallengeWall;

/// The grid as it stands now: cells with their live occupants (counted when in the controller's
/// allEnemies), walls in allWalls order (broken ones, unlinked from their cells, not present), the
/// hero's cell and strength. The hero may be null (cell 0, strength 0).
GridModel SnapshotGrid(const ChallengeLevelManager& builder, const ChallengeCoreGameManager& ctrl,
                       const ChallengePlayer* hero);

/// The scene cell of a model cell index; null outside the grid.
ChallengeFloor* FloorAt(const ChallengeLevelManager& builder, const GridModel& model, int cell);
/// Index of a wall in allWalls; -1 when it is not there.
int WallIndex(const ChallengeLevelManager& builder, const ChallengeWall* wall);

}  // namespace tb
