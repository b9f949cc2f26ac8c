// A giant boss on the tower's roof (the rainbow boss is one too, with its own
// rig and attack). Not a cell occupant: the final stage fights it. Shows its
// number, reacts to blows and dies as a ragdoll thrown high into the sky.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "game/actors/ActorServices.h"
#include "game/actors/AttackAnimations.h"

namespace tb {

class AudioSource;
class SkeletonAnimation;
class SkeletonRagdoll2D;
class TextRenderer;

class BossChallenge : public Component {
  TB_COMPONENT(BossChallenge)
 public:
  Ref<SkeletonAnimation> bossSkeleton;
  AnimRef idleAnim, getHitAnim;
  AttackAnimData attackAnimData;  // the boss duels' strike
  Ref<SkeletonRagdoll2D> ragdoll;
  int strength = 0;
  Ref<TextRenderer> strengthText;
  Ref<AudioSource> audioSource;

  /// The number, the idle and a roar.
  void SetUp(int newStrength);
  /// Track 0 of the rig with that looping and speed.
  void SetAnimation(const std::string& animation, bool loop, float timeScale);
  void GetHit();
  void Die();
  void PlayAudio(const SoundClip& newClip);

  void RemapRefs(const CloneMap& m) override;

 private:
  Node* RigNode() const;
};

}  // namespace tb
