// A stick man with a weapon: the hero's own rig in the opponents' colours.
// Dies as a ragdoll flung sideways and is removed five seconds later.
#pragma once

#include "game/actors/ChallengeEnemy.h"
#include "game/content/WeaponData.h"

namespace tb {

class SkeletonAnimation;
class SkeletonRagdoll2D;

class StickChallenge : public ChallengeEnemy {
  TB_COMPONENT(StickChallenge)
 public:
  Ref<SkeletonAnimation> enemySkeleton;  // same rig family as the hero
  WeaponData weaponData;
  Ref<SkeletonRagdoll2D> ragdoll;
  int stickId = 0;

  /// enemyId is the weapon id: the stick holds that weapon and plays its idle.
  void Setup(int newStrength, int newEnemyId) override;
  void JumpUp() override;
  void JumpDown() override;
  void GetHit() override;
  void Idle() override;
  void Win() override;
  void Die() override;
  /// After the catalogue's flame delay, a short flame from the weapon back at the hero.
  void ActiveFlame();

  void RemapRefs(const CloneMap& m) override;

 private:
  Node* RigNode() const;
};

}  // namespace tb
