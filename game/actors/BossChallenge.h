// A giant boss standing on the tower's roof (not a cell occupant). For now it
// only keeps its number; rig, duels and death come with the actors.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace tb {

class BossChallenge : public Component {
  TB_COMPONENT(BossChallenge)
 public:
  int strength = 0;
  std::string strengthText;

  void SetUp(int newStrength) {
    strength = newStrength;
    strengthText = std::to_string(newStrength);
  }
};

}  // namespace tb
