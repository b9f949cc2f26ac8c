// Obstacles: a spinning blade that takes its number from the hero's strength
// ("-N") and one that divides it ("1/N"). Both fade out when passed.
#pragma once

#include "engine/tween/Tween.h"
#include "game/actors/ChallengeEnemy.h"

namespace tb {

class ObsChallenge : public ChallengeEnemy {
  TB_COMPONENT(ObsChallenge)
 public:
  Ref<Node> obs;        // the spinning visual
  Vec3 rot{0, 0, 360};  // one turn of `obs`, repeated forever

  void Setup(int newStrength, int newEnemyId) override;
  void Die() override;

  void RemapRefs(const CloneMap& m) override;

 protected:
  /// "-" or "1/" before the number.
  virtual const char* Prefix() const { return "-"; }

 private:
  tween::Tween spin_;
};

class DivObsChallenge : public ObsChallenge {
  TB_COMPONENT(DivObsChallenge)

 protected:
  const char* Prefix() const override { return "1/"; }
};

}  // namespace tb
