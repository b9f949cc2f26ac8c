/*
 * These tests drive a physics world through its public handles: bodies are made, colliders
 * attached, fixed steps run, then positions, contacts or query results checked. The fixture builds
 * a fresh world with downward gravity and two named layers before each test, and its helpers
 * supply a static floor and a falling crate. Contact listeners run while the world steps, so
 * counters are read only after stepping. Point and ray queries need no step and see colliders as
 * soon as they are added.
 */
#include <gtest/gtest.h>

#include "engine/physics/PhysicsWorld.h"

namespace tb {
namespace {

constexpr int kGround = 1;
constexpr int kActor = 2;

struct PhysicsFixture : ::testing::Test {
  PhysicsLayers layers;
  std::unique_ptr<PhysicsWorld> world;

  void SetUp() override {
    layers.SetName(kGround, "Ground");
    layers.SetName(kActor, "Actor");
    world = std::make_unique<PhysicsWorld>(Vec2{0, -9.81f}, layers);
  }

  // The box is given by half extents, so the floor spans 20 units across and its top lies 0.5
  // above y.
  Body Floor(float y = 0) {
    BodyDef d;
    d.type = BodyType::Static;
    d.position = {0, y};
    d.layer = kGround;
    Body b = world->CreateBody(d);
    b.AddBox({10, 0.5f});
    return b;
  }
  Body Crate(Vec2 p, int layer = kActor) {
    BodyDef d;
    d.position = p;
    d.layer = layer;
    Body b = world->CreateBody(d);
    b.AddBox({0.5f, 0.5f});
    return b;
  }
  // A step lasts a sixtieth of a second, so Run(60) advances the world by one second.
  void Run(int steps) {
    for (int i = 0; i < steps; ++i) world->FixedUpdate(PhysicsWorld::kFixedStep);
  }
};

TEST_F(PhysicsFixture, DynamicBoxFallsAndRestsOnFloor) {
  Floor();
  Body box = Crate({0, 5});
  // Ten steps drop the box only about 0.15 units, so it is still in free fall when its speed is
  // checked.
  Run(10);
  EXPECT_LT(box.position().y, 5);
  EXPECT_LT(box.velocity().y, 0);
  Run(240);
  // Floor top at 0.5, box half height 0.5: resting centre at 1 (within Box2D's skin).
  EXPECT_NEAR(box.position().y, 1.0f, 0.02f);
  EXPECT_LT(box.speed(), 0.01f);
  // The fall takes under a second of the four simulated, which leaves the box time to settle and
  // go to sleep.
  EXPECT_FALSE(box.IsAwake());
}

TEST_F(PhysicsFixture, ContactBeginFiresOncePerColliderPairEvenForCapsules) {
  Body floor = Floor();
  BodyDef d;
  d.position = {0, 3};
  Body stick = world->CreateBody(d);
  // Lying flat: all three fixtures of the capsule touch the floor together.
  stick.AddCapsule({-1, 0}, {1, 0}, 0.25f);
  int begins = 0, ends = 0;
  ContactEvent seen;
  world->AddContactBeginListener([&](const ContactEvent& e) {
    ++begins;
    seen = e;
  });
  world->AddContactEndListener([&](const ContactEvent&) { ++ends; });
  Run(240);
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 0);
  // The order of the two colliders in an event is not relied on, so the floor may be either a or
  // b.
  EXPECT_TRUE(seen.a.body() == floor || seen.b.body() == floor);
  EXPECT_TRUE(seen.Other(seen.a) == seen.b);
  EXPECT_FALSE(seen.isTrigger);
}

TEST_F(PhysicsFixture, ContactCallbackMayDestroyBodies) {
  Floor();
  Body a = Crate({0, 2});
  Body b = Crate({3, 2});
  int begins = 0;
  world->AddContactBeginListener([&](const ContactEvent& e) {
    ++begins;
    // Both handles come from the event, so this works whichever side the floor is on, and it
    // happens while the world is still stepping.
    e.a.body().Destroy();
    e.b.body().Destroy();  // the floor too: both bodies of the pair go
  });
  Run(120);
  // The first pair destroyed the floor, so the other crate's contact (same step) is dropped.
  EXPECT_EQ(begins, 1);
  // Comparing the two flags for inequality demands that exactly one crate survives, without fixing
  // which contact is reported first.
  EXPECT_NE(a.IsValid(), b.IsValid());
  // Three bodies were created and one pair destroyed, so one crate is left.
  EXPECT_EQ(world->bodyCount(), 1u);
  Body gone = a.IsValid() ? b : a;
  gone.AddForce({1, 1});  // stale handles are inert
  EXPECT_EQ(gone.position(), Vec2{});
}

TEST_F(PhysicsFixture, LayerMatrixStopsCollisions) {
  world->SetLayerCollision(kGround, kActor, false);
  Floor();
  Body box = Crate({0, 2});
  Run(60);
  // A crate held by the floor would rest at 1; after one second of free fall from 2 it is near -3.
  EXPECT_LT(box.position().y, 0);  // fell through
}

TEST_F(PhysicsFixture, StaleHandleNeverReachesReusedSlot) {
  Body a = Crate({0, 2});
  a.Destroy();
  Body b = Crate({5, 2});
  // The new body must take over the freed slot, or the checks below would prove nothing about a
  // stale handle sharing an index with a live body.
  EXPECT_EQ(a.id().index, b.id().index);
  EXPECT_FALSE(a.IsValid());
  a.SetPosition({100, 100});
  EXPECT_EQ(b.position(), (Vec2{5, 2}));
}

TEST_F(PhysicsFixture, PointQueryHonoursLayerMask) {
  Floor();
  Crate({0, 0.5f}, kActor);  // overlaps the floor at (0, 0.25)
  struct Case {
    LayerMask mask;
    int expectLayer;  // -1: nothing
  } cases[] = {
      {LayerBit(kGround), kGround},
      {LayerBit(kActor), kActor},
      {LayerBit(3), -1},
      {0, -1},
  };
  for (const Case& c : cases) {
    // Both boxes cover this point, the floor from -0.5 to 0.5 and the crate from 0 to 1, so the
    // mask alone decides which is returned.
    Collider hit = world->OverlapPoint({0, 0.25f}, c.mask);
    if (c.expectLayer < 0) {
      EXPECT_FALSE(hit) << c.mask;
    } else {
      // The layer is read from the hit next, so an empty result has to end the test here.
      ASSERT_TRUE(hit) << c.mask;
      EXPECT_EQ(hit.layer(), c.expectLayer);
    }
  }
  std::vector<Collider> all;
  EXPECT_EQ(world->OverlapPointAll({0, 0.25f}, kAllLayers, all), 2);
  EXPECT_FALSE(world->OverlapPoint({0, 3}));
}

TEST_F(PhysicsFixture, RaycastFindsNearestOnMaskAndZeroLengthPicksUnderPoint) {
  Floor();
  Crate({0, 3}, kActor);
  // Down from above: the crate is nearer, but only the ground is asked for.
  RaycastHit hit = world->Raycast({0, 10}, {0, -1}, 20, LayerBit(kGround));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.collider.layer(), kGround);
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-3);
  // The ray starts at y = 10 and meets the floor's top at 0.5, hence 9.5.
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3);
  EXPECT_NEAR(hit.normal.y, 1, 1e-4);

  hit = world->Raycast({0, 10}, {0, -1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.collider.layer(), kActor);
  EXPECT_NEAR(hit.point.y, 3.5f, 1e-3);

  // Five units down from 10 ends at y = 5, still above the crate's top at 3.5.
  EXPECT_FALSE(world->Raycast({0, 10}, {0, -1}, 5));  // too short

  // Zero length: what lies under the point, or nothing.
  hit = world->Raycast({0.2f, 3.1f}, {0, 0}, 0);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.collider.layer(), kActor);
  EXPECT_EQ(hit.point, (Vec2{0.2f, 3.1f}));
  EXPECT_EQ(hit.distance, 0);
  // The mask still applies at zero length, even with a direction given: only the crate covers this
  // point, so asking for the ground finds nothing.
  EXPECT_FALSE(world->Raycast({0.2f, 3.1f}, {1, 0}, 0, LayerBit(kGround)));
  EXPECT_FALSE(world->Raycast({5, 5}, {}, 0));
}

TEST_F(PhysicsFixture, KinematicSwitchHoldsBodyAgainstGravity) {
  Body box = Crate({0, 5});
  box.SetKinematic(true);
  Run(60);
  // Exact equality is meant: a kinematic body must not drift at all under gravity.
  EXPECT_EQ(box.position().y, 5);
  box.SetVelocity({1, 0});
  Run(60);
  // One unit per second over 60 steps gives one unit, so a kinematic body still follows its set
  // velocity.
  EXPECT_NEAR(box.position().x, 1, 1e-3);
  box.SetKinematic(false);
  Run(30);
  EXPECT_LT(box.position().y, 5);
}

TEST_F(PhysicsFixture, ForceActsOneStepImpulseAtOnce) {
  // With gravity off and the bodies apart, only the force and the impulse can change the
  // velocities.
  world->SetGravity({});
  Body a = Crate({0, 0});
  Body b = Crate({5, 0});
  a.SetMass(2);
  b.SetMass(2);
  a.AddForce({120, 0});
  b.AddImpulse({2, 0});
  // An impulse of 2 on a mass of 2 gives speed 1 before any step has run; the force on the other
  // body shows only after one.
  EXPECT_NEAR(b.velocity().x, 1, 1e-5);
  Run(1);
  EXPECT_NEAR(a.velocity().x, 120 / 2.0f / 60.0f, 1e-4);
  Run(1);  // the force is gone after its step
  EXPECT_NEAR(a.velocity().x, 1, 1e-4);
}

TEST_F(PhysicsFixture, CollidersOfEveryShapeAreHitByQueries) {
  BodyDef d;
  d.type = BodyType::Static;
  Body b = world->CreateBody(d);
  b.AddCircle(0.5f);
  const Vec2 tri[] = {{3, 0}, {4, 0}, {3.5f, 1}};
  b.AddPolygon(tri);
  std::vector<Vec2> decagon;
  // The angle step is about a tenth of a full turn, giving a ring of radius 1 around (8, 0). Ten
  // corners exceed Box2D's usual limit of eight per polygon, so points on both sides are probed
  // and must report the same collider.
  for (int i = 0; i < 10; ++i) decagon.push_back(Vec2{std::cos(i * 0.6283f), std::sin(i * 0.6283f)} + Vec2{8, 0});
  Collider big = b.AddPolygon(decagon);
  Collider cap = b.AddCapsule({0, 3}, {2, 3}, 0.3f);
  const Vec2 line[] = {{0, 0}, {1, 1}, {2, 2}};
  // Points on one line enclose no area, so no collider is made and the returned handle is empty.
  EXPECT_FALSE(b.AddPolygon(line));
  EXPECT_TRUE(world->OverlapPoint({0.3f, 0}));
  EXPECT_TRUE(world->OverlapPoint({3.5f, 0.5f}));
  EXPECT_EQ(world->OverlapPoint({8.8f, 0.1f}), big);
  EXPECT_EQ(world->OverlapPoint({7.2f, -0.1f}), big);
  EXPECT_EQ(world->OverlapPoint({2.25f, 3}), cap);
  EXPECT_EQ(world->OverlapPoint({1, 3.25f}), cap);
  // The offset from the end centre (2, 3) is 0.25 each way, about 0.35 in all, beyond the radius
  // of 0.3. A square end would have contained it.
  EXPECT_FALSE(world->OverlapPoint({2.25f, 3.25f}));  // outside the rounded end
}

TEST_F(PhysicsFixture, TriggersReportButDoNotBlock) {
  BodyDef d;
  d.type = BodyType::Static;
  Body zone = world->CreateBody(d);
  ColliderDef trigger;
  trigger.isTrigger = true;
  zone.AddBox({2, 0.5f}, trigger);
  Body box = Crate({0, 3});
  int triggers = 0;
  world->AddContactBeginListener([&](const ContactEvent& e) { triggers += e.isTrigger; });
  Run(90);
  EXPECT_EQ(triggers, 1);
  // A solid zone would have stopped the crate at 1.
  EXPECT_LT(box.position().y, -1);
  world->queriesHitTriggers = false;
  // By now the crate is far below, so the trigger is the only collider at the origin and the flag
  // alone hides it.
  EXPECT_FALSE(world->OverlapPoint({0, 0}));
}

// Small fast bodies against a thin floor: the sweep is skipped for slow steps only,
// so nothing passes through at any speed, and without it the fast ones do.
TEST_F(PhysicsFixture, ThinFloorStopsSmallBodiesAtAnySpeed) {
  struct Case {
    float speed;
    bool sweep;
    bool staysAbove;
  };
  const Case cases[] = {{0.5f, true, true}, {3, true, true},   {12, true, true},
                        {60, true, true},   {250, true, true}, {250, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "speed " << c.speed << (c.sweep ? " swept" : " unswept"));
    // Each case needs its own world, or the earlier floor and ball would take part in the next
    // one.
    SetUp();
    world->continuousPhysics = c.sweep;
    BodyDef fd;
    fd.type = BodyType::Static;
    Body floor = world->CreateBody(fd);
    floor.AddBox({3, 0.05f});  // 0.1 thick, top at 0.05
    BodyDef bd;
    bd.position = {0, 0.6f};
    // At 60 units a second one step covers a whole unit, ten times the floor's thickness, so
    // checking only the positions at step ends could miss it.
    bd.velocity = {0, -c.speed};
    bd.layer = kActor;
    Body ball = world->CreateBody(bd);
    ball.AddCircle(0.03f);
    Run(120);
    // Zero is the middle of the floor, so the sign tells a ball resting on top from one that
    // passed through.
    EXPECT_EQ(ball.position().y > 0, c.staysAbove) << "ball at " << ball.position().y;
  }
}

}  // namespace
}  // namespace tb
