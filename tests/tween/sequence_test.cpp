/*
 * Drives sequences through the real engine loop at a fixed 60 frames per second and checks when
 * steps and callbacks happen. Expected times are therefore whole frame numbers: 0.25 s is frame 15
 * and 0.5 s is frame 30. Most cases build a chain, advance some frames, then compare node
 * transforms and a log of callbacks stamped with the frame they ran in. The fixture clears engine
 * and tweens before and after each case, because both are global.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"

namespace tb::tween {
namespace {

constexpr float kDt = 1.0f / 60.0f;

class SequenceTest : public ::testing::Test {
 protected:
  // The scene has to be loaded before the two nodes are created. Resetting first makes frame
  // numbers in the log count from the start of the test.
  void SetUp() override {
    Engine::Reset();
    Clear();
    log.clear();
    SceneManager::Register("Empty", [](Scene&) {});
    ASSERT_TRUE(SceneManager::LoadSceneNow("Empty"));
    a = CreateNode("a");
    b = CreateNode("b");
  }
  void TearDown() override {
    Clear();
    Engine::Reset();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Frame(kDt);
  }
  // The text is copied into the callback, but the frame number is read when it fires. The callback
  // also holds the fixture pointer, so TearDown clears the tweens while the log still exists.
  std::function<void()> Mark(std::string what) {
    return [this, what] { log.push_back(what + "@" + std::to_string(Time::frameCount())); };
  }
  std::vector<std::string> log;
  Node* a = nullptr;
  Node* b = nullptr;
};

TEST_F(SequenceTest, StepsAndCallbacksRunAtTheirFrames) {
  Sequence s = NewSequence()
                   .AppendCallback(Mark("begin"))
                   .Append(LocalMoveX(a, 1, 0.5f).SetEase(Ease::Linear).OnComplete(Mark("move done")))
                   .Join(Scale(a, 2, 0.5f).SetEase(Ease::Linear))
                   .AppendInterval(0.25f)
                   .AppendCallback(Mark("after interval"))
                   .Append(LocalMoveY(a, 1, 0.25f).SetEase(Ease::Linear).OnStart(Mark("rise start")))
                   .InsertCallback(0.25f, Mark("quarter"))
                   .Insert(0.1f, LocalMoveX(b, 3, 0.2f).SetDelay(0.1f))
                   .OnComplete(Mark("done"));
  // Only the appended parts add up: 0.5 + 0.25 + 0.25. The joined scale runs beside the move, and
  // the insertions end by 0.4 s, inside the existing length.
  EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
  // Eleven frames are about 0.183 s, just short of the 0.2 s at which b starts to move.
  Frames(11);
  EXPECT_EQ(b->localPosition().x, 0);  // inserted at 0.1 with its own 0.1 delay: from 0.2 s
  Frames(4);
  EXPECT_NEAR(a->localPosition().x, 0.5f, 1e-3f);
  EXPECT_NEAR(a->localScale().x, 1.5f, 1e-3f);
  Frames(15);
  EXPECT_EQ(a->localPosition().x, 1);
  EXPECT_EQ(a->localScale(), (Vec3{2, 2, 2}));
  // Frame 45 is 0.75 s, where the rise begins, so y is still at its start although OnStart has
  // already fired.
  Frames(15);
  EXPECT_EQ(b->localPosition().x, 3);
  EXPECT_NEAR(a->localPosition().y, 0, 1e-5f);
  Frames(15);
  EXPECT_EQ(a->localPosition().y, 1);
  // Order follows the timeline, not the order of the calls: "quarter" was added late yet comes
  // before "move done". At frame 45 the two entries share a time and keep the order in which they
  // were added.
  EXPECT_EQ(log, (std::vector<std::string>{"begin@1", "quarter@15", "move done@30", "after interval@45",
                                           "rise start@45", "done@60"}));
  EXPECT_FALSE(s.IsActive());
  EXPECT_EQ(ActiveCount(), 0);  // its steps went with it
}

TEST_F(SequenceTest, LaterStepsStartWhereEarlierOnesEnded) {
  std::vector<float> mid;
  NewSequence()
      .Append(LocalMoveX(a, 1, 0.5f))
      .Append(LocalMoveX(a, 3, 0.5f).SetEase(Ease::Linear))
      .InsertCallback(0.75f, [&] { mid.push_back(a->localPosition().x); });
  Frames(60);
  ASSERT_EQ(mid.size(), 1u);
  // The second move reads its start when it begins, at x = 1, so halfway to 3 is 2. Reading it at
  // creation would give 0 to 3 and a middle of 1.5.
  EXPECT_NEAR(mid[0], 2, 1e-3f);
  EXPECT_EQ(a->localPosition().x, 3);
}

TEST_F(SequenceTest, NestedSequencesAndDelayedCallSteps) {
  // Both prepends shift the inner sequence by 0.25 s in total. Its callback moves from 0.25 to 0.5
  // s, frame 30, and its end from 0.5 to 0.75 s. The delayed call then fires 0.25 s later, at
  // frame 60.
  Sequence inner = NewSequence().AppendInterval(0.25f).AppendCallback(Mark("inner")).Append(LocalMoveX(a, 1, 0.25f));
  NewSequence()
      .PrependInterval(0.1f)
      .Append(inner)
      .Append(DelayedCall(0.25f, Mark("delayed")))
      .AppendCallback(Mark("outer end"))
      .PrependInterval(0.15f);  // everything so far moves 0.15 s later
  Frames(60);
  EXPECT_EQ(log, (std::vector<std::string>{"inner@30", "delayed@60", "outer end@60"}));
  EXPECT_EQ(a->localPosition().x, 1);
}

TEST_F(SequenceTest, YoyoAndRestartLoops) {
  int begins = 0;
  Sequence yoyo = NewSequence()
                      .AppendCallback([&] { ++begins; })
                      .Append(LocalMoveX(a, 2, 0.5f).SetEase(Ease::Linear))
                      .SetLoops(2, LoopType::Yoyo);
  // At 0.75 s the yoyo is halfway through its return from 2, hence x = 1.
  Frames(45);
  EXPECT_NEAR(a->localPosition().x, 1, 1e-3f);
  Frames(15);
  EXPECT_EQ(a->localPosition().x, 0);  // came back
  EXPECT_FALSE(yoyo.IsActive());

  NewSequence()
      .AppendCallback([&] { ++begins; })
      .Append(LocalMoveY(b, 2, 0.5f).SetEase(Ease::Linear))
      .SetLoops(3, LoopType::Restart);
  // Forty frames are 0.667 s, which is 0.167 s into the second run: a third of the way to 2.
  Frames(40);
  EXPECT_NEAR(b->localPosition().y, 0.6667f, 1e-3f);  // second run, from the start again
  Frames(50);
  EXPECT_EQ(b->localPosition().y, 2);
  EXPECT_EQ(begins, 2 + 3);  // yoyo: out and back through the start; restart: every loop
}

TEST_F(SequenceTest, KeptSequenceRestartsAndPlaysBackwards) {
  int hits = 0;
  // With auto-kill off the handle stays usable after completion, which everything below depends
  // on.
  Sequence s = NewSequence()
                   .Append(LocalMoveX(a, 1, 0.25f).SetEase(Ease::Linear))
                   .AppendCallback([&] { ++hits; })
                   .Append(LocalMoveX(a, 2, 0.25f).SetEase(Ease::Linear))
                   .SetAutoKill(false);
  Frames(30);
  EXPECT_EQ(a->localPosition().x, 2);
  EXPECT_TRUE(s.IsComplete());
  s.PlayBackwards();
  Frames(30);
  EXPECT_EQ(a->localPosition().x, 0);
  EXPECT_EQ(hits, 2);  // the callback also fires when passed going back
  s.Restart();
  EXPECT_EQ(a->localPosition().x, 0);
  Frames(30);
  EXPECT_EQ(a->localPosition().x, 2);
  EXPECT_EQ(hits, 3);
  // Rewind jumps back over the callback without firing it: hits is still 3 after this and the
  // plain Complete.
  s.Rewind();
  EXPECT_EQ(a->localPosition().x, 0);
  s.Complete();
  EXPECT_EQ(a->localPosition().x, 2);
  EXPECT_EQ(hits, 3);  // Complete runs inner callbacks only when asked
  s.Rewind();
  s.Complete(true);
  EXPECT_EQ(hits, 4);
}

TEST_F(SequenceTest, AStepWhoseTargetDiesIsSkippedAndALinkedSequenceEndsSilently) {
  // The step for a is dropped without its OnComplete, but its 0.25 s stay on the timeline, so
  // "end" still comes at 0.5 s, frame 30.
  NewSequence()
      .Append(LocalMoveX(a, 1, 0.25f).OnComplete(Mark("a moved")))
      .Append(LocalMoveX(b, 1, 0.25f))
      .AppendCallback(Mark("end"));
  Node* owner = CreateNode("owner");
  // A destroyed link owner ends the sequence before its callback is due, and OnKill stays quiet
  // too.
  NewSequence().AppendInterval(0.5f).AppendCallback(Mark("linked")).SetLink(owner).OnKill(Mark("linked killed"));
  Destroy(a);
  Destroy(owner);
  Frames(40);
  EXPECT_EQ(log, std::vector<std::string>{"end@30"});
  EXPECT_EQ(b->localPosition().x, 1);
}

TEST_F(SequenceTest, KillByTargetReachesIntoSequencesAndStepsCannotBeAddedOnceRunning) {
  Sequence s = NewSequence().Append(LocalMoveX(a, 1, 0.5f)).Join(LocalMoveX(b, 1, 0.5f)).AppendCallback(Mark("end"));
  Frames(10);
  s.Append(LocalMoveY(a, 5, 0.1f));  // refused: it has started
  EXPECT_FLOAT_EQ(s.Duration(), 0.5f);
  const float ax = a->localPosition().x;
  // Only the step that moves a is counted and removed. The sequence keeps running, so b still
  // arrives and "end" fires on time.
  EXPECT_EQ(Kill(a), 1);
  Frames(30);
  // Exact comparison shows that no later frame wrote to a, not even by a rounding error.
  EXPECT_EQ(a->localPosition().x, ax);
  EXPECT_EQ(b->localPosition().x, 1);
  EXPECT_EQ(log, std::vector<std::string>{"end@30"});
}

}  // namespace
}  // namespace tb::tween
