/*
 * Keeps the enemy id and drops the strength. On death the base class goes first, then the shrink,
 * then a reward flight whose callback credits one diamond.
 */
#include "game/actors/DiamondChallenge.h"

namespace tb {

void DiamondChallenge::Setup(int, int newEnemyId) { enemyId = newEnemyId; }

void DiamondChallenge::Die() {
  ChallengeEnemy::Die();
  ShrinkAndHide(0.5f);
  ActorServices::FlyRewardSingle(Currency::Diamond, node()->position(), ActorServices::CurrencyIcon(Currency::Diamond),
                                 kSpawnTime, kFlyTime, [] { ActorServices::Credit(Currency::Diamond, 1); });
}

}  // namespace tb
