/*
 * Drops a stick-man skeleton onto a floor as a physics ragdoll and checks how control passes
 * between animation and physics. Enabling makes the bodies, which then drive the bones; blending
 * back or removing destroys them and returns the bones to the animation. The frame order is shared
 * by both tests: pose first, then physics, then the ragdoll writing over the pose. An untouched
 * second skeleton, stepped equally often, shows what the pure animation would look like.
 */
#include <gtest/gtest.h>

#include "engine/skeleton/SkeletonJson.h"
#include "engine/skeleton/SkeletonRagdoll.h"

namespace tb {
namespace {

constexpr float kDt = 1.0f / 60;
constexpr int kGround = 1;
constexpr int kBodies = 2;

// The world starts with one body, the floor, so a bodyCount of 1 later means that every ragdoll
// body is gone.
struct RagdollFixture : ::testing::Test {
  std::shared_ptr<const SkeletonData> data;
  PhysicsWorld world;
  Affine2 place = Affine2::TRS({0, 0.6f}, 0, {0.5f, 0.5f});  // a 2 m stick man standing on the floor

  void SetUp() override {
    std::string error;
    data = LoadSkeletonData(std::string(TB_SOURCE_DIR "/assets/rigs/stickman.json"), &error);
    ASSERT_TRUE(data) << error;
    BodyDef floor;
    floor.type = BodyType::Static;
    // On its own layer, so the landing ray can ask for the ground alone and pass through the
    // ragdoll's bodies.
    floor.layer = kGround;
    floor.position = {0, 0.1f};
    // The box takes half sizes: centre 0.1 plus 0.5 gives the top.
    world.CreateBody(floor).AddBox({20, 0.5f});  // top at 0.6
  }

  RagdollSettings Settings() {
    RagdollSettings rs;
    rs.rootBone = "body";
    rs.layer = kBodies;
    return rs;
  }

  // One frame in the engine's order: animation, physics, ragdoll.
  void Frame(Skeleton& s, SkeletonRagdoll& r) {
    s.Update(kDt);
    world.FixedUpdate(kDt);
    r.Apply(kDt);
  }
};

TEST_F(RagdollFixture, FallsToRestOnTheFloorAndBlendsBackExactlyIntoTheAnimation) {
  Skeleton hero(data), reference(data);
  // Both skeletons start from the same transform, animation and time; any difference at the end
  // would come from the ragdoll.
  for (Skeleton* s : {&hero, &reference}) {
    s->rootTransform = place;
    s->SetAnimation("idle", true);
    s->Update(0);
  }
  SkeletonRagdoll ragdoll(hero, world, Settings());
  ASSERT_TRUE(ragdoll.Enable());
  EXPECT_EQ(ragdoll.bodies().size(), data->bones.size() - 1);  // all but the root bone
  ragdoll.AddForce({-800, 1500});

  // Wait for stillness as the hero does: root speed under 0.09 for half a second.
  float still = 0;
  int frames = 0;
  // At most 1200 frames, or 20 seconds. One frame above 0.09 sets the count back to zero, so the
  // half second must be unbroken.
  for (; frames < 1200 && still < 0.5f; ++frames) {
    Frame(hero, ragdoll);
    reference.Update(kDt);
    still = ragdoll.rootBody().speed() > 0.09f ? 0 : still + kDt;
  }
  ASSERT_LT(frames, 1200) << "never came to rest";
  EXPECT_LT(ragdoll.rootBody().position().x, 0);  // pushed to the left
  // Starts at 1 because the root bone has no body.
  for (size_t i = 1; i < hero.boneCount(); ++i) {
    const Vec2 p = hero.bone(static_cast<int>(i)).world.Translation();
    EXPECT_GT(p.y, 0.55f) << data->bones[i].name << " sank into the floor";
    EXPECT_LT(p.y, 1.2f) << data->bones[i].name << " is not lying down";
  }

  // The landing point: a ray from the root body towards the estimated origin, against the ground.
  const Vec2 r = ragdoll.rootBody().position();
  const Vec2 e = ragdoll.EstimatedSkeletonPosition();
  RaycastHit hit = world.Raycast(r, e - r, Distance(r, e), LayerBit(kGround));
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit.point.y, 0.6f, 1e-3);

  ragdoll.SetKinematic(true);
  EXPECT_TRUE(ragdoll.rootBody().isKinematic());
  hero.rootTransform = Affine2::TRS(hit.point, 0, {0.5f, 0.5f});
  // Moved along with the hero, or the exact comparison below could not hold.
  reference.rootTransform = hero.rootTransform;
  bool done = false;
  ragdoll.BlendBack(0.75f, [&] { done = true; });
  EXPECT_FALSE(ragdoll.isActive());
  // The bodies go as soon as the blend starts; the blend itself needs only the skeleton.
  EXPECT_EQ(world.bodyCount(), 1u);  // only the floor is left

  // 20 frames are about 0.33 s of the 0.75 s blend, so the foot must still be away from its
  // animated place.
  for (int i = 0; i < 20; ++i) {
    Frame(hero, ragdoll);
    reference.Update(kDt);
  }
  EXPECT_TRUE(ragdoll.isBlending());
  const int foot = hero.FindBone("shinF");
  EXPECT_GT(Distance(hero.bone(foot).world.Translation(), reference.bone(foot).world.Translation()), 1e-3f);

  // 50 frames in all make about 0.83 s, just past the end of the blend.
  for (int i = 0; i < 30; ++i) {
    Frame(hero, ragdoll);
    reference.Update(kDt);
  }
  EXPECT_TRUE(done);
  EXPECT_FALSE(ragdoll.isBlending());
  for (size_t i = 0; i < hero.boneCount(); ++i) {
    const Affine2& a = hero.bone(static_cast<int>(i)).world;
    const Affine2& b = reference.bone(static_cast<int>(i)).world;
    // Compared with no tolerance: once the blend is over, no trace of the ragdoll pose may remain.
    EXPECT_EQ(a.x, b.x) << data->bones[i].name;
    EXPECT_EQ(a.y, b.y) << data->bones[i].name;
    EXPECT_EQ(a.a, b.a) << data->bones[i].name;
    EXPECT_EQ(a.c, b.c) << data->bones[i].name;
  }
}

TEST_F(RagdollFixture, RootBodyVelocityAndRemove) {
  Skeleton hero(data);
  hero.rootTransform = place;
  hero.Update(0);
  SkeletonRagdoll ragdoll(hero, world, Settings());
  EXPECT_FALSE(ragdoll.rootBody());
  ASSERT_TRUE(ragdoll.Enable());
  const Vec2 start = ragdoll.rootBody().position();
  // The root body starts where the bone is, and the estimate is the skeleton's origin.
  EXPECT_NEAR(start.y, 0.6f + 0.5f * 1.86f, 1e-4);
  EXPECT_NEAR(ragdoll.EstimatedSkeletonPosition().y, 0.6f, 1e-4);
  EXPECT_GT(ragdoll.rootBody().mass(), ragdoll.BodyOf("head").mass());

  ragdoll.SetVelocityAll({3, 4});
  Frame(hero, ragdoll);
  EXPECT_GT(ragdoll.rootBody().position().x, start.x);
  const Vec2 bone = hero.bone(hero.FindBone("body")).world.Translation();
  EXPECT_NEAR(bone.x, ragdoll.rootBody().position().x, 1e-4);
  EXPECT_NEAR(bone.y, ragdoll.rootBody().position().y, 1e-4);

  ragdoll.Remove();
  EXPECT_FALSE(ragdoll.isActive());
  EXPECT_EQ(world.bodyCount(), 1u);
  // Without a blend, the next update alone puts the bone back at its starting height.
  hero.Update(kDt);
  EXPECT_NEAR(hero.bone(hero.FindBone("body")).world.y, 0.6f + 0.5f * 1.86f, 1e-4);

  RagdollSettings bad = Settings();
  // The rig has no such bone, so Enable must refuse by returning false.
  bad.rootBone = "tail";
  SkeletonRagdoll none(hero, world, bad);
  EXPECT_FALSE(none.Enable());
}

}  // namespace
}  // namespace tb
