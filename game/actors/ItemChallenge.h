// A multiplier item ("xN"): its picture is one of the skin catalogue's item sprites.
#pragma once

#include "game/actors/ChallengeEnemy.h"

namespace tb {

class SpriteRenderer;

class ItemChallenge : public ChallengeEnemy {
  TB_COMPONENT(ItemChallenge)
 public:
  Ref<SpriteRenderer> rend;

  /// Always keeps its number; enemyId picks the sprite.
  void Setup(int newStrength, int newEnemyId) override;
  void Die() override;

  void RemapRefs(const CloneMap& m) override;
};

}  // namespace tb
