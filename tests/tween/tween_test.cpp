/*
 * Exercises single tweens from creation to removal: easing, delays, loops, relative and from
 * modes, rotation, colours, callbacks, handles and cleanup. Each test makes tweens, steps the
 * engine by whole frames of 1/60 s and compares the target with a value worked out by hand. A
 * half-second tween therefore ends on frame 30. Engine, time scale and the tween list are global
 * state, which is why the fixture resets around every test.
 */
#include "engine/tween/Tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace tb::tween {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// A minimal colour target. It shows that the colour tweens work on a component through the
// IColorTarget interface alone, with no knowledge of its class.
class Tint : public Component, public IColorTarget {
  TB_COMPONENT(Tint)
 public:
  Color color = Color::White();
  Color GetColor() const override { return color; }
  void SetColor(Color c) override { color = c; }
};

class TweenTest : public ::testing::Test {
 protected:
  // No frame runs here, so Time::frameCount() in a test equals the number of frames that test has
  // stepped. Several tests compare against it directly.
  void SetUp() override {
    Engine::Reset();
    Clear();
    SceneManager::Register("Empty", [](Scene&) {});
    ASSERT_TRUE(SceneManager::LoadSceneNow("Empty"));
    node = CreateNode("n");
  }
  void TearDown() override {
    Clear();
    Engine::Reset();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Frame(kDt);
  }
  Node* node = nullptr;
};

TEST_F(TweenTest, MoveUsesOutQuadByDefaultAndLandsExactlyOnTheLastFrame) {
  int completes = 0;
  Tween t = Move(node, {4, 2, 0}, 0.5f).OnComplete([&] { ++completes; });
  EXPECT_EQ(DefaultEase(), Ease::OutQuad);
  Frames(15);
  EXPECT_NEAR(node->position().x, 3.0f, 1e-3f);  // OutQuad(0.5) = 0.75
  // One frame short of the end: the tween must neither finish early nor drop out of play.
  Frames(14);
  EXPECT_EQ(completes, 0);
  EXPECT_TRUE(t.IsPlaying());
  // The thirtieth frame must finish it although 1/60 has no exact float form, and the final
  // position is compared exactly.
  Frames(1);
  EXPECT_EQ(node->position(), (Vec3{4, 2, 0}));
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(t.IsActive());  // killed once complete
  Frames(5);
  EXPECT_EQ(completes, 1);
}

// Several tweens run on one node at once, and each may write only its own axis. If one wrote the
// whole vector, it would undo the others. At frame 30 y is halfway, -1.5, while x has already
// arrived.
TEST_F(TweenTest, AxisTweensLeaveTheOtherAxesToOthers) {
  LocalMoveX(node, 2, 0.5f).SetEase(Ease::Linear);
  LocalMoveY(node, -3, 1.0f).SetEase(Ease::Linear);
  ScaleY(node, 3, 0.5f);
  Frames(30);
  EXPECT_NEAR(node->localPosition().x, 2, 1e-4f);
  EXPECT_NEAR(node->localPosition().y, -1.5f, 1e-3f);
  EXPECT_EQ(node->localScale(), (Vec3{1, 3, 1}));
  Frames(30);
  EXPECT_NEAR(node->localPosition().y, -3, 1e-4f);
  EXPECT_NEAR(node->localPosition().x, 2, 1e-4f);
}

// Three tweens separate the clocks. The first waits 0.25 s of game time, the second ignores the
// time scale, and the third runs at double speed and so needs 0.25 s instead of 0.5 s.
TEST_F(TweenTest, DelayTimeScaleRealTimeAndSpeed) {
  std::vector<int64_t> starts;
  LocalMoveX(node, 1, 0.5f).SetDelay(0.25f).SetEase(Ease::Linear).OnStart([&] {
    starts.push_back(Time::frameCount());
  });
  Node* real = CreateNode("real");
  Tween r = LocalMoveX(real, 1, 0.5f).SetUpdate(true);
  Node* fast = CreateNode("fast");
  LocalMoveX(fast, 1, 0.5f).SetSpeed(2);
  Frames(10);
  node->SetLocalPosition({-1, 0, 0});  // the start value is read when the delay ends
  Frames(5);
  EXPECT_EQ(starts, std::vector<int64_t>{15});
  // The delay ends in this frame, so OnStart has fired but the node still stands at the start
  // value just read.
  EXPECT_NEAR(node->localPosition().x, -1, 1e-4f);
  // Time stops right as the first tween begins. The 30 frozen frames finish the real-time tween
  // only, since it needs 30 in all and has had 15.
  Time::SetTimeScale(0);
  Frames(30);
  EXPECT_NEAR(node->localPosition().x, -1, 1e-4f);  // frozen game time
  EXPECT_FALSE(r.IsActive());                       // real time went on
  EXPECT_EQ(real->localPosition().x, 1);
  EXPECT_EQ(fast->localPosition().x, 1);  // done in 15 frames
  Time::SetTimeScale(1);
  Frames(15);
  // Fifteen more frames are half of the 0.5 s move from -1 to 1, which is 0. Any progress made
  // while frozen would show up here.
  EXPECT_NEAR(node->localPosition().x, 0, 1e-4f);
}

struct LoopCase {
  const char* name;
  int loops;
  LoopType type;
  float mid;  // x at 0.75 s
  float end;
  int steps;
};

TEST_F(TweenTest, LoopsEndWhereTheirTypeSays) {
  const LoopCase cases[] = {
      {"restart x2", 2, LoopType::Restart, 0.5f, 1, 2},
      {"yoyo x2", 2, LoopType::Yoyo, 0.5f, 0, 2},
      {"yoyo x3", 3, LoopType::Yoyo, 0.5f, 1, 3},
      {"incremental x3", 3, LoopType::Incremental, 1.5f, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The node is shared by all cases, and each one leaves it at a different end, so the start
    // must be set again.
    node->SetLocalPosition({});
    int steps = 0, completes = 0;
    LocalMoveX(node, 1, 0.5f)
        .SetEase(Ease::Linear)
        .SetLoops(c.loops, c.type)
        .OnStepComplete([&] { ++steps; })
        .OnComplete([&] { ++completes; });
    Frames(45);
    EXPECT_NEAR(node->localPosition().x, c.mid, 1e-3f);
    // A loop lasts 30 frames, and 45 have already run: two loops need 15 more, three need 45.
    Frames(30 * c.loops - 45);
    EXPECT_NEAR(node->localPosition().x, c.end, 1e-4f);
    // The last loop counts as a step as well, so x3 reports three steps but a single completion.
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(ActiveCount(), 0);
  }
}

TEST_F(TweenTest, EndlessLoopsKeepGoingAndCannotBeCompleted) {
  int completes = 0;
  Tween t = Scale(node, 0.8f, 0.5f).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::InSine).OnComplete([&] { ++completes; });
  // 600 frames are 10 s, or 20 loops of 0.5 s. Twenty is even, so the yoyo is back at scale 1.
  Frames(600);
  // An endless tween has no end to jump to, so the call leaves it playing and does not fire
  // OnComplete. Its duration reads -1 for the same reason.
  t.Complete();
  EXPECT_TRUE(t.IsPlaying());
  EXPECT_EQ(t.Duration(), -1);
  EXPECT_EQ(t.CompletedLoops(), 20);
  EXPECT_NEAR(node->localScale().x, 1.0f, 1e-3f);  // an even number of half-swings
  EXPECT_EQ(completes, 0);
}

TEST_F(TweenTest, RelativeAndFrom) {
  node->SetLocalPosition({1, 1, 0});
  // The target is an offset here: {1, 1, 0} + {2, 0, 0} gives {3, 1, 0}.
  LocalMove(node, {2, 0, 0}, 0.5f).SetRelative();
  Frames(30);
  EXPECT_EQ(node->localPosition(), (Vec3{3, 1, 0}));
  // From swaps the ends: the given value becomes the start, and the scale the node had, 1, becomes
  // the goal.
  Scale(node, 0.0f, 0.5f).From();
  EXPECT_EQ(node->localScale(), (Vec3{0, 0, 0}));  // sent to the from value at once
  Frames(30);
  EXPECT_EQ(node->localScale(), (Vec3{1, 1, 1}));
}

TEST_F(TweenTest, IntTweenStepsThroughWholeNumbersAndFloatReportsEveryStep) {
  std::vector<int> ints;
  std::vector<float> floats;
  // The setter is called only when the whole number changes. Thirty steps thus give six calls,
  // where the float version reports all thirty.
  Int(0, 5, 0.5f, [&](int v) { ints.push_back(v); }).SetEase(Ease::Linear);
  Float(10, 20, 0.5f, [&](float v) { floats.push_back(v); }).SetEase(Ease::Linear);
  // Ten frames more than needed, to show that neither setter is called after the end.
  Frames(40);
  EXPECT_EQ(ints, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  ASSERT_EQ(floats.size(), 30u);
  EXPECT_TRUE(std::is_sorted(floats.begin(), floats.end()));
  EXPECT_EQ(floats.back(), 20);
  std::vector<int> down;
  Int(160, 100, 0.1f, [&](int v) { down.push_back(v); });
  Frames(10);
  EXPECT_EQ(down.back(), 100);
  // Sorted when read from the back means the values never rise on the way down.
  EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend()));
}

TEST_F(TweenTest, JumpArcsPeakAtTheirPowerAboveTheLine) {
  float peak = -1;
  // The arguments after the target are height, number of hops and duration. Halfway, at x = 1, the
  // line is at -0.5 and the node at 1.0, so the height above the line is 1.5.
  Jump(node, {2, -1, 0}, 1.5f, 1, 1.0f).SetEase(Ease::Linear).OnUpdate([&] {
    // Height above the straight line from (0, 0) to (2, -1).
    const float line = -0.5f * node->position().x;
    peak = std::max(peak, node->position().y - line);
    EXPECT_NEAR(node->position().x, 2 * Time::frameCount() / 60.0f, 1e-3f);  // x moves evenly
  });
  Frames(60);
  EXPECT_NEAR(peak, 1.5f, 1e-3f);
  EXPECT_EQ(node->position(), (Vec3{2, -1, 0}));

  Node* hopper = CreateNode("hopper");
  std::vector<float> ys;
  // Two hops share the second, so each takes 30 frames. Entry 14 is the fifteenth update, 0.25 s,
  // the top of the first hop.
  LocalJump(hopper, {4, 0, 0}, 1, 2, 1.0f).SetEase(Ease::Linear).OnUpdate([&] {
    ys.push_back(hopper->localPosition().y);
  });
  Frames(60);
  ASSERT_EQ(ys.size(), 60u);
  EXPECT_NEAR(ys[14], 1, 1e-3f);  // first hop peaks at a quarter
  EXPECT_NEAR(ys[29], 0, 1e-3f);  // lands between hops
  EXPECT_NEAR(ys[44], 1, 1e-3f);
  EXPECT_EQ(hopper->localPosition(), (Vec3{4, 0, 0}));
}

TEST_F(TweenTest, RotationTakesTheShortWayUnlessToldToGoBeyond360) {
  struct Case {
    float from, to;
    RotateMode mode;
    float mid, end;
  };
  // Fast turns by the shorter arc: 350 to 10 goes up 20 degrees through 360, and 103 to -103 goes
  // up 154 through 180. FastBeyond360 goes through the numbers as given, so the same pair passes
  // 0. Middle angles are not wrapped, and the end reads back exactly as requested, even for 0 to
  // 360, where Fast does not turn at all.
  const Case cases[] = {
      {350, 10, RotateMode::Fast, 360, 10},          {10, 350, RotateMode::Fast, 0, 350},
      {0, 720, RotateMode::FastBeyond360, 360, 720}, {103, -103, RotateMode::FastBeyond360, 0, -103},
      {103, -103, RotateMode::Fast, 180, -103},      {0, 360, RotateMode::Fast, 0, 360},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    node->SetLocalEulerAngles({0, 0, c.from});
    LocalRotate(node, {0, 0, c.to}, 1, c.mode).SetEase(Ease::Linear);
    Frames(30);
    EXPECT_NEAR(node->localEulerAngles().z, c.mid, 1e-2f);
    Frames(30);
    EXPECT_NEAR(node->localEulerAngles().z, c.end, 1e-3f);
  }
}

TEST_F(TweenTest, ColoursOfAnyTargetAndGetterSetterValues) {
  Tint* tint = node->AddComponent<Tint>();
  ColorTo(tint, Color{1, 0, 0, 1}, 0.5f).SetEase(Ease::Linear);
  // The delay equals the length of the colour tween, so the fade takes over when that one ends and
  // starts from its final alpha of 1.
  Fade(tint, 0.0f, 0.5f).SetDelay(0.5f).SetEase(Ease::Linear);
  float orthoSize = 6;
  To([&] { return orthoSize; }, [&](float v) { orthoSize = v; }, 7, 1).SetEase(Ease::Linear);
  Color label = Color::Black();
  // The getter and setter form needs no target object. Only alpha changes, so the black stays
  // black.
  Fade([&] { return label; }, [&](Color c) { label = c; }, 0.5f, 0.5f).SetEase(Ease::Linear);
  Frames(30);
  EXPECT_EQ(tint->color.g, 0);
  EXPECT_NEAR(tint->color.a, 1, 1e-5f);  // the fade has just begun
  EXPECT_NEAR(orthoSize, 6.5f, 1e-3f);
  EXPECT_EQ(label, (Color{0, 0, 0, 0.5f}));
  Frames(15);
  EXPECT_NEAR(tint->color.a, 0.5f, 1e-3f);
  EXPECT_EQ(tint->color.r, 1);  // fading leaves the colour alone
  EXPECT_TRUE(IsTweening(tint));
  // Just the fade is left to kill, as the colour tween finished at frame 30 and was removed.
  EXPECT_EQ(Kill(tint), 1);
  EXPECT_FALSE(IsTweening(tint));
}

TEST_F(TweenTest, ADestroyedTargetEndsItsTweensSilently) {
  int calls = 0;
  Tint* tint = node->AddComponent<Tint>();
  Move(node, {5, 0, 0}, 0.5f).OnUpdate([&] { ++calls; }).OnComplete([&] { ++calls; }).OnKill([&] { ++calls; });
  Fade(tint, 0, 0.5f).OnComplete([&] { ++calls; });
  Node* owner = CreateNode("owner");
  DelayedCall(0.3f, [&] { ++calls; }).SetLink(owner).OnKill([&] { ++calls; });
  Frames(5);
  // All five calls are updates of the move. The fade and the delayed call have nothing to report
  // yet.
  ASSERT_EQ(calls, 5);
  Destroy(node);
  Destroy(owner);
  Frames(1);  // the objects live to the end of this frame
  // One last update came from the frame in which the objects were destroyed. From then on neither
  // OnComplete nor OnKill may run, whether the tween acted on the object or was only linked to it.
  EXPECT_EQ(calls, 6);
  Frames(60);
  EXPECT_EQ(calls, 6);
  EXPECT_EQ(ActiveCount(), 0);
}

TEST_F(TweenTest, KeptTweenCanBeRestartedAndPlayedBackwards) {
  int completes = 0, starts = 0;
  Tween t =
      LocalMoveX(node, 2, 0.5f).SetEase(Ease::Linear).SetAutoKill(false).OnStart([&] { ++starts; }).OnComplete([&] {
        ++completes;
      });
  Frames(30);
  ASSERT_TRUE(t.IsActive());
  EXPECT_TRUE(t.IsComplete());
  EXPECT_FALSE(t.IsPlaying());
  // Playing forward from the end must not count as a second completion.
  t.PlayForward();  // already at the end
  Frames(1);
  EXPECT_EQ(completes, 1);

  t.PlayBackwards();
  Frames(15);
  EXPECT_NEAR(node->localPosition().x, 1, 1e-3f);
  EXPECT_TRUE(t.IsBackwards());
  // Five frames more than the way back needs, to show that it stops at the start and does not run
  // past it.
  Frames(20);
  EXPECT_EQ(node->localPosition().x, 0);
  EXPECT_FALSE(t.IsPlaying());
  EXPECT_TRUE(t.IsActive());  // stopping at the start kills nothing
  EXPECT_EQ(completes, 1);

  // Moving the node away shows that Restart uses the stored start of 0 and does not read the
  // position again.
  node->SetLocalPosition({7, 0, 0});
  t.Restart();
  EXPECT_EQ(node->localPosition().x, 0);  // back to the start it was made with
  Frames(30);
  EXPECT_EQ(node->localPosition().x, 2);
  EXPECT_EQ(completes, 2);
  // OnStart belongs to the first start only, so the restart adds no call.
  EXPECT_EQ(starts, 1);

  t.Rewind();
  EXPECT_EQ(node->localPosition().x, 0);
  EXPECT_FALSE(t.IsPlaying());
  // The argument is a time in seconds: 0.25 of 0.5 s puts x halfway to 2. It takes effect at once,
  // with no frame in between.
  t.Goto(0.25f);
  EXPECT_NEAR(node->localPosition().x, 1, 1e-5f);
  t.Kill();
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, CompleteKillAndStaleHandles) {
  std::vector<std::string> log;
  Tween a =
      LocalMoveX(node, 3, 1).OnComplete([&] { log.push_back("a done"); }).OnKill([&] { log.push_back("a killed"); });
  Tween b = DelayedCall(1, [&] { log.push_back("b done"); }).OnKill([&] { log.push_back("b killed"); });
  Frames(1);
  a.Complete();
  EXPECT_EQ(node->localPosition().x, 3);
  b.Kill();
  // Completing runs OnComplete first and OnKill after it, while a plain kill skips OnComplete.
  EXPECT_EQ(log, (std::vector<std::string>{"a done", "a killed", "b killed"}));

  // A stale handle does nothing, even when its slot is reused.
  Tween c = LocalMoveY(node, 1, 0.5f);
  a.Kill();
  b.Pause();
  // Chained setters must also be harmless on a stale handle, otherwise they would change the tween
  // that now uses the slot.
  a.SetEase(Ease::InBack).SetLoops(3);
  EXPECT_TRUE(c.IsPlaying());
  EXPECT_FALSE(Tween().IsActive());
  // Kill(true) moves the target to its end before removal, so y is 1 although no frame has run.
  c.Kill(true);
  EXPECT_EQ(node->localPosition().y, 1);
  EXPECT_EQ(ActiveCount(), 0);
}

TEST_F(TweenTest, CallbacksMayKillRestartOrStartTweens) {
  int restarts = 0, later = 0;
  Tween self;
  // The handle is declared first because the callback refers to it. Auto-kill is off so that
  // Restart finds the tween alive.
  self = LocalMoveX(node, 1, 0.1f).SetAutoKill(false).OnComplete([&] {
    if (++restarts < 3) self.Restart();
  });
  Node* other = CreateNode("other");
  DelayedCall(0.05f, [&] {
    // Made during the tween pass: first stepped next frame.
    LocalMoveX(other, 1, kDt).SetEase(Ease::Linear).OnComplete([&] { later = static_cast<int>(Time::frameCount()); });
  });
  DelayedCall(0.2f, [] { KillAll(); });
  // An exception thrown inside a callback must not leave the frame loop or stop the other tweens.
  DelayedCall(0.1f, [] { throw std::runtime_error("a failing step"); }).SetLink(other);
  EXPECT_NO_THROW(Frames(30));
  EXPECT_EQ(later, 4);     // made in frame 3
  // Runs end at frames 6 and 12. The restart at frame 12 begins a third run, but KillAll falls due
  // in that same frame.
  EXPECT_EQ(restarts, 2);  // the third run was cut by KillAll at 0.2 s
  EXPECT_EQ(ActiveCount(), 0);
}

TEST_F(TweenTest, SceneChangeKillsEveryTween) {
  int fired = 0;
  Node* kept = CreateNode("kept");
  // Keeping the node across scenes shows that the scene change itself ends its tween, not the loss
  // of the target.
  SceneManager::DontDestroyOnLoad(kept);
  DelayedCall(0.5f, [&] { ++fired; });
  DelayedCall(
      0.5f, [&] { ++fired; }, true);
  LocalMoveX(kept, 1, 1).OnComplete([&] { ++fired; });
  Frames(1);
  EXPECT_EQ(ActiveCount(), 3);
  SceneManager::LoadScene("Empty");
  // LoadScene is only a request, and this frame carries it out.
  Frames(1);
  EXPECT_EQ(ActiveCount(), 0);
  const float x = kept->localPosition().x;
  // Ninety frames are 1.5 s, longer than any of the three would have needed, so a survivor would
  // have fired or moved the node.
  Frames(90);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(kept->localPosition().x, x);
}

TEST_F(TweenTest, DelayedCallsOnGameOrRealTime) {
  std::vector<std::string> log;
  DelayedCall(0.5f, [&] { log.push_back("game@" + std::to_string(Time::frameCount())); });
  DelayedCall(
      0.5f, [&] { log.push_back("real@" + std::to_string(Time::frameCount())); }, true);
  // Set after the calls were made, so the scale must apply frame by frame. Half a second of game
  // time then takes 60 frames, while the real-time call still needs 30.
  Time::SetTimeScale(0.5f);
  Frames(60);
  EXPECT_EQ(log, (std::vector<std::string>{"real@30", "game@60"}));
}

TEST_F(TweenTest, CallsDueInTheSameFrameRunInTheOrderTheyWereMade) {
  // With four freed slots and six new calls, the order of slots need not match the order of
  // creation, and the order of creation has to win.
  for (int i = 0; i < 4; ++i) DelayedCall(1, [] {}).Kill();  // leaves reusable slots behind
  std::string order;
  for (char c : std::string("abcdef")) DelayedCall(0.25f, [&order, c] { order += c; });
  Frames(15);
  EXPECT_EQ(order, "abcdef");
}

}  // namespace
}  // namespace tb::tween
