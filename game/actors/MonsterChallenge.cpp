/*
 * Plays a monster's idle, hit and death on one skeleton: Setup starts the idle, GetHit adds pulse,
 * sounds and effect, and Die throws the ragdoll and then starts the routine that removes the rig.
 */
#include "game/actors/MonsterChallenge.h"

#include "engine/skeleton/SkeletonComponents.h"
#include "game/actors/Effects.h"

namespace tb {

// Falls back to the actor's own node when no skeleton is set, so callers get a node either way.
Node* MonsterChallenge::RigNode() const { return monsterSekeleton ? monsterSekeleton->node() : node(); }

void MonsterChallenge::Setup(int newStrength, int newEnemyId) {
  ChallengeEnemy::Setup(newStrength, newEnemyId);
  ActorServices::SetAnimation(monsterSekeleton.get(), idleAnim.anim, true, 1);
}

void MonsterChallenge::GetHit() {
  ActorServices::HitPulse();
  // One channel: the boss-hit roar cuts the blow's thud at once.
  PlayAudio(ActorServices::SingleAttackAudio());
  PlayAudio(ActorServices::GetRandomBossHit());
  Effects::SpawnHitEffect(RigNode(), {0, 2, 0}, 2);
  ActorServices::SetAnimation(monsterSekeleton.get(), getHitAnim.anim, false, 1);
}

void MonsterChallenge::Die() {
  ChallengeEnemy::Die();
  PlayAudio(ActorServices::GetRandomBossHit());
  ActorServices::LastHitPulse();
  Random& r = ActorServices::random();
  // Sideways stays at or below 13000 and upward at or above 15000, so the throw is steeper than 45
  // degrees.
  const float fx = static_cast<float>(r.Range(8000, 13000));
  const float fy = static_cast<float>(r.Range(15000, 30000));
  PushRagdoll(ragdoll.get(), {fx, fy});
  StartRoutine(this, RemoveAfterRagdoll(this, RigNode(), {1, false}));
}

void MonsterChallenge::RemapRefs(const CloneMap& m) {
  ChallengeEnemy::RemapRefs(m);
  m.Remap(monsterSekeleton);
  m.Remap(ragdoll);
}

}  // namespace tb
