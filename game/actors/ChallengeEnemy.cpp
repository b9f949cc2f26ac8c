#include "game/actors/ChallengeEnemy.h"

namespace tb {

void ChallengeEnemy::Setup(int newStrength, int newEnemyId) {
  strength = newStrength;
  enemyId = newEnemyId;
  strengthText = std::to_string(newStrength);
}

void WeaponChallenge::Setup(int newStrength, int newEnemyId) {
  ChallengeEnemy::Setup(newStrength, newEnemyId);
  weaponId = newEnemyId;
}

}  // namespace tb
