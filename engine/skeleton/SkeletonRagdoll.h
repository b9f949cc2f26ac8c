// Turns a skeleton's bones (a starting bone and everything below it) into
// Box2D bodies: one slim box along each bone (a circle for very short ones;
// one shape per bone keeps piles of ragdolls cheap), joined to its parent by a
// revolute joint with limits. While on, the bodies drive the bone poses; the
// animation keeps running underneath so BlendBack can ease the pose from the
// ragdoll back into whatever plays.
//
// Per frame: Skeleton::Update (animation), the physics step, then Apply(dt).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "engine/skeleton/Skeleton.h"

namespace tb {

struct RagdollSettings {
  std::string rootBone;      // first bone made a body; empty: bone 0
  float thickness = 0.3f;    // width of a bone's box, in rig units
  float rootMass = 20;       // kilograms of the root body
  float massFalloff = 0.4f;  // each level down weighs this much of its parent
  float rotationLimit = 60;  // degrees either way from the pose at Enable
  float gravityScale = 1;
  float linearDamping = 0;
  float angularDamping = 0.5f;
  float friction = 0.6f;
  float restitution = 0;
  int layer = 0;
  bool selfCollision = false;  // bodies of one ragdoll touching each other
};

class SkeletonRagdoll {
 public:
  SkeletonRagdoll(Skeleton& skeleton, PhysicsWorld& world, RagdollSettings settings = {});
  ~SkeletonRagdoll();
  SkeletonRagdoll(const SkeletonRagdoll&) = delete;
  SkeletonRagdoll& operator=(const SkeletonRagdoll&) = delete;

  const RagdollSettings& settings() const { return settings_; }

  /// Builds the bodies from the current pose; false (logged) without the root bone.
  bool Enable();
  /// Same as Remove: the animation takes the pose back at once.
  void Disable() { Remove(); }
  /// Destroys the bodies and stops any blend.
  void Remove();
  /// Bodies exist and drive the pose.
  bool isActive() const { return !parts_.empty(); }
  bool isBlending() const { return blending_; }

  Body rootBody() const { return parts_.empty() ? Body() : parts_.front().body; }
  /// Body of a bone, invalid when that bone has none.
  Body BodyOf(std::string_view bone) const;
  /// Every body, root first.
  std::vector<Body> bodies() const;

  void AddForce(Vec2 force) { rootBody().AddForce(force); }
  void AddForceAll(Vec2 force);
  void AddImpulse(Vec2 impulse) { rootBody().AddImpulse(impulse); }
  void AddImpulseAll(Vec2 impulse);
  void SetVelocity(Vec2 v) { rootBody().SetVelocity(v); }
  void SetVelocityAll(Vec2 v);
  /// The kinematic switch of the root body (the rest hang from it).
  void SetKinematic(bool on) { rootBody().SetKinematic(on); }
  void SetAllKinematic(bool on);

  /// Where the skeleton's origin would be for the root body's place.
  Vec2 EstimatedSkeletonPosition() const;

  /// Drops the bodies and eases from the ragdoll pose into the animation over
  /// `duration` seconds (of Apply's dt); onDone runs when the pose is the animation's.
  void BlendBack(float duration, std::function<void()> onDone = {});

  /// Writes the body poses (or the blend) into the bones; after the physics step.
  void Apply(float dt);

 private:
  struct Part {
    int bone;
    Body body;
  };
  struct Pose {
    float x, y, rotation;
  };
  std::vector<int> ChainBones(int root) const;

  Skeleton& skeleton_;
  const SkeletonData* data_ = nullptr;  // the rig the parts were built from
  PhysicsWorld& world_;
  RagdollSettings settings_;
  std::vector<Part> parts_;  // parent before child
  std::vector<int> blendBones_;
  std::vector<Pose> blendFrom_;
  Vec2 rootOffset_;
  bool blending_ = false;
  float blendTime_ = 0, blendDuration_ = 0;
  std::function<void()> onBlendDone_;
};

}  // namespace tb
