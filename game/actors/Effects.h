// The battle actors' particle effects: the hit sparks shown on every blow, the
// special deaths that end a finishing combo, the flame of a gun combo and the
// sparkles that make the treasure and the diamond glint.
//
// Effects are small node trees whose children each carry a ParticleSystem.
// They are authored at the size of the actor's rig (a stick man is about four
// units tall) and scaled with the node they are spawned under: particles live
// in world space, so EffectPlayer sizes each piece's settings by its world
// scale when it starts them. Callers may enlarge pieces first (the design
// doubles the first two children of a hit effect on monsters and after a
// ragdoll death), which is why effects are made stopped and started by Play.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/routine/Routine.h"

namespace tb {

class AttackAnimManager;
class Node;
class SkeletonRagdoll2D;

/// On the root of an effect: starts every particle system below it and removes the effect once done.
class EffectPlayer : public Component {
  TB_COMPONENT(EffectPlayer)
 public:
  /// Seconds from Play to the effect's removal; 0 or less keeps it (looping decorations).
  float lifetime = 1.5f;
  bool playOnAwake = false;

  /// Sizes each piece to its world scale and starts it. Once per copy.
  void Play();
  bool isPlaying() const { return played_; }

  void Awake() override;
  void Update() override;

 private:
  bool played_ = false;
  float age_ = 0;
};

struct Effects {
  // Built-in effect templates, made stopped and hidden under `parent`.
  static Node* BuildHitEffect(Node* parent);
  static std::vector<Node*> BuildDieSpecialEffects(Node* parent);
  static Node* BuildFlameEffect(Node* parent);
  /// A looping glint (not removed), gold for coins, cyan for diamonds; shown with its owner.
  static Node* BuildSparkles(Node* parent, bool diamond);
  /// Makes the built-in templates under `root` and points the attack catalogue's effect fields at them.
  static void InstallTemplates(AttackAnimManager& manager, Node* root);

  /// A copy of the hit effect (the attack catalogue's, else the built-in one) under `parent` at `localPos`,
  /// its first two children scaled by `firstTwoScale`, started.
  static Node* SpawnHitEffect(Node* parent, Vec3 localPos, float firstTwoScale = 1);
  /// A uniformly chosen special death effect under `parent`, scaled by `scale`, started.
  static Node* SpawnDieSpecial(Node* parent, float scale = 1);
  /// The flame effect under `parent` at `localPos`, its jet along the parent's forward axis, started.
  static Node* SpawnFlame(Node* parent, Vec3 localPos);
};

/// How an opponent leaves after its ragdoll push.
struct RagdollRemoval {
  float specialScale = 1;   // scale of a special death effect
  bool killTweens = false;  // stop the opponent's tweens before destroying it
};

/// Switches the ragdoll on and gives its root body one push; false (logged) when it cannot.
bool PushRagdoll(SkeletonRagdoll2D* ragdoll, Vec2 force);
/// One frame later the death effect (special when the record's isSpecialDie is set, else the hit
/// effect 1.5 units up with its first two children doubled) under `effectParent`; 5 s later the
/// owner's node is destroyed. Run it on the owner: StartRoutine(this, RemoveAfterRagdoll(...)).
Routine RemoveAfterRagdoll(Component* owner, Ref<Node> effectParent, RagdollRemoval how);

}  // namespace tb
