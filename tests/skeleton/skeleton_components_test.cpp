/*
 * Runs the skeleton and ragdoll as node components inside the engine's own frame loop. Animation
 * poses the rig, the ragdoll takes over on Enable, and the blend hands it back at a new node
 * position. The second test replaces the rig while bodies exist. Nodes live in an empty scene, and
 * the engine is reset around each test.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/skeleton/SkeletonComponents.h"

#include "engine/skeleton/SkeletonJson.h"

namespace tb {
namespace {

constexpr float kDt = 1.0f / 60;

class SkeletonComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    SceneManager::Register("Rig", [](Scene&) {});
    ASSERT_TRUE(SceneManager::LoadSceneNow("Rig"));
    std::string error;
    data = LoadSkeletonData(std::string(TB_SOURCE_DIR) + "/assets/rigs/stickman.json", &error);
    ASSERT_TRUE(data) << error;
  }
  void TearDown() override { Engine::Reset(); }
  std::shared_ptr<const SkeletonData> data;
};

TEST_F(SkeletonComponentsTest, HeroFallsAsRagdollAndBlendsBackIntoItsIdle) {
  Node* floor = CreateNode("floor");
  floor->SetLocalPosition({0, -0.5f, 0});
  // The size is the full one: centre -0.5 with height 1 puts the top at 0. Rebuild follows because
  // the size is set after the collider was added.
  floor->AddComponent<BoxCollider2D>()->size = {40, 1};
  floor->GetComponent<BoxCollider2D>()->Rebuild();

  Node* hero = CreateNode("hero");
  hero->SetLocalPosition({0, 1, 0});
  hero->SetLocalScale({0.5f, 0.5f, 1});
  hero->SetLocalEulerAngles({0, 180, 0});  // facing left
  auto* anim = hero->AddComponent<SkeletonAnimation>();
  anim->SetSkeletonData(data);
  anim->SetSkin("sword");
  anim->SetAnimation("idle", true);
  auto* ragdoll = hero->AddComponent<SkeletonRagdoll2D>();
  ragdoll->settings.rootBone = "body";
  // One frame before Enable lets the idle pose and the node's placement reach the skeleton.
  Engine::Frame(kDt);

  ASSERT_TRUE(ragdoll->Enable());
  ragdoll->ragdoll()->SetVelocity({2, 3});
  // Five seconds to fall and settle. Standing, the head would be at 0.5 x 3.16 = 1.58, so below
  // 0.6 it is lying down.
  for (int i = 0; i < 300; ++i) Engine::Frame(kDt);
  const Vec2 head = anim->skeleton()->bone(anim->skeleton()->FindBone("head")).world.Translation();
  EXPECT_LT(head.y, 0.6f);  // lying on the floor, not standing
  EXPECT_GT(head.y, -0.05f);

  ragdoll->ragdoll()->SetKinematic(true);
  // Read while the ragdoll is still active, since BlendBack ends it. Only x is used; y is set to
  // the floor's top.
  const Vec2 landing = ragdoll->EstimatedSkeletonPosition();
  hero->SetPosition({landing.x, 0, 0});
  bool done = false;
  ragdoll->BlendBack(0.75f, [&] { done = true; });
  // 50 frames are about 0.83 s, longer than the 0.75 s blend.
  for (int i = 0; i < 50; ++i) Engine::Frame(kDt);
  EXPECT_TRUE(done);
  EXPECT_FALSE(ragdoll->isActive());
  // Standing again: the head is back above the feet.
  const Vec2 back = anim->skeleton()->bone(anim->skeleton()->FindBone("head")).world.Translation();
  EXPECT_NEAR(back.x, landing.x, 0.05f);
  EXPECT_NEAR(back.y, 0.5f * 3.16f, 0.05f);
}

TEST_F(SkeletonComponentsTest, RigSwapUnderAnActiveRagdollDropsTheBodies) {
  Node* hero = CreateNode("hero");
  auto* anim = hero->AddComponent<SkeletonAnimation>();
  anim->SetSkeletonData(data);
  auto* ragdoll = hero->AddComponent<SkeletonRagdoll2D>();
  ASSERT_TRUE(ragdoll->Enable());
  std::string error;
  auto small = ParseSkeletonData(nlohmann::json::parse(R"({"bones": [{"name": "root"}]})"), &error);
  ASSERT_TRUE(small) << error;
  anim->SetSkeletonData(small);
  // The swap is noticed by the next frame. There is no floor here, so no body at all may be left.
  Engine::Frame(kDt);
  EXPECT_FALSE(ragdoll->isActive());
  EXPECT_EQ(Physics2D::World()->bodyCount(), 0u);
}

}  // namespace
}  // namespace tb
