// The label the challenge screen shows for a level's goal. Every goal a level can
// have gets one, so no shipped challenge level shows a stale or empty label.
#pragma once

#include "game/content/LevelData.h"

namespace tb {

/// "Kill all Enemies", "Kill Giant Boss", ...; empty for a value that is no goal.
const char* ChallengeGoalName(ChallengeType goal);

}  // namespace tb
