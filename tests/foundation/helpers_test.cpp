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
