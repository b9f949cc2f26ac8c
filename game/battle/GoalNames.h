// The label the challenge screen shows for a level's goal. Every goal a level can
// have gets one, so no shipped challenge level shows a stale or empty label.
#pragma once

#include "game/content/LevelData.h"

namespace tb {

/// "Kill all Enemies", "Kill Giant Boss", ...; empty for a value that is no goal.
const char* ChallengeGoalName(ChallengeType goal);

/// The goal as the level's own HUD words it ("Reach the Girl", ...); the diamond goal
/// reads "Claim the Diamond" unless a screen words it itself. Empty for a value that is no goal.
const char* LevelGoalText(ChallengeType goal);

}  // namespace tb
