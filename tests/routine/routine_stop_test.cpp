#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/routine/Routine.h"

namespace tb {
namespace {

class Ticker : public Component {
  TB_COMPONENT(Ticker)
 public:
  int ticks = 0;
  Routine Tick() {
    for (;;) {
      ++ticks;
      co_await NextFrame{};
    }
  }
};

// Components keep a RoutineId that stays empty until their first routine; stopping it must not
// touch anyone else's.
TEST(RoutineStop, AnEmptyIdStopsNothing) {
  Engine::Reset();
  SceneManager::Register("Empty", [](Scene&) {});
  ASSERT_TRUE(SceneManager::LoadSceneNow("Empty"));
  auto* t = CreateNode("Ticker")->AddComponent<Ticker>();
  const RoutineId id = StartRoutine(t, t->Tick());
  ASSERT_TRUE(RoutineScheduler::Get().IsRunning(id));
  StopRoutine(RoutineId{});
  Engine::Frame(1.0f / 60.0f);
  EXPECT_TRUE(RoutineScheduler::Get().IsRunning(id));
  EXPECT_EQ(t->ticks, 2);
  Engine::Reset();
}

}  // namespace
}  // namespace tb
