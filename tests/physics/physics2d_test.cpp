/*
 * Tests the 2D physics components inside a running engine, and the launch calculation against a
 * simulated body. The fixture loads an empty scene, since the nodes are created in it, and Run
 * steps whole engine frames, in which node changes reach the physics world and body motion comes
 * back to the nodes. Queries and contact callbacks are then checked against the nodes and
 * components they name. The launch test steps the physics world directly instead.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics2D.h"

namespace tb {
namespace {

constexpr float kDt = 1.0f / 60;
constexpr int kGround = 3;

// Records what its node touches. With destroyOther set it also destroys the other node from inside
// the callback, while contacts are still being reported.
class ContactLog : public Component, public ContactListener2D {
  TB_COMPONENT(ContactLog)
 public:
  int begins = 0;
  Node* lastOther = nullptr;
  Vec2 lastNormal;
  bool destroyOther = false;
  void OnContactBegin2D(const Contact2D& c) override {
    ++begins;
    lastOther = c.otherNode;
    lastNormal = c.normal;
    if (destroyOther) Destroy(c.otherNode);
  }
};

class Physics2DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    SceneManager::Register("Physics", [](Scene&) {});
    ASSERT_TRUE(SceneManager::LoadSceneNow("Physics"));
  }
  void TearDown() override { Engine::Reset(); }

  // A box 20 wide and 1 high centred at y = -0.5, so its top is at y = 0. It has no Rigidbody2D
  // and therefore stays put.
  static Node* Floor() {
    Node* n = CreateNode("floor");
    n->layer = kGround;
    n->SetLocalPosition({0, -0.5f, 0});
    n->AddComponent<BoxCollider2D>()->size = {20, 1};
    // The size was changed after the component was added; Rebuild makes the shape follow it.
    n->GetComponent<BoxCollider2D>()->Rebuild();
    return n;
  }
  static Node* Crate(Vec3 at) {
    Node* n = CreateNode("crate");
    n->SetLocalPosition(at);
    n->AddComponent<Rigidbody2D>();
    n->AddComponent<BoxCollider2D>();
    return n;
  }
  static void Run(int frames) {
    for (int i = 0; i < frames; ++i) Engine::Frame(kDt);
  }
};

TEST_F(Physics2DTest, DynamicNodeFallsAndRestsAndHearsTheContactOnce) {
  Node* floor = Floor();
  Node* crate = Crate({0, 4, 2});
  auto* log = crate->AddComponent<ContactLog>();
  int lambdaBegins = 0;
  floor->GetComponent<BoxCollider2D>()->onContactBegin = [&](const Contact2D& c) {
    ++lambdaBegins;
    EXPECT_EQ(c.otherNode, crate);
  };
  // 240 frames are 4 s, time enough to fall and settle. The crate is 1 high, so it rests with its
  // centre at 0.5.
  Run(240);
  EXPECT_NEAR(crate->position().y, 0.5f, 0.02f);
  EXPECT_EQ(crate->position().z, 2);  // depth is left alone
  EXPECT_EQ(log->begins, 1);
  EXPECT_EQ(lambdaBegins, 1);
  EXPECT_EQ(log->lastOther, floor);
  EXPECT_NEAR(log->lastNormal.y, -1, 1e-3);  // from the crate towards the floor
  auto* rb = crate->GetComponent<Rigidbody2D>();
  EXPECT_LT(rb->speed(), 0.01f);
  EXPECT_EQ(crate->GetComponent<BoxCollider2D>()->attachedRigidbody(), rb);
}

TEST_F(Physics2DTest, ContactHandlerMayDestroyTheOtherNode) {
  Floor();
  Node* crate = Crate({0, 2, 0});
  Node* bomb = Crate({0, 4, 0});
  // This applies to whatever the crate meets, and it reaches the floor before the bomb can catch
  // up, so the floor goes the same way.
  crate->AddComponent<ContactLog>()->destroyOther = true;
  Ref<Node> bombRef(bomb);
  Run(120);
  EXPECT_FALSE(bombRef);  // struck the crate (or the floor the crate stands on) and went
}

TEST_F(Physics2DTest, QueriesReturnTheNodeAndHonourNodeLayers) {
  Node* floor = Floor();
  Node* crate = Crate({0, 3, 0});
  // Kinematic, so gravity does not pull it away from y = 3 while the queries run.
  crate->GetComponent<Rigidbody2D>()->SetKinematic(true);
  Run(1);
  // The ray passes through the crate on its way down, but the mask admits only the ground layer,
  // so it hits the top of the floor at y = 0.
  RaycastHit2D hit = Physics2D::Raycast({0, 10}, {0, -1}, 20, LayerBit(kGround));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.node, floor);
  EXPECT_EQ(hit.collider, floor->GetComponent<BoxCollider2D>());
  EXPECT_EQ(hit.rigidbody, nullptr);
  EXPECT_NEAR(hit.point.y, 0, 1e-3);

  hit = Physics2D::Raycast({0.1f, 3.2f}, {}, 0);  // zero length: what lies under the point
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.node, crate);
  EXPECT_EQ(hit.rigidbody, crate->GetComponent<Rigidbody2D>());
  // The same point as above, inside the crate, but the crate is not on the ground layer yet.
  EXPECT_EQ(Physics2D::OverlapPoint({0.1f, 3.2f}, LayerBit(kGround)), nullptr);

  crate->layer = kGround;  // a layer change reaches the collider at the next step
  Run(1);
  EXPECT_EQ(Physics2D::OverlapPoint({0.1f, 3.2f}, LayerBit(kGround)), crate->GetComponent<BoxCollider2D>());
}

TEST_F(Physics2DTest, MovedNodesCarryTheirBodiesAndShapesFollowScaleAndFacing) {
  Node* post = CreateNode("post");
  post->SetLocalScale({2, 3, 1});
  post->SetLocalEulerAngles({0, 180, 0});  // facing left
  auto* cap = post->AddComponent<CapsuleCollider2D>();
  cap->size = {0.5f, 2};
  cap->offset = {0.5f, 0};
  cap->Rebuild();
  // Scaled by 2 x 3 and mirrored: the capsule stands at x = -1, 1 wide; its ends keep their
  // radius (0.25 x 2), so it reaches y = +-(0.75 x 3 + 0.5).
  EXPECT_TRUE(cap->OverlapPoint({-1, 2.7f}));
  EXPECT_FALSE(cap->OverlapPoint({-1, 2.8f}));
  // The left edge is at x = -1 - 0.5 = -1.5, so -1.45 is just inside. Without the mirroring the
  // capsule would stand at x = 1, which the next check rules out.
  EXPECT_TRUE(cap->OverlapPoint({-1.45f, 0}));
  EXPECT_FALSE(cap->OverlapPoint({1, 0}));

  post->SetLocalPosition({5, 0, 0});
  // The post has no body, yet its shape moves along at the next step: x = -1 + 5 = 4.
  Run(1);
  EXPECT_TRUE(cap->OverlapPoint({4, 0}));
  EXPECT_FALSE(cap->OverlapPoint({-1, 0}));

  Node* crate = Crate({0, 0, 0});
  auto* rb = crate->GetComponent<Rigidbody2D>();
  rb->SetKinematic(true);
  crate->SetLocalPosition({7, 7, 0});
  Run(1);
  EXPECT_EQ(rb->position(), (Vec2{7, 7}));
  // 60 units per second for one frame of 1/60 s is 1 unit, from y = 7 to 6.
  rb->SetVelocity({0, -60});
  Run(1);
  EXPECT_NEAR(crate->position().y, 6, 1e-4);
}

TEST_F(Physics2DTest, SpinningBodyTurnsItsNodeOnScreenEvenWhenFacingLeft) {
  PhysicsWorld* w = Physics2D::World();
  // Without gravity the wheel stays in place and only turns.
  w->SetGravity({});
  std::vector<Vec3> axes;
  for (float yaw : {0.0f, 180.0f}) {
    Node* n = CreateNode("wheel");
    n->SetLocalEulerAngles({0, yaw, 0});
    auto* rb = n->AddComponent<Rigidbody2D>();
    n->AddComponent<CircleCollider2D>();
    Run(1);
    // 90 degrees per second over the 60 frames below gives a quarter turn.
    rb->SetAngularVelocity(90);  // counter-clockwise on screen
    Run(60);
    // The node's x axis, as drawn, turned 90 degrees counter-clockwise.
    const Vec3 x = n->localToWorld().MultiplyVector({yaw == 0 ? 1.0f : -1.0f, 0, 0});
    // At yaw 180 the local axis is negated before it is transformed, so both wheels start from the
    // same drawn direction and must end up pointing the same way, nearly straight up.
    EXPECT_NEAR(x.x, 0, 0.05f) << yaw;  // a little short of 90: angular damping
    EXPECT_NEAR(x.y, 1, 0.01f) << yaw;
    axes.push_back(x);
    Destroy(n);
    // Lets the destroyed wheel leave the world before the next one is created in the same place.
    Run(1);
  }
  EXPECT_NEAR(axes[0].x, axes[1].x, 1e-4);
  EXPECT_NEAR(axes[0].y, axes[1].y, 1e-4);
}

// A thrown body in the real world passes through the target the throw was worked out for.
TEST_F(Physics2DTest, LaunchVelocityThrowsThroughTheTargetAtTheAngle) {
  struct Case {
    Vec2 from, to;
    float elevation;
  };
  const Case cases[] = {{{2, 3}, {0.5f, 0.5f}, 65},
                        {{-1, 4}, {1.5f, 0.5f}, 65},
                        {{0, 6}, {0.05f, 1}, 65},
                        {{0, 2}, {5, 1}, 30},
                        {{3, 1}, {-4, 1}, 45}};
  PhysicsWorld& world = *Physics2D::World();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "to " << c.to.x << "," << c.to.y << " at " << c.elevation);
    const std::optional<Vec2> v = Physics2D::LaunchVelocity(c.from, c.to, c.elevation, world.gravity());
    ASSERT_TRUE(v);
    // The throw has to go towards the target: leftwards exactly when the target lies to the left.
    EXPECT_EQ(v->x < 0, c.to.x < c.from.x);
    // fabs folds a throw to the left over to the right, so the angle is the elevation above the
    // horizontal either way; 135 degrees reads as 45.
    EXPECT_NEAR(std::atan2(v->y, std::fabs(v->x)) / kDeg2Rad, c.elevation, 1e-3f);
    BodyDef d;
    d.position = c.from;
    d.velocity = *v;
    Body ball = world.CreateBody(d);
    ball.AddCircle(0.05f);
    float nearest = 1e9f;
    // Up to 10 s of flight, keeping the closest approach. The ball is seen only at each step and
    // may pass the target between two of them, hence the margin of 0.1.
    for (int i = 0; i < 600; ++i) {
      world.FixedUpdate(kDt);
      nearest = std::min(nearest, (ball.position() - c.to).Length());
    }
    EXPECT_LT(nearest, 0.1f);
    // Removed so that it cannot collide with the ball of the next case.
    ball.Destroy();
  }
  // No throw at that angle reaches a point on or above its line, nor one without gravity.
  EXPECT_FALSE(Physics2D::LaunchVelocity({0, 0}, {1, 3}, 65, {0, -9.81f}));
  // Gravity bends the path below the line of aim, so a target exactly on the 45-degree line, such
  // as (1, 1), is out of reach at any speed.
  EXPECT_FALSE(Physics2D::LaunchVelocity({0, 0}, {1, 1}, 45, {0, -9.81f}));
  EXPECT_FALSE(Physics2D::LaunchVelocity({0, 3}, {1, 0}, 65, {0, 0}));
}

}  // namespace
}  // namespace tb
