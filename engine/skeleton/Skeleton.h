// One live instance of a rig: the bones' current pose, what each slot shows,
// the current skin and a single animation track. Shares its SkeletonData with
// every other instance of the same rig.
//
// A frame: Update(dt) advances the track (firing events and completion),
// poses the bones from the setup pose plus the animation, and computes world
// transforms. A ragdoll may then overwrite bone poses (SkeletonRagdoll.h).
// Draw() hands each visible slot's attachment and world transform to any
// renderer, back to front.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/skeleton/Affine2.h"
#include "engine/skeleton/SkeletonData.h"

namespace tb {

struct Bone {
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // local pose
  Affine2 world;                                             // from the last UpdateWorldTransform
};

struct Slot {
  std::string attachmentName;              // empty: shows nothing
  const Attachment* attachment = nullptr;  // resolved through the skin, then the default skin
  Color color = Color::White();
};

class Skeleton {
 public:
  using DrawFn = std::function<void(const Affine2& world, const Attachment& attachment, const Color& tint)>;
  using CompleteFn = std::function<void(const std::string& animation)>;
  using EventFn = std::function<void(const std::string& animation, const std::string& event)>;

  explicit Skeleton(std::shared_ptr<const SkeletonData> data);

  /// Swaps the rig at run time: back to the setup pose, keeping the skin and
  /// the playing animation when the new rig has them.
  void SetData(std::shared_ptr<const SkeletonData> data);
  const SkeletonData& data() const { return *data_; }
  const std::shared_ptr<const SkeletonData>& sharedData() const { return data_; }

  /// Where the skeleton's origin sits in the world (the owning node's transform).
  Affine2 rootTransform;
  /// Multiplies every slot colour.
  Color color = Color::White();
  /// Multiplies the track speed.
  float timeScale = 1;

  int FindBone(std::string_view name) const { return data_->FindBone(name); }
  int FindSlot(std::string_view name) const { return data_->FindSlot(name); }
  size_t boneCount() const { return bones_.size(); }
  Bone& bone(int i) { return bones_[i]; }
  const Bone& bone(int i) const { return bones_[i]; }
  size_t slotCount() const { return slots_.size(); }
  const Slot& slot(int i) const { return slots_[i]; }

  /// Named skin: attachments it names replace the default ones, the rest stay.
  /// An empty name leaves only the default skin. Unknown names are logged, false.
  bool SetSkin(std::string_view name);
  const std::string& skinName() const { return skinName_; }
  /// The attachment a slot would show under `name` with the current skin.
  const Attachment* GetAttachment(int slot, std::string_view name) const;
  /// Shows attachment `name` in the slot (empty hides it); false for an unknown slot.
  bool SetAttachment(std::string_view slot, std::string_view name);
  void SetAttachment(int slot, std::string_view name);
  void SetBonesToSetupPose();
  void SetSlotsToSetupPose();
  void SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
  }

  /// Replaces what plays on the track; false (logged) if the rig has no such animation.
  bool SetAnimation(std::string_view name, bool loop, float speed = 1);
  void ClearAnimation();
  /// Name of the playing animation, empty when none.
  const std::string& currentAnimation() const;
  /// Seconds played since SetAnimation, after speed.
  float trackTime() const { return trackTime_; }
  /// Position inside the animation: wrapped when looping, held at the end otherwise.
  float animationTime() const;
  float animationDuration() const;
  bool loop() const { return loop_; }
  float speed() const { return speed_; }
  /// A non-looping animation that reached its end.
  bool isComplete() const { return complete_; }
  /// Called at the end of each pass (every loop, or once); may call SetAnimation.
  CompleteFn onComplete;
  /// Called for each keyed event passed.
  EventFn onEvent;

  /// Advance, ApplyAnimation and UpdateWorldTransform.
  void Update(float dt);
  void Advance(float dt);
  /// Setup pose, then the animation at its current time.
  void ApplyAnimation();
  void UpdateWorldTransform();

  /// Visible slots back to front.
  void Draw(const DrawFn& fn) const;

 private:
  void Fire(float from, float to, bool fromInclusive, uint32_t generation);
  void ResolveSlots();

  std::shared_ptr<const SkeletonData> data_;
  const Skin* skin_ = nullptr;
  std::string skinName_;
  std::vector<Bone> bones_;
  std::vector<Slot> slots_;

  const Animation* animation_ = nullptr;
  bool loop_ = false;
  float speed_ = 1;
  float trackTime_ = 0;
  bool started_ = false;  // Advance has run since SetAnimation
  bool complete_ = false;
  uint32_t generation_ = 0;         // bumped by every SetAnimation, to notice changes from callbacks
  std::vector<int> attachmentKey_;  // last applied key per attachment timeline
};

}  // namespace tb
