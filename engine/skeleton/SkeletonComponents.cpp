/*
 * Ties a Skeleton to its node: the node's world matrix becomes the root transform, animation time
 * moves on in Update, and world transforms are worked out in LateUpdate. The ragdoll component
 * borrows the Skeleton from the SkeletonAnimation on the same node, builds a ragdoll from it in
 * Enable and applies that in LateUpdate. Both create their objects late, so a call may find none
 * and then returns early or falls back.
 */
#include "engine/skeleton/SkeletonComponents.h"

#include <spdlog/spdlog.h>

#include "engine/core/Node.h"
#include "engine/core/Time.h"

namespace tb {

void SkeletonAnimation::Awake() {
  // Without data the component stays idle until SetSkeletonData builds the Skeleton; initialSkin
  // and initialAnimation are not applied on that path.
  if (!skeletonData) return;
  skeleton_.value = std::make_unique<Skeleton>(skeletonData);
  if (!initialSkin.empty()) skeleton()->SetSkin(initialSkin);
  if (!initialAnimation.empty()) skeleton()->SetAnimation(initialAnimation, initialLoop);
  Place();
  skeleton()->Update(0);
}

void SkeletonAnimation::SetSkeletonData(std::shared_ptr<const SkeletonData> data) {
  if (!data) {
    spdlog::error("skeleton on {}: no rig data given", node()->name);
    return;
  }
  skeletonData = data;
  // An existing Skeleton is kept and given the new rig, so pointers taken from skeleton() stay
  // good.
  if (skeleton())
    skeleton()->SetData(std::move(data));
  else
    skeleton_.value = std::make_unique<Skeleton>(std::move(data));
  Place();
  skeleton()->UpdateWorldTransform();
}

bool SkeletonAnimation::SetAnimation(std::string_view name, bool loop, float speed) {
  if (!skeleton()) {
    spdlog::warn("skeleton on {}: no rig to play \"{}\"", node()->name, name);
    return false;
  }
  return skeleton()->SetAnimation(name, loop, speed);
}

bool SkeletonAnimation::SetSkin(std::string_view name) { return skeleton() && skeleton()->SetSkin(name); }

void SkeletonAnimation::Place() {
  if (skeleton()) skeleton()->rootTransform = Affine2::FromMat4(node()->localToWorld());
}

void SkeletonAnimation::Update() {
  if (!skeleton()) return;
  Place();
  // World transforms wait for LateUpdate: tweens and physics still move the node.
  skeleton()->Advance(Time::deltaTime());
  skeleton()->ApplyAnimation();
}

void SkeletonAnimation::LateUpdate() {
  // Tweens and physics may have moved the node since Update.
  if (!skeleton()) return;
  Place();
  skeleton()->UpdateWorldTransform();
}

bool SkeletonRagdoll2D::Enable() {
  auto* anim = node()->GetComponent<SkeletonAnimation>();
  if (!anim || !anim->skeleton() || !node()->scene()) {
    spdlog::error("ragdoll on {}: no skeleton to turn into bodies", node()->name);
    return false;
  }
  if (!ragdoll_.value || !ragdoll_.value->isActive())  // fresh settings and rig each time
    ragdoll_.value =
        std::make_unique<SkeletonRagdoll>(*anim->skeleton(), node()->scene()->Service<PhysicsWorld>(), settings);
  // The root is refreshed first, because the bodies are made from the current pose.
  anim->skeleton()->rootTransform = Affine2::FromMat4(node()->localToWorld());
  return ragdoll_.value->Enable();
}

void SkeletonRagdoll2D::Remove() {
  // The object is kept after this, so ragdoll() still returns it; OnDestroy frees it.
  if (ragdoll_.value) ragdoll_.value->Remove();
}

void SkeletonRagdoll2D::OnDestroy() { ragdoll_.value.reset(); }

Vec2 SkeletonRagdoll2D::EstimatedSkeletonPosition() const {
  return ragdoll_.value ? ragdoll_.value->EstimatedSkeletonPosition() : node()->position().xy();
}

// With no ragdoll there is nothing to blend, so onDone runs at once, inside this call.
void SkeletonRagdoll2D::BlendBack(float duration, std::function<void()> onDone) {
  if (ragdoll_.value)
    ragdoll_.value->BlendBack(duration, std::move(onDone));
  else if (onDone)
    onDone();
}

void SkeletonRagdoll2D::LateUpdate() {
  if (!ragdoll_.value) return;
  if (auto* anim = node()->GetComponent<SkeletonAnimation>(); anim && anim->skeleton())
    anim->skeleton()->rootTransform = Affine2::FromMat4(node()->localToWorld());
  ragdoll_.value->Apply(Time::deltaTime());
}

}  // namespace tb
