// The diamond: no number. Picked up, it shrinks away and one diamond flies to
// the diamond display, worth one diamond when it lands.
#pragma once

#include "game/actors/ChallengeEnemy.h"

namespace tb {

class DiamondChallenge : public ChallengeEnemy {
  TB_COMPONENT(DiamondChallenge)
 public:
  void Setup(int newStrength, int newEnemyId) override;
  void Die() override;
};

}  // namespace tb
