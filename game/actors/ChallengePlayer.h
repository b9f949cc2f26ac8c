// The hero of a battle, reached through its single instance. For now it only
// keeps its cell and numbers and counts the landings on a falling-floor
// piece; rig, weapons and moves come with the actors.
#pragma once

#include <string>

#include "engine/core/Singleton.h"

namespace tb {

class ChallengeFloor;

class ChallengePlayer : public SingletonBehaviour<ChallengePlayer> {
  TB_COMPONENT(ChallengePlayer)
 public:
  Ref<ChallengeFloor> currentFloor;
  int strength = 0;
  std::string strengthText;  // the number shown above the hero

  /// Real strength, and the number shown until the intro reveals the real one.
  void SetUp(int newStrength, int firstStrength) {
    strength = newStrength;
    strengthText = std::to_string(firstStrength);
  }
  void GetHitByFloor() { hitByFloorCount++; }

  int hitByFloorCount = 0;
};

}  // namespace tb
