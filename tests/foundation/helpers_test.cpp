/*
 * Checks delayed tasks, shared wait objects and the mapping from world to canvas positions. Time
 * advances only through explicit engine frames, so the delays are exact to the frame. The engine
 * is reset around each timer test to keep leftover nodes and tasks out of the next one.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "game/foundation/Timer.h"
#include "game/foundation/Yielders.h"

namespace tb {
namespace {

class HelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    SceneManager::Register("Empty", [](Scene&) {});
    SceneManager::LoadSceneNow("Empty");
  }
  void TearDown() override { Engine::Reset(); }
};

struct Owner : Component {};

TEST_F(HelpersTest, TimerScheduleZeroRunsAtOnceAndPositiveLater) {
  auto* owner = CreateNode("o")->AddComponent<Owner>();
  int ran = 0;
  Timer::Schedule(owner, 0, [&] { ++ran; });
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(Timer::behaviour, owner);
  Timer::Schedule(owner, 0.5f, [&] { ran += 10; });
  EXPECT_EQ(ran, 1);
  // 29 frames make about 0.483 s, short of the delay. Two more follow because thirty float steps
  // of 1/60 may add up to slightly under 0.5.
  for (int i = 0; i < 29; ++i) Engine::Frame(1.0f / 60);
  EXPECT_EQ(ran, 1);
  Engine::Frame(1.0f / 60);
  Engine::Frame(1.0f / 60);
  EXPECT_EQ(ran, 11);
}

TEST_F(HelpersTest, TimerTaskDiesWithItsOwner) {
  Node* n = CreateNode("o");
  auto* owner = n->AddComponent<Owner>();
  bool ran = false;
  Timer::Schedule(owner, 0.1f, [&] { ran = true; });
  // The owner goes before the 0.1 s are up, and half a second of frames must not run its task.
  Destroy(n);
  for (int i = 0; i < 30; ++i) Engine::Frame(1.0f / 60);
  EXPECT_FALSE(ran);
}

TEST_F(HelpersTest, YieldersCacheOneWaitPerDuration) {
  EXPECT_EQ(&Yielders::Get(0.5f), &Yielders::Get(0.5f));
  EXPECT_NE(&Yielders::Get(0.5f), &Yielders::Get(0.25f));
  EXPECT_FLOAT_EQ(Yielders::Get(0.25f).seconds, 0.25f);
}

}  // namespace
}  // namespace tb

#include "engine/render/Camera2D.h"
#include "game/foundation/PositionConverter.h"

namespace tb {
namespace {

TEST(PositionConverter, TallScreenCentreAndCorner) {
  Camera2D cam;
  cam.position = {3, -2};
  cam.orthographicSize = 6;
  cam.SetViewport(1080, 2400);
  const Vec2 centre = PositionConverter::WorldToCanvasCameraExpand(cam, 1080, 2400, {3, -2, 0});
  EXPECT_NEAR(centre.x, 0, 1e-3);
  EXPECT_NEAR(centre.y, 0, 1e-3);
  // Half the view width is 6 * 1080 / 2400 = 2.7. The top left corner maps to half of a 1080 by
  // 2400 canvas: -540 and 1200.
  const float halfW = 6 * 1080.0f / 2400.0f;
  const Vec2 corner = PositionConverter::WorldToCanvasCameraExpand(cam, 1080, 2400, {3 - halfW, -2 + 6, 0});
  EXPECT_NEAR(corner.x, -540, 1e-2);
  EXPECT_NEAR(corner.y, 1200, 1e-2);
}

TEST(PositionConverter, WideScreenExpandsTheWidth) {
  Camera2D cam;
  cam.orthographicSize = 5;
  cam.SetViewport(1920, 1080);
  // Height stays 1920 reference units; the width grows to 1920 * 1920 / 1080.
  const Vec2 top = PositionConverter::WorldToCanvasCameraExpand(cam, 1920, 1080, {0, 5, 0});
  EXPECT_NEAR(top.y, 960, 1e-2);
  const float halfW = 5 * 1920.0f / 1080.0f;
  const Vec2 right = PositionConverter::WorldToCanvasCameraExpand(cam, 1920, 1080, {halfW, 0, 0});
  // The canvas is about 3413 wide, so the right edge lies near 1706.7.
  EXPECT_NEAR(right.x, 1920.0f * 1920.0f / 1080.0f / 2, 0.5);
}

}  // namespace
}  // namespace tb
