/*
 * Enable builds one body per bone of the chain, from the bones' world transforms, and fills parts_
 * parent before child; the joints and the pose write-back both rely on that order. Apply then runs
 * in one of two modes: with bodies it converts each body's world pose to parent-relative bone
 * values, and after BlendBack it mixes a saved pose with the animated one. A non-empty parts_
 * means active, and BlendBack empties it before blending starts, so the modes do not overlap.
 * data_ remembers which rig the bone indices belong to.
 */
#include "engine/skeleton/SkeletonRagdoll.h"

#include <spdlog/spdlog.h>

#include <cmath>

namespace tb {
namespace {

// Maps an angle to [-180, 180). fmod keeps the sign of its input, hence the extra turn for
// negatives: -190 becomes -10, then 350, then 170.
float WrapDegrees(float d) {
  d = std::fmod(d + 180.0f, 360.0f);
  if (d < 0) d += 360.0f;
  return d - 180.0f;
}

}  // namespace

SkeletonRagdoll::SkeletonRagdoll(Skeleton& skeleton, PhysicsWorld& world, RagdollSettings settings)
    : skeleton_(skeleton), world_(world), settings_(std::move(settings)) {}

SkeletonRagdoll::~SkeletonRagdoll() { Remove(); }

// One forward pass finds the whole subtree because parents are stored before their children. root
// must not be negative.
std::vector<int> SkeletonRagdoll::ChainBones(int root) const {
  const auto& bones = skeleton_.data().bones;
  std::vector<bool> in(bones.size(), false);
  std::vector<int> out;
  for (size_t i = static_cast<size_t>(root); i < bones.size(); ++i) {
    if (static_cast<int>(i) == root || (bones[i].parent >= 0 && in[bones[i].parent])) {
      in[i] = true;
      out.push_back(static_cast<int>(i));
    }
  }
  return out;
}

bool SkeletonRagdoll::Enable() {
  if (isActive()) return true;
  // Enabling during a blend cancels it; the bodies start from the bones as they stand.
  blending_ = false;
  const int root = settings_.rootBone.empty() ? 0 : skeleton_.FindBone(settings_.rootBone);
  if (root < 0) {
    spdlog::error("ragdoll: rig {} has no bone \"{}\"", skeleton_.data().name, settings_.rootBone);
    return false;
  }
  skeleton_.UpdateWorldTransform();
  const auto& data = skeleton_.data();
  const Affine2& rt = skeleton_.rootTransform;
  // The determinant is an area scale, so its root is a mean length scale: 2 by 3 gives about 2.45.
  // fabs keeps a mirrored rig from producing NaN.
  const float worldScale = std::sqrt(std::fabs(rt.Determinant()));
  const float radius = std::max(settings_.thickness * 0.5f * worldScale, 0.005f);
  const int16_t group = settings_.selfCollision ? 0 : world_.NewCollisionGroup();

  std::vector<int> depth(data.bones.size(), 0);
  std::vector<int> partOf(data.bones.size(), -1);
  for (int b : ChainBones(root)) {
    const Affine2& w = skeleton_.bone(b).world;
    const int parent = data.bones[b].parent;
    if (b != root) depth[b] = depth[parent] + 1;

    BodyDef bd;
    bd.position = w.Translation();
    bd.rotation = w.Rotation();
    bd.gravityScale = settings_.gravityScale;
    bd.linearDamping = settings_.linearDamping;
    bd.angularDamping = settings_.angularDamping;
    bd.layer = settings_.layer;
    Body body = world_.CreateBody(bd);
    ColliderDef cd;
    cd.friction = settings_.friction;
    cd.restitution = settings_.restitution;
    cd.group = group;
    // (a, c) is the bone's x axis in world space, so this is the length after all scaling along
    // the bone.
    const float length = data.bones[b].length * Vec2{w.a, w.c}.Length();
    if (length > radius) {
      // From just behind the joint to just past the bone's end, like the limb drawn over it.
      cd.offset = {length * 0.5f, 0};
      // Half extents: length 1 and radius 0.15 give 0.65 around 0.5, a box from -0.15 to 1.15.
      body.AddBox({length * 0.5f + radius, radius}, cd);
    } else {
      body.AddCircle(radius, cd);
    }
    // With the default settings the root weighs 20, its children 8 and their children 3.2.
    body.SetMass(settings_.rootMass * std::pow(settings_.massFalloff, static_cast<float>(depth[b])));

    if (b != root) {
      RevoluteJointDef jd;
      jd.anchor = bd.position;
      jd.enableLimit = settings_.rotationLimit < 180;
      jd.lowerAngle = -settings_.rotationLimit;
      jd.upperAngle = settings_.rotationLimit;
      // The parent's part already exists here, since ChainBones lists parents first; otherwise
      // partOf would still be -1.
      world_.CreateRevoluteJoint(parts_[partOf[parent]].body, body, jd);
    }
    partOf[b] = static_cast<int>(parts_.size());
    parts_.push_back({b, body});
  }
  rootOffset_ = rootBody().position() - rt.Translation();
  data_ = &skeleton_.data();
  return true;
}

// A pending blend callback is dropped without being called.
void SkeletonRagdoll::Remove() {
  for (Part& p : parts_) p.body.Destroy();  // joints go with their bodies
  parts_.clear();
  blending_ = false;
  onBlendDone_ = nullptr;
}

Body SkeletonRagdoll::BodyOf(std::string_view bone) const {
  const int b = skeleton_.FindBone(bone);
  for (const Part& p : parts_)
    if (p.bone == b) return p.body;
  return {};
}

std::vector<Body> SkeletonRagdoll::bodies() const {
  std::vector<Body> out;
  for (const Part& p : parts_) out.push_back(p.body);
  return out;
}

void SkeletonRagdoll::AddForceAll(Vec2 f) {
  for (Part& p : parts_) p.body.AddForce(f);
}
void SkeletonRagdoll::AddImpulseAll(Vec2 i) {
  for (Part& p : parts_) p.body.AddImpulse(i);
}
void SkeletonRagdoll::SetVelocityAll(Vec2 v) {
  for (Part& p : parts_) p.body.SetVelocity(v);
}
void SkeletonRagdoll::SetAllKinematic(bool on) {
  for (Part& p : parts_) p.body.SetKinematic(on);
}

// The offset is not turned with the body: enabled with the body at (3, 5) and the origin at (3,
// 4), a body now at (6, 2) gives (6, 1).
Vec2 SkeletonRagdoll::EstimatedSkeletonPosition() const {
  if (!isActive()) return skeleton_.rootTransform.Translation();
  return rootBody().position() - rootOffset_;
}

// The start pose is read from the bones, not the bodies, so call this after Apply and before the
// animation writes the bones again. Without bodies, onDone runs at once.
void SkeletonRagdoll::BlendBack(float duration, std::function<void()> onDone) {
  if (!isActive()) {
    if (onDone) onDone();
    return;
  }
  // The pose the bodies last wrote, kept parent-relative so it follows the node.
  blendBones_.clear();
  blendFrom_.clear();
  data_ = &skeleton_.data();
  for (const Part& p : parts_) {
    const Bone& b = skeleton_.bone(p.bone);
    blendBones_.push_back(p.bone);
    blendFrom_.push_back({b.x, b.y, b.rotation});
  }
  for (Part& p : parts_) p.body.Destroy();
  parts_.clear();
  blending_ = true;
  blendTime_ = 0;
  blendDuration_ = std::max(duration, 0.0f);
  onBlendDone_ = std::move(onDone);
}

void SkeletonRagdoll::Apply(float dt) {
  const auto& data = skeleton_.data();
  if ((isActive() || blending_) && &data != data_) {
    // The rig was swapped under us: its bones are not the ones the bodies stand for.
    spdlog::warn("ragdoll: rig changed to {}, bodies removed", data.name);
    Remove();
    return;
  }
  if (blending_) {
    blendTime_ += dt;
    // A zero duration finishes on the first Apply and avoids dividing by zero.
    const float w = blendDuration_ > 0 ? Clamp01(blendTime_ / blendDuration_) : 1.0f;
    if (w >= 1) {
      // Leave the animated pose untouched: the blend ends exactly on it.
      blending_ = false;
      // The callback is moved out and the state cleared first, so it can call Enable or BlendBack
      // without its changes being overwritten here.
      auto done = std::move(onBlendDone_);
      onBlendDone_ = nullptr;
      if (done) done();
      return;
    }
    for (size_t i = 0; i < blendBones_.size(); ++i) {
      Bone& b = skeleton_.bone(blendBones_[i]);
      const Pose& from = blendFrom_[i];
      // b holds this frame's animated value, so the animation must pose the bones anew before each
      // Apply.
      b.x = Lerp(from.x, b.x, w);
      b.y = Lerp(from.y, b.y, w);
      // Turns the short way: from 170 to -170 at w 0.5 gives 180, not 0.
      b.rotation = from.rotation + WrapDegrees(b.rotation - from.rotation) * w;
    }
    skeleton_.UpdateWorldTransform();
    return;
  }
  if (!isActive()) return;
  for (const Part& p : parts_) {
    if (!p.body.IsValid()) continue;
    Bone& b = skeleton_.bone(p.bone);
    const int parent = data.bones[p.bone].parent;
    const Affine2& parentWorld = parent >= 0 ? skeleton_.bone(parent).world : skeleton_.rootTransform;
    const Affine2 inv = parentWorld.Inverse();
    const float r = p.body.rotation() * kDeg2Rad;
    const Vec2 pos = inv.Apply(p.body.position());
    // The heading goes through the inverse as a vector, without translation, so the parent's scale
    // or mirroring is accounted for, which subtracting angles would miss.
    const Vec2 dir = inv.ApplyVector({std::cos(r), std::sin(r)});
    b.x = pos.x;
    b.y = pos.y;
    b.rotation = std::atan2(dir.y, dir.x) * kRad2Deg;
    // Children read this world transform next, so bring it up to date now.
    b.world = parentWorld * Affine2::TRS({b.x, b.y}, b.rotation, {b.scaleX, b.scaleY});
  }
  // Refreshes the bones outside the chain too.
  skeleton_.UpdateWorldTransform();
}

}  // namespace tb
