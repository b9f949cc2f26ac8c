/*
 * Plays the girl's idle, help and dance clips from the shared AnimConfig, skipping the clip when
 * no config exists, while Die also hides the marker raised by TurnOnPointer and starts the heart
 * payout.
 */
#include "game/actors/GirlChallenge.h"

#include "engine/skeleton/SkeletonComponents.h"
#include "engine/tween/Tween.h"

namespace tb {

namespace {

const AnimConfig* Config() { return AnimConfig::Exists() ? AnimConfig::instance : nullptr; }

}  // namespace

void GirlChallenge::Setup(int, int newEnemyId) {
  enemyId = newEnemyId;
  if (const AnimConfig* cfg = Config()) ActorServices::SetAnimation(girlSkeleton.get(), cfg->girlIdle.anim, true, 1);
}

void GirlChallenge::Help() {
  if (const AnimConfig* cfg = Config()) ActorServices::SetAnimation(girlSkeleton.get(), cfg->girlHelp.anim, true);
}

void GirlChallenge::Idle() {
  if (const AnimConfig* cfg = Config()) ActorServices::SetAnimation(girlSkeleton.get(), cfg->girlIdle.anim, true);
}

void GirlChallenge::TurnOnPointer() {
  Node* p = pointer.get();
  if (!p) return;
  p->SetActive(true);
  tween::Kill(p);
  const Vec3 at = p->localPosition();
  // Yoyo bobs the marker between its present height and 0.12 above it, so from y 1.0 it swings to
  // 1.12 and back until killed.
  tween::LocalMoveY(p, at.y + 0.12f, 0.4f).SetEase(tween::Ease::InOutSine).SetLoops(-1, tween::LoopType::Yoyo);
}

void GirlChallenge::Die() {
  if (pointer) pointer->SetActive(false);
  if (const AnimConfig* cfg = Config()) ActorServices::SetAnimation(girlSkeleton.get(), cfg->girlDance.anim, true, 2);
  // Without a center node the hearts leave from the actor's own origin.
  const Vec3 origin = center ? center->position() : node()->position();
  StartRoutine(this, PayOut(Currency::Heart, origin, false, {1, 1, 1}, nullptr));
}

void GirlChallenge::RemapRefs(const CloneMap& m) {
  ChallengeEnemy::RemapRefs(m);
  m.Remap(girlSkeleton);
  m.Remap(center);
  m.Remap(pointer);
}

}  // namespace tb
