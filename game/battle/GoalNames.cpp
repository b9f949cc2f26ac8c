/*
 * Maps each goal to fixed text, with one switch per wording; the two differ only for
 * RESCUE_THE_GIRL and KILL_GIANT_RAINBOW. A value outside the enum drops past the switch to an
 * empty string, so callers never get null.
 */
#include "game/battle/GoalNames.h"

namespace tb {

const char* ChallengeGoalName(ChallengeType goal) {
  switch (goal) {
    case ChallengeType::KILL_ALL_ENEMIES:
      return "Kill all Enemies";
    case ChallengeType::KILL_GIANT_BOSS:
      return "Kill Giant Boss";
    case ChallengeType::FIND_THE_TREASURE:
      return "Find the Treasure";
    case ChallengeType::RESCUE_THE_GIRL:
      return "Rescue the Girl";
    case ChallengeType::CLAIM_THE_DIAMOND:
      return "Claim the Diamond";
    case ChallengeType::KILL_GIANT_RAINBOW:
      return "Beat the Rainbow Boss";
  }
  return "";
}

const char* LevelGoalText(ChallengeType goal) {
  switch (goal) {
    case ChallengeType::KILL_ALL_ENEMIES:
      return "Kill all Enemies";
    case ChallengeType::KILL_GIANT_BOSS:
      return "Kill Giant Boss";
    case ChallengeType::FIND_THE_TREASURE:
      return "Find the Treasure";
    case ChallengeType::RESCUE_THE_GIRL:
      return "Reach the Girl";
    case ChallengeType::CLAIM_THE_DIAMOND:
      return "Claim the Diamond";
    case ChallengeType::KILL_GIANT_RAINBOW:
      // ChallengeGoalName returns these same words for RESCUE_THE_GIRL, so the text alone can't
      // tell which goal is meant.
      return "Rescue the Girl";
  }
  return "";
}

}  // namespace tb
