#include "game/actors/ObstacleChallenge.h"

#include <spdlog/spdlog.h>

namespace tb {

void ObsChallenge::Setup(int newStrength, int newEnemyId) {
  enemyId = newEnemyId;
  if (strengthText) {
    strength = newStrength;
    ShowText(fmt::format("{}{}", Prefix(), newStrength));
  }
  Node* spinner = obs.get();
  if (!spinner) return;
  spin_.Kill();
  // The whole turn: the shortest way from 0 to 360 degrees would not move at all.
  spin_ = tween::LocalRotate(spinner, rot, 0.5f, tween::RotateMode::FastBeyond360)
              .SetEase(tween::Ease::Linear)
              .SetLoops(-1, tween::LoopType::Restart);
}

void ObsChallenge::Die() {
  ChallengeEnemy::Die();
  ShrinkAndHide(1);
}

void ObsChallenge::RemapRefs(const CloneMap& m) {
  ChallengeEnemy::RemapRefs(m);
  m.Remap(obs);
}

}  // namespace tb
