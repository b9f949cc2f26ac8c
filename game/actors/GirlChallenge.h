// The girl to rescue: idles in her cell (or waves for help beside the rainbow
// boss), dances when reached and sends five hearts to the coin display, each
// worth 20 coins. Her cell keeps naming her; the final stage deals with it.
#pragma once

#include "game/actors/AttackAnimations.h"
#include "game/actors/ChallengeEnemy.h"

namespace tb {

class SkeletonAnimation;

class GirlChallenge : public ChallengeEnemy {
  TB_COMPONENT(GirlChallenge)
 public:
  Ref<SkeletonAnimation> girlSkeleton;
  Ref<Node> center;               // where the hearts fly from
  Ref<Node> pointer;              // marker over her head
  AttackAnimData attackAnimData;  // her kick in the girl-kick intro

  /// No number: only her idle.
  void Setup(int newStrength, int newEnemyId) override;
  /// Waves for help (the girl held by the rainbow boss).
  void Help();
  void Idle() override;
  void TurnOnPointer();
  void Die() override;

  void RemapRefs(const CloneMap& m) override;
};

}  // namespace tb
