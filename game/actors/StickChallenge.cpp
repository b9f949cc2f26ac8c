/*
 * An opponent whose enemy id doubles as its weapon id: Setup looks the weapon up, dresses the
 * shared rig in its skin and starts the idle, and the later methods play their animations on that
 * same rig. Catalogue reads go through Config(), so without a catalogue the base behaviour,
 * sounds, effects and ragdoll still run and only the animations are skipped. Delayed steps are
 * linked to the object they act for, so they end with it.
 */
#include "game/actors/StickChallenge.h"

#include "engine/skeleton/SkeletonComponents.h"
#include "engine/tween/Tween.h"
#include "game/actors/AttackAnimations.h"
#include "game/actors/Effects.h"

namespace tb {

namespace {

// Where the weapon's muzzle is in the rig, in rig units (the rig faces +x before mirroring).
constexpr Vec3 kFlameLocalPos{2.2f, 2.3f, 0};
constexpr float kFlameSeconds = 0.5f;

// Null while no catalogue exists. Callers fetch it afresh and test it rather than keep the pointer
// across a delay.
const AnimConfig* Config() { return AnimConfig::Exists() ? AnimConfig::instance : nullptr; }

}  // namespace

// Effects and the removal after death work on the rig's node; an actor without a rig uses its own
// node instead.
Node* StickChallenge::RigNode() const { return enemySkeleton ? enemySkeleton->node() : node(); }

void StickChallenge::Setup(int newStrength, int newEnemyId) {
  ChallengeEnemy::Setup(newStrength, newEnemyId);
  stickId = newEnemyId;
  const AnimConfig* cfg = Config();
  // Filled before the early return below, so the id and weapon data are valid even when there is
  // no rig to dress.
  weaponData = cfg ? cfg->GetWeapon(newEnemyId) : WeaponData{newEnemyId, WeaponType::BASE, ""};
  SkeletonAnimation* anim = enemySkeleton.get();
  if (!anim || !anim->skeleton() || !cfg) return;
  Skeleton& rig = *anim->skeleton();
  rig.SetSkin(cfg->GetWeaponSkin(newEnemyId));
  // The slots are reset after the skin is set so they show the new skin's attachments; the world
  // transform is then refreshed from that pose.
  rig.SetSlotsToSetupPose();
  rig.UpdateWorldTransform();
  ActorServices::SetAnimation(anim, cfg->GetIdleAnim(weaponData).anim, true, 1);
}

void StickChallenge::JumpUp() {
  ChallengeEnemy::JumpUp();
  if (const AnimConfig* cfg = Config())
    ActorServices::SetAnimation(enemySkeleton.get(), cfg->baseJumpUpAnim.anim, false, 2);
}

void StickChallenge::JumpDown() {
  ChallengeEnemy::JumpDown();
  const AnimConfig* cfg = Config();
  if (!cfg) return;
  ActorServices::SetAnimation(enemySkeleton.get(), cfg->baseJumpDownAnim.anim, false, 2);
  // Lands into a still idle, not a looping one.
  tween::DelayedCall(cfg->baseJumpDownAnim.timeToNextAnim, [this] {
    // Looked up again because this runs after timeToNextAnim, when the catalogue seen by JumpDown
    // may be gone.
    if (const AnimConfig* c = Config())
      ActorServices::SetAnimation(enemySkeleton.get(), c->baseIdleAnim.anim, false, 1);
  }).SetLink(this);
}

void StickChallenge::GetHit() {
  PlayAudio(ActorServices::GetRandomHit());
  ActorServices::HitPulse();
  Effects::SpawnHitEffect(RigNode(), {0, 2, 0});
  if (const AnimConfig* cfg = Config())
    ActorServices::SetAnimation(enemySkeleton.get(), cfg->getHitAnim.anim, false, 1);
}

void StickChallenge::Idle() {
  if (const AnimConfig* cfg = Config()) ActorServices::SetAnimation(enemySkeleton.get(), cfg->baseIdleAnim.anim, true);
}

void StickChallenge::Win() {
  if (const AnimConfig* cfg = Config()) ActorServices::SetAnimation(enemySkeleton.get(), cfg->danceWinAnim.anim, true);
}

void StickChallenge::Die() {
  ChallengeEnemy::Die();
  PlayAudio(ActorServices::GetRandomHit());
  ActorServices::LastHitPulse();
  Random& r = ActorServices::random();
  // The side decides only the sign of the horizontal push; the vertical one stays positive. A draw
  // of 8000 with side -1 and 15000 gives a push of (-8000, 15000).
  const float side = r.Range(0, 2) == 1 ? 1.0f : -1.0f;
  const float fx = side * static_cast<float>(r.Range(6000, 12000));
  const float fy = static_cast<float>(r.Range(10000, 20000));
  PushRagdoll(ragdoll.get(), {fx, fy});
  StartRoutine(this, RemoveAfterRagdoll(this, RigNode(), {2, true}));
}

// Two chained delays: the first waits for the catalogue's delay and is linked to this actor, the
// second is linked to the flame itself. With the fallback of 0.15 the flame appears at 0.15 s and
// goes at 0.65 s.
void StickChallenge::ActiveFlame() {
  const float delay = AttackAnimManager::Exists() ? AttackAnimManager::instance->flameDelay : 0.15f;
  tween::DelayedCall(delay, [this] {
    Node* flame = Effects::SpawnFlame(RigNode(), kFlameLocalPos);
    if (!flame) return;
    tween::DelayedCall(kFlameSeconds, [ref = Ref<Node>(flame)] {
      if (ref) Destroy(ref.get());
    }).SetLink(flame);
  }).SetLink(this);
}

void StickChallenge::RemapRefs(const CloneMap& m) {
  ChallengeEnemy::RemapRefs(m);
  m.Remap(enemySkeleton);
  m.Remap(ragdoll);
}

}  // namespace tb
