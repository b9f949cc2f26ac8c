/*
 * Shows a roof boss's number and plays its reactions: SetUp starts it, GetHit answers a blow and
 * Die ends it. GetHit takes nothing off strength and never calls Die, so the caller decides when
 * the boss falls. Sounds, pulses and animations go through ActorServices.
 */
#include "game/actors/BossChallenge.h"

#include "engine/audio/AudioSource.h"
#include "engine/render/Renderer2D.h"
#include "engine/skeleton/SkeletonComponents.h"
#include "game/actors/Effects.h"

namespace tb {

Node* BossChallenge::RigNode() const { return bossSkeleton ? bossSkeleton->node() : node(); }

void BossChallenge::SetUp(int newStrength) {
  strength = newStrength;
  if (strengthText) strengthText->text = std::to_string(newStrength);
  SetAnimation(idleAnim.anim, true, 1);
  PlayAudio(ActorServices::GetRandomBossHit());
}

void BossChallenge::SetAnimation(const std::string& animation, bool loop, float timeScale) {
  ActorServices::SetAnimation(bossSkeleton.get(), animation, loop, timeScale);
}

void BossChallenge::GetHit() {
  ActorServices::HitPulse();
  PlayAudio(ActorServices::SingleAttackAudio());
  Effects::SpawnHitEffect(RigNode(), {0, 2, 0}, 4);
  SetAnimation(getHitAnim.anim, false, 1);
}

void BossChallenge::Die() {
  if (strengthText) strengthText->node()->SetActive(false);
  ActorServices::LastHitPulse();
  PlayAudio(ActorServices::GetRandomBossHit());
  Random& r = ActorServices::random();
  // Drawn into locals, x before y; the generator is seeded, so another order of draws would change
  // seeded runs.
  const float fx = static_cast<float>(r.Range(8000, 13000));
  const float fy = static_cast<float>(r.Range(50000, 80000));
  PushRagdoll(ragdoll.get(), {fx, fy});
  StartRoutine(this, RemoveAfterRagdoll(this, RigNode(), {2, false}));
}

void BossChallenge::PlayAudio(const SoundClip& newClip) { ActorServices::Play(audioSource.get(), newClip); }

// A new Ref field that points into the boss needs a line here too.
void BossChallenge::RemapRefs(const CloneMap& m) {
  m.Remap(bossSkeleton);
  m.Remap(ragdoll);
  m.Remap(strengthText);
  m.Remap(audioSource);
}

}  // namespace tb
