// A monster: its own rig with an idle, a hit reaction and the attack the duel
// plays when it wins. Dies as a ragdoll thrown up and away.
#pragma once

#include "game/actors/AttackAnimations.h"
#include "game/actors/ChallengeEnemy.h"

namespace tb {

class SkeletonAnimation;
class SkeletonRagdoll2D;

class MonsterChallenge : public ChallengeEnemy {
  TB_COMPONENT(MonsterChallenge)
 public:
  Ref<SkeletonAnimation> monsterSekeleton;
  Ref<SkeletonRagdoll2D> ragdoll;
  AnimRef getHitAnim, idleAnim;
  AttackAnimData attackAnimData;  // played by the duel when the monster wins

  void Setup(int newStrength, int newEnemyId) override;
  void GetHit() override;
  void Die() override;

  void RemapRefs(const CloneMap& m) override;

 private:
  Node* RigNode() const;
};

}  // namespace tb
