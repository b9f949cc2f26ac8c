// The skeleton as components: SkeletonAnimation plays a rig on its node (the
// node's transform places it), SkeletonRagdoll2D turns that rig into physics
// bodies on demand. A renderer draws SkeletonAnimation::skeleton()->Draw().
#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/physics/Physics2D.h"
#include "engine/skeleton/SkeletonRagdoll.h"

namespace tb {

class SkeletonAnimation : public Component {
  TB_COMPONENT(SkeletonAnimation)

 public:
  // Starting values, read at Awake.
  std::shared_ptr<const SkeletonData> skeletonData;
  std::string initialSkin;
  std::string initialAnimation;
  bool initialLoop = true;

  /// Null until there is rig data.
  Skeleton* skeleton() const { return skeleton_.value.get(); }
  /// Swaps the rig at run time (a body skin change); keeps skin and animation by name.
  void SetSkeletonData(std::shared_ptr<const SkeletonData> data);
  /// Track 0; false (logged) when there is no rig or no such animation.
  bool SetAnimation(std::string_view name, bool loop, float speed = 1);
  bool SetSkin(std::string_view name);

  void Awake() override;
  void Update() override;
  void LateUpdate() override;

 private:
  void Place();
  detail::Fresh<std::unique_ptr<Skeleton>> skeleton_;
};

class SkeletonRagdoll2D : public Component {
  TB_COMPONENT(SkeletonRagdoll2D)

 public:
  RagdollSettings settings;  // read when switched on

  /// Switches the ragdoll on (bodies from the current pose); false without a rig.
  bool Enable();
  /// Bodies removed, animation back at once. Disabling the component does the same.
  void Remove();
  bool isActive() const { return ragdoll_.value && ragdoll_.value->isActive(); }
  bool isBlending() const { return ragdoll_.value && ragdoll_.value->isBlending(); }
  /// The plain ragdoll (forces, velocity, kinematic switch); null before Enable.
  SkeletonRagdoll* ragdoll() const { return ragdoll_.value.get(); }
  Body rootBody() const { return ragdoll_.value ? ragdoll_.value->rootBody() : Body(); }
  Vec2 EstimatedSkeletonPosition() const;
  void BlendBack(float duration, std::function<void()> onDone = {});

  void LateUpdate() override;
  void OnDisable() override { Remove(); }
  void OnDestroy() override;

 private:
  detail::Fresh<std::unique_ptr<SkeletonRagdoll>> ragdoll_;
};

}  // namespace tb
