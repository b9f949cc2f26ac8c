/*
 * Plays one animation track over a bone hierarchy and keeps each slot's attachment resolved for
 * drawing. Update runs three steps in order: Advance moves the track time and fires callbacks,
 * ApplyAnimation rebuilds the local bone poses from that time, and UpdateWorldTransform derives
 * the world transforms that Draw passes on. The skin, animation and attachment pointers are all
 * looked up by name in the shared rig data, so a rig swap has to find them again.
 */
#include "engine/skeleton/Skeleton.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

namespace tb {
namespace {

// currentAnimation returns a reference, so the empty name needs an object that outlives the call.
const std::string kNoName;

// Value of a timeline at time t; keys are sorted and never empty.
void Sample(const std::vector<BoneKey>& keys, float t, float& x, float& y) {
  if (t <= keys.front().time) {
    x = keys.front().x;
    y = keys.front().y;
    return;
  }
  if (t >= keys.back().time) {
    x = keys.back().x;
    y = keys.back().y;
    return;
  }
  // The early returns above leave t strictly between the first and last key, so next is neither
  // begin nor end. With keys at 0, 1 and 3, t = 1.5 lies between 1 and 3, a fraction of 0.25
  // before the earlier key's ease.
  auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const BoneKey& k) { return v < k.time; });
  const BoneKey& b = *next;
  const BoneKey& a = *(next - 1);
  const float span = b.time - a.time;
  const float e = EvaluateEase(a.ease, span > 0 ? (t - a.time) / span : 1);
  x = Lerp(a.x, b.x, e);
  y = Lerp(a.y, b.y, e);
}

}  // namespace

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) { SetData(std::move(data)); }

void Skeleton::SetData(std::shared_ptr<const SkeletonData> data) {
  if (!data) {
    spdlog::error("skeleton: no rig data given");
    return;
  }
  const std::string keepSkin = skinName_;
  // Copied, because the name belongs to the old rig, which may be freed once data_ is replaced.
  const std::string keepAnim = currentAnimation();
  const bool keepLoop = loop_;
  const float keepSpeed = speed_, keepTime = trackTime_;

  data_ = std::move(data);
  bones_.assign(data_->bones.size(), Bone{});
  slots_.assign(data_->slots.size(), Slot{});
  skin_ = nullptr;
  skinName_.clear();
  animation_ = nullptr;
  if (!keepSkin.empty() && data_->FindSkin(keepSkin)) {
    skin_ = data_->FindSkin(keepSkin);
    skinName_ = keepSkin;
  }
  // Runs after the skin is restored, since the setup attachments resolve through it.
  SetToSetupPose();
  if (!keepAnim.empty() && data_->FindAnimation(keepAnim)) {
    SetAnimation(keepAnim, keepLoop, keepSpeed);
    // SetAnimation rewinds the track, so the old time is put back afterwards.
    trackTime_ = keepTime;
  }
  ApplyAnimation();
  UpdateWorldTransform();
}

bool Skeleton::SetSkin(std::string_view name) {
  const Skin* s = nullptr;
  if (!name.empty()) {
    s = data_->FindSkin(name);
    if (!s) {
      spdlog::warn("skeleton {}: no skin \"{}\"", data_->name, name);
      return false;
    }
  }
  skin_ = s;
  skinName_ = std::string(name);
  ResolveSlots();
  return true;
}

const Attachment* Skeleton::GetAttachment(int slot, std::string_view name) const {
  if (name.empty()) return nullptr;
  if (skin_)
    if (const Attachment* a = skin_->Find(slot, name)) return a;
  return data_->defaultSkin().Find(slot, name);
}

// Slots keep the requested name even when it resolves to null, so a later skin that has it makes
// it appear.
void Skeleton::ResolveSlots() {
  for (size_t i = 0; i < slots_.size(); ++i)
    slots_[i].attachment = GetAttachment(static_cast<int>(i), slots_[i].attachmentName);
}

bool Skeleton::SetAttachment(std::string_view slot, std::string_view name) {
  const int i = FindSlot(slot);
  if (i < 0) {
    spdlog::warn("skeleton {}: no slot \"{}\"", data_->name, slot);
    return false;
  }
  SetAttachment(i, name);
  return true;
}

void Skeleton::SetAttachment(int slot, std::string_view name) {
  Slot& s = slots_[slot];
  s.attachmentName = std::string(name);
  s.attachment = GetAttachment(slot, name);
}

void Skeleton::SetBonesToSetupPose() {
  for (size_t i = 0; i < bones_.size(); ++i) {
    const BoneData& d = data_->bones[i];
    Bone& b = bones_[i];
    b.x = d.x;
    b.y = d.y;
    b.rotation = d.rotation;
    b.scaleX = d.scaleX;
    b.scaleY = d.scaleY;
  }
}

void Skeleton::SetSlotsToSetupPose() {
  for (size_t i = 0; i < slots_.size(); ++i) {
    slots_[i].color = data_->slots[i].color;
    SetAttachment(static_cast<int>(i), data_->slots[i].attachment);
  }
  // Attachment keys apply again on the next pose, as after SetAnimation.
  std::fill(attachmentKey_.begin(), attachmentKey_.end(), -2);
}

bool Skeleton::SetAnimation(std::string_view name, bool loop, float speed) {
  const Animation* a = data_->FindAnimation(name);
  if (!a) {
    spdlog::warn("skeleton {}: no animation \"{}\"", data_->name, name);
    return false;
  }
  animation_ = a;
  loop_ = loop;
  speed_ = speed;
  trackTime_ = 0;
  started_ = false;
  complete_ = false;
  ++generation_;
  // -2 matches no key index, not even the -1 that stands for "before the first key", so the next
  // pose always applies the key in effect.
  attachmentKey_.assign(a->attachments.size(), -2);
  return true;
}

void Skeleton::ClearAnimation() {
  animation_ = nullptr;
  trackTime_ = 0;
  complete_ = false;
  ++generation_;
  attachmentKey_.clear();
}

const std::string& Skeleton::currentAnimation() const { return animation_ ? animation_->name : kNoName; }
float Skeleton::animationDuration() const { return animation_ ? animation_->duration : 0; }

float Skeleton::animationTime() const {
  if (!animation_) return 0;
  const float d = animation_->duration;
  if (d <= 0) return 0;
  return loop_ ? std::fmod(trackTime_, d) : std::min(trackTime_, d);
}

// Covers times after from up to and including to, plus from itself when fromInclusive. Consecutive
// steps therefore fire an event on their shared boundary once. The early break relies on events
// being sorted by time.
void Skeleton::Fire(float from, float to, bool fromInclusive, uint32_t generation) {
  if (!onEvent) return;
  for (const EventKey& e : animation_->events) {
    if (e.time > to) break;
    if (e.time < from || (e.time == from && !fromInclusive)) continue;
    onEvent(animation_->name, e.name);
    if (generation_ != generation) return;
  }
}

void Skeleton::Advance(float dt) {
  if (!animation_) return;
  const float step = dt * speed_ * timeScale;
  if (step < 0) return;
  // Only the first step includes its starting time, which lets an event keyed at 0 fire.
  const bool first = !started_;
  started_ = true;
  const uint32_t gen = generation_;
  const float d = animation_->duration;
  const float prev = trackTime_;
  trackTime_ += step;

  if (!loop_ || d <= 0) {
    if (complete_) return;
    Fire(std::min(prev, d), std::min(trackTime_, d), first, gen);
    if (generation_ != gen) return;
    if (trackTime_ >= d) {
      // Set before the callback, so that a SetAnimation made inside it can clear the flag for the
      // new animation.
      complete_ = true;
      if (onComplete) onComplete(animation_->name);
    }
    return;
  }
  // Looping: walk each pass the step crossed, firing its events and its completion.
  const auto firstPass = static_cast<int64_t>(std::floor(prev / d));
  const auto lastPass = static_cast<int64_t>(std::floor(trackTime_ / d));
  for (int64_t pass = firstPass; pass <= lastPass; ++pass) {
    // With d = 1, going from 0.75 to 2.25 covers 0.75 to 1, 0 to 1, then 0 to 0.25, and completes
    // twice.
    const float lo = pass == firstPass ? prev - static_cast<float>(pass) * d : 0;
    const float hi = pass == lastPass ? trackTime_ - static_cast<float>(pass) * d : d;
    Fire(lo, hi, first || pass != firstPass, gen);
    if (generation_ != gen) return;
    if (pass < lastPass) {
      if (onComplete) onComplete(animation_->name);
      if (generation_ != gen) return;
    }
    if (pass - firstPass > 1000) break;  // a huge step; the pose only needs the end
  }
}

void Skeleton::ApplyAnimation() {
  // Starting from the setup pose each time keeps offsets from accumulating and resets bones that
  // this animation has no timeline for.
  SetBonesToSetupPose();
  if (!animation_) return;
  const float t = animationTime();
  for (const BoneTimeline& tl : animation_->bones) {
    Bone& b = bones_[tl.bone];
    const BoneData& setup = data_->bones[tl.bone];
    float x, y;
    Sample(tl.keys, t, x, y);
    // Keys are relative to the setup pose: rotation and translation add, scale multiplies. A setup
    // rotation of 30 with a key of 15 gives 45.
    switch (tl.kind) {
      case BoneTimeline::Kind::Rotate:
        b.rotation = setup.rotation + x;
        break;
      case BoneTimeline::Kind::Translate:
        b.x = setup.x + x;
        b.y = setup.y + y;
        break;
      case BoneTimeline::Kind::Scale:
        b.scaleX = setup.scaleX * x;
        b.scaleY = setup.scaleY * y;
        break;
    }
  }
  // Attachment keys act when the key in effect changes (or after a slot reset),
  // so a slot set by hand keeps its attachment until the next key.
  for (size_t i = 0; i < animation_->attachments.size(); ++i) {
    const AttachmentTimeline& tl = animation_->attachments[i];
    auto it =
        std::upper_bound(tl.keys.begin(), tl.keys.end(), t, [](float v, const AttachmentKey& k) { return v < k.time; });
    // Index of the last key at or before t. With keys at 0.5 and 1, t = 0.7 gives 0 and t = 0.2
    // gives -1, which leaves the slot as it is.
    const int key = static_cast<int>(it - tl.keys.begin()) - 1;
    if (key == attachmentKey_[i]) continue;
    attachmentKey_[i] = key;
    if (key >= 0) SetAttachment(tl.slot, tl.keys[key].name);
  }
}

void Skeleton::UpdateWorldTransform() {
  // One forward pass is enough only if parents precede their children in the bone list; otherwise
  // a child would use its parent's previous world transform.
  for (size_t i = 0; i < bones_.size(); ++i) {
    Bone& b = bones_[i];
    const Affine2 local = Affine2::TRS({b.x, b.y}, b.rotation, {b.scaleX, b.scaleY});
    const int parent = data_->bones[i].parent;
    b.world = (parent >= 0 ? bones_[parent].world : rootTransform) * local;
  }
}

void Skeleton::Update(float dt) {
  Advance(dt);
  ApplyAnimation();
  UpdateWorldTransform();
}

void Skeleton::Draw(const DrawFn& fn) const {
  for (size_t i = 0; i < slots_.size(); ++i) {
    const Slot& s = slots_[i];
    if (!s.attachment) continue;
    fn(bones_[data_->slots[i].bone].world, *s.attachment, s.color * color);
  }
}

}  // namespace tb
