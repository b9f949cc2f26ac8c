/*
 * Steps routines through whole engine frames and checks when they resume, what order they run in
 * and what ends them. Each test starts from a reset engine and an empty scene with one Host
 * component that owns the routines; it starts some, runs fixed frames, then compares a counter or
 * the log of text@frame entries. The log and the engine are global, so set-up must clear both
 * before a routine starts. Expected frame numbers count from that reset, with 0 meaning before the
 * first frame.
 */
#include "engine/routine/Routine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace tb {
namespace {

constexpr float kDt = 1.0f / 60.0f;

std::vector<std::string> gLog;

void Mark(const std::string& what) { gLog.push_back(what + "@" + std::to_string(Time::frameCount())); }

class Host : public Component {
  TB_COMPONENT(Host)
 public:
  // Off by default, because most tests compare the whole log and phase entries would break those
  // comparisons.
  bool logPhases = false;
  void Update() override {
    if (logPhases) Mark("Update");
  }
  void LateUpdate() override {
    if (logPhases) Mark("LateUpdate");
  }
};

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    gLog.clear();
    SceneManager::Register("Empty", [](Scene&) {});
    // A fatal failure here makes gtest skip the test body, which would otherwise use a null host.
    ASSERT_TRUE(SceneManager::LoadSceneNow("Empty"));
    node = CreateNode("host");
    host = node->AddComponent<Host>();
  }
  // The test's locals are gone by now, so no frame may run before this reset: a Ticker still alive
  // would write through a dead pointer.
  void TearDown() override { Engine::Reset(); }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Frame(kDt);
  }
  Node* node = nullptr;
  Host* host = nullptr;
};

// Counts before it waits, so the count is 1 at the start and n + 1 after n frames. The counter
// must outlive the routine.
Routine Ticker(int* count) {
  for (;;) {
    ++*count;
    co_await NextFrame{};
  }
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrameStartingNextFrame) {
  int count = 0;
  RoutineId id = StartRoutine(host, Ticker(&count));
  EXPECT_TRUE(id);
  EXPECT_EQ(count, 1);  // runs to its first wait at once
  Frames(3);
  EXPECT_EQ(count, 4);
  StopRoutine(id);
  Frames(2);
  EXPECT_EQ(count, 4);
  EXPECT_FALSE(RoutineScheduler::Get().IsRunning(id));
}

Routine Waits() {
  co_await WaitSeconds{0.5f};
  Mark("seconds");
  co_await WaitRealtime{0.5f};
  Mark("realtime");
}

TEST_F(RoutineTest, WaitSecondsFollowsTimeScaleAndWaitRealtimeIgnoresIt) {
  Time::SetTimeScale(0.5f);  // 0.5 s of game time takes 60 frames
  StartRoutine(host, Waits());
  // 59 frames at half speed give 59 / 60 * 0.5 = 0.492 s of game time, just short of the wait.
  Frames(59);
  EXPECT_TRUE(gLog.empty());
  Frames(1);
  ASSERT_EQ(gLog, std::vector<std::string>{"seconds@60"});
  Time::SetTimeScale(0);  // real time still passes
  // The second wait began in frame 60, and 30 frames are 0.5 s of real time, hence frame 90.
  Frames(30);
  EXPECT_EQ(gLog, (std::vector<std::string>{"seconds@60", "realtime@90"}));
}

TEST_F(RoutineTest, WaitUntilResumesOnTheFirstFrameTheConditionHolds) {
  bool open = false;
  // The flag comes in as a parameter because a coroutine copies its parameters into its own frame.
  // A capture of this outer lambda would die with the temporary closure while the routine still
  // waits.
  StartRoutine(host, [](bool* flag) -> Routine {
    co_await WaitUntil{[flag] { return *flag; }};
    Mark("open");
  }(&open));
  Frames(5);
  EXPECT_TRUE(gLog.empty());
  open = true;
  Frames(1);
  EXPECT_EQ(gLog, std::vector<std::string>{"open@6"});
}

TEST_F(RoutineTest, EndOfFrameRunsAfterLateUpdateOfTheSameFrame) {
  host->logPhases = true;
  StartRoutine(host, []() -> Routine {
    co_await NextFrame{};
    Mark("resumed");
    co_await EndOfFrame{};
    Mark("end");
    co_await EndOfFrame{};
    Mark("end2");
  }());
  Frames(1);
  EXPECT_EQ(gLog, (std::vector<std::string>{"Update@1", "resumed@1", "LateUpdate@1", "end@1"}));
  Frames(1);
  EXPECT_EQ(gLog.back(), "end2@2");  // the next end of frame, not the same one again
}

Routine Child(int frames) {
  Mark("child start");
  for (int i = 0; i < frames; ++i) co_await NextFrame{};
  Mark("child end");
}

TEST_F(RoutineTest, AwaitedChildRunsAtOnceAndItsParentContinuesWhenItEnds) {
  StartRoutine(host, []() -> Routine {
    Mark("parent");
    co_await Child(2);
    Mark("parent again");
    co_await Child(0);  // ends without waiting: the parent goes straight on
    Mark("parent done");
  }());
  EXPECT_EQ(gLog, (std::vector<std::string>{"parent@0", "child start@0"}));
  // Child(2) resumes in frames 1 and 2. Its end, the parent's next step and the whole of Child(0)
  // then follow within frame 2.
  Frames(2);
  EXPECT_EQ(gLog, (std::vector<std::string>{"parent@0", "child start@0", "child end@2", "parent again@2",
                                            "child start@2", "child end@2", "parent done@2"}));
  EXPECT_EQ(RoutineScheduler::Get().Count(), 0u);
}

// Every way of losing the owner stops its routines for good, even when the
// owner comes back.
struct OwnerCase {
  // Also becomes the test's name suffix, so it must be unique and hold just letters, digits or
  // underscores.
  const char* name;
  void (*lose)(Node*, Host*);
  void (*restore)(Node*, Host*);
  int resumesAfterLoss;  // a destroyed owner lives to the end of its frame
};
// gtest finds this by argument lookup and prints the case's name in place of the struct's raw
// bytes.
void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

class RoutineOwnerTest : public RoutineTest, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(RoutineOwnerTest, RoutinesOfALostOwnerNeverResume) {
  int count = 0;
  RoutineId id = StartRoutine(host, Ticker(&count));
  Frames(1);
  ASSERT_EQ(count, 2);
  GetParam().lose(node, host);
  Frames(3);
  // In the two destroy cases the object is gone by now, so their restore functions ignore the
  // pointers.
  GetParam().restore(node, host);
  Frames(3);
  EXPECT_EQ(count, 2 + GetParam().resumesAfterLoss);
  EXPECT_FALSE(RoutineScheduler::Get().IsRunning(id));
}

INSTANTIATE_TEST_SUITE_P(
    Owners, RoutineOwnerTest,
    ::testing::Values(OwnerCase{"Destroyed", [](Node* n, Host*) { Destroy(n); }, [](Node*, Host*) {}, 1},
                      OwnerCase{"ComponentDestroyed", [](Node*, Host* h) { Destroy(h); }, [](Node*, Host*) {}, 1},
                      OwnerCase{"Disabled", [](Node*, Host* h) { h->SetEnabled(false); },
                                [](Node*, Host* h) { h->SetEnabled(true); }, 0},
                      OwnerCase{"Deactivated", [](Node* n, Host*) { n->SetActive(false); },
                                [](Node* n, Host*) { n->SetActive(true); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, InactiveOwnerCannotStartRoutines) {
  int count = 0;
  node->SetActive(false);
  EXPECT_FALSE(StartRoutine(host, Ticker(&count)));
  // Ticker counts before its first wait, so zero shows that its body was not entered at all.
  EXPECT_EQ(count, 0);
}

TEST_F(RoutineTest, StopAllRoutinesFromInsideTheRoutineEndsIt) {
  StartRoutine(host, [](Host* h) -> Routine {
    co_await NextFrame{};
    Mark("before stop");
    // The call returns and the body runs on to its next co_await, where the routine ends.
    h->StopAllRoutines();
    co_await Child(1);  // a child of a stopped routine must not run either
    Mark("after stop");
  }(host));
  Frames(4);
  EXPECT_EQ(gLog, std::vector<std::string>{"before stop@1"});
  EXPECT_EQ(RoutineScheduler::Get().Count(), 0u);
}

TEST_F(RoutineTest, StoppingAParentStopsItsChild) {
  RoutineId id = StartRoutine(host, []() -> Routine { co_await Child(3); }());
  StopRoutine(id);
  // One frame more than the child needs, so a surviving child would have logged its end.
  Frames(4);
  EXPECT_EQ(gLog, std::vector<std::string>{"child start@0"});
  EXPECT_EQ(RoutineScheduler::Get().Count(), 0u);
}

TEST_F(RoutineTest, StoppingAnEmptyIdStopsNothing) {
  int count = 0;
  StartRoutine(host, Ticker(&count));
  StopRoutine(RoutineId{});  // a handle whose routine never started or already ended
  Frames(3);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(RoutineScheduler::Get().Count(), 1u);
}

TEST_F(RoutineTest, ARoutineThatThrowsIsLoggedAndEndsAlone) {
  int count = 0;
  StartRoutine(host, Ticker(&count));
  RoutineId bad = StartRoutine(host, []() -> Routine {
    co_await NextFrame{};
    throw std::runtime_error("boom");
  }());
  RoutineId badCondition = StartRoutine(host, []() -> Routine {
    co_await WaitUntil{[]() -> bool { throw std::runtime_error("bad condition"); }};
    Mark("never");
  }());
  // Neither exception may escape Engine::Frame, whether thrown by a routine's body or by its wait
  // condition.
  EXPECT_NO_THROW(Frames(3));
  EXPECT_FALSE(RoutineScheduler::Get().IsRunning(bad));
  EXPECT_FALSE(RoutineScheduler::Get().IsRunning(badCondition));
  EXPECT_EQ(count, 4);  // the others went on
  EXPECT_TRUE(gLog.empty());
}

TEST_F(RoutineTest, RoutinesStartedOrStoppedFromAConditionKeepTheOthersInStep) {
  int a = 0, b = 0;
  RoutineId ta = StartRoutine(host, Ticker(&a));
  // A condition that stops another routine and starts a new one while the scheduler walks its list.
  StartRoutine(host, [](RoutineId victim, Host* h, int* counter) -> Routine {
    WaitUntil meddle{[=] {  // named: see the GCC 12 note in Routine.h
      StopRoutine(victim);
      StartRoutine(h, Ticker(counter));
      return true;
    }};
    co_await meddle;
  }(ta, host, &b));
  // Started after the meddling routine, so a list changed in mid-walk could skip this one or
  // resume it twice; one entry per frame rules out both.
  StartRoutine(host, []() -> Routine {
    for (;;) {
      Mark("tail");
      co_await NextFrame{};
    }
  }());
  Frames(2);
  EXPECT_EQ(a, 2);  // resumed once in frame 1 before the condition stopped it
  EXPECT_EQ(b, 2);  // started in frame 1, resumed in frame 2
  EXPECT_EQ(gLog, (std::vector<std::string>{"tail@0", "tail@1", "tail@2"}));
}

}  // namespace
}  // namespace tb
