#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/Renderer2D.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiEvents.h"
#include "game/actors/CameraMovement.h"
#include "game/actors/ChallengePlayer.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/OrthoCamera.h"
#include "game/foundation/DataManager.h"
#include "tests/foundation/TestSupport.h"

namespace tb {
namespace {

constexpr float kEps = 1e-3f;
constexpr float kAspect = 540.0f / 960.0f;
// Pixels per world unit on the 960-pixel-high screen at size 5.
constexpr float kPpuAt5 = 96;
const Vec2 kCentre{270, 480};

void ExpectNear(Vec3 a, Vec3 b, float eps = kEps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

ChallengeLevelScriptable Level(int x, int y, ChallengeType type = ChallengeType::KILL_ALL_ENEMIES) {
  ChallengeLevelScriptable l;
  l.challengeType = type;
  l.xNumFloor = x;
  l.yNumFloor = y;
  return l;
}

InputEvent Finger(InputEvent::Type type, int id, Vec2 p) { return {type, id, p, {}}; }

class CameraMovementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    Input::Reset();
    UiEvents::Reset();
    tween::Clear();
    Screen::SetSize(540, 960);
    Engine::hooks().beginFrame = [] {
      Input::BeginFrame();
      UiEvents::Process();
    };
    SceneManager::Register("Battle", [](Scene&) {});
    ASSERT_TRUE(SceneManager::LoadSceneNow("Battle"));
    ctrl = CreateNode("ChallengeCoreGameManager")->AddComponent<ChallengeCoreGameManager>();
    data = std::make_unique<DataManager>(store);
    builder = CreateNode("ChallengeLevelManager")->AddComponent<ChallengeLevelManager>();
    builder->dataManager = data.get();
    ortho = OrthoCamera::CreateMain();
    ortho->node()->SetPosition({0, 0, -10});
    ortho->orthographicSize = 5;
    cam = ortho->node()->AddComponent<CameraMovement>();
    Frame();  // Start
  }
  void TearDown() override {
    tween::Clear();
    Engine::hooks().beginFrame = nullptr;
    Engine::Reset();
    Input::Reset();
    UiEvents::Reset();
    Screen::Reset();
  }

  static void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) Engine::Frame(1.0f / 60.0f);
  }
  static void Send(InputEvent e) {
    Input::Enqueue(e);
    Frame();
  }
  // Player control over a tall, wide tower.
  void GiveControl(float size = 5) {
    cam->minX = -10;
    cam->maxX = 10;
    cam->minY = -6;
    cam->maxY = 20;
    ortho->orthographicSize = size;
    cam->isStart = true;
    cam->isFollowTarget = false;
    cam->startControlCam = true;
  }
  ChallengePlayer* MakeHero(Vec3 at) {
    auto* hero = CreateNode("Hero")->AddComponent<ChallengePlayer>();
    hero->node()->SetPosition(at);
    return hero;
  }
  Data& record() { return *data->dataSaved; }

  testing::MapStore store;
  std::unique_ptr<DataManager> data;
  ChallengeCoreGameManager* ctrl = nullptr;
  ChallengeLevelManager* builder = nullptr;
  OrthoCamera* ortho = nullptr;
  CameraMovement* cam = nullptr;
};

TEST_F(CameraMovementTest, SceneStartValuesLeaveTheCameraIdle) {
  EXPECT_EQ(CameraMovement::instance, cam);
  EXPECT_EQ(cam->cam.get(), ortho);
  EXPECT_FALSE(cam->isStart);
  EXPECT_FALSE(cam->isFollowTarget);
  EXPECT_TRUE(cam->startControlCam);
  EXPECT_TRUE(cam->canZoom);
  EXPECT_FLOAT_EQ(cam->minZoom, 5);
  EXPECT_FLOAT_EQ(cam->maxZoom, 8);
  EXPECT_FLOAT_EQ(cam->followSpeed, 2);
  EXPECT_NEAR(cam->aspect(), kAspect, 1e-6f);

  // Idle: a drag does nothing while isStart is false.
  Send(InputEvent::Press(kCentre));
  Send(InputEvent::Move(kCentre + Vec2{200, 100}));
  ExpectNear(cam->position(), {0, 0, -10});
}

TEST_F(CameraMovementTest, WhereZoomIsOffTheWheelGivesAShortElasticNudgeAndTheSizeComesBack) {
  GiveControl(5);
  cam->canZoom = false;
  Send(InputEvent::Scroll({0, 1}));
  EXPECT_EQ(cam->zoomBounces, 1);
  Frame(3);
  EXPECT_GT(ortho->orthographicSize, 5.05f);  // the give is seen
  Send(InputEvent::Scroll({0, -1}));          // a nudge already running is not stacked
  EXPECT_EQ(cam->zoomBounces, 1);
  Frame(60);
  EXPECT_NEAR(ortho->orthographicSize, 5, 1e-4f);
  Send(InputEvent::Scroll({0, -1}));
  EXPECT_EQ(cam->zoomBounces, 2);
  Frame(60);
  EXPECT_NEAR(ortho->orthographicSize, 5, 1e-4f);

  // Where zoom is on, the wheel zooms and nothing bounces.
  cam->canZoom = true;
  Send(InputEvent::Scroll({0, 3}));
  EXPECT_EQ(cam->zoomBounces, 2);
  EXPECT_NEAR(ortho->orthographicSize, 6, 1e-4f);
}

TEST_F(CameraMovementTest, BoundsTableOverGridSizes) {
  struct Case {
    int x, y;
    ChallengeType type;
    float maxY, w;
    bool canZoom;
  };
  const float narrow = 6 * kAspect;  // 3.375
  const Case cases[] = {
      {1, 1, ChallengeType::KILL_ALL_ENEMIES, 6, narrow, false},     // 4.95 below the floor of 6
      {2, 2, ChallengeType::KILL_ALL_ENEMIES, 6.4f, narrow, false},  // 2.9 wide: narrower than the view
      {3, 2, ChallengeType::KILL_ALL_ENEMIES, 6.4f, 3.625f, true},
      {6, 4, ChallengeType::RESCUE_THE_GIRL, 9.3f, 5.8f, true},
      {4, 3, ChallengeType::KILL_GIANT_BOSS, 10.75f, 4.35f, true},     // the boss adds half the width
      {5, 3, ChallengeType::KILL_GIANT_RAINBOW, 7.85f, 5.075f, true},  // the rainbow boss does not
      {3, 8, ChallengeType::KILL_ALL_ENEMIES, 15.1f, 3.625f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << " x " << c.y);
    const CamLimit lim = CameraMovement::CamLimitOf(Level(c.x, c.y, c.type), kAspect);
    EXPECT_FLOAT_EQ(lim.minY, -6);
    EXPECT_NEAR(lim.maxY, c.maxY, 1e-4f);
    EXPECT_NEAR(lim.maxX, c.w, 1e-4f);
    EXPECT_FLOAT_EQ(lim.minX, -lim.maxX);
    EXPECT_EQ(lim.canZoom, c.canZoom);
  }
}

TEST_F(CameraMovementTest, BoundsComeFromTheSavedLevelAndTheFirstLevelLocksControl) {
  builder->challengeLevels = {Level(2, 2), Level(3, 2), Level(6, 4)};

  record().level = 1;
  cam->NewSetUpCamLimit();
  EXPECT_NEAR(cam->maxX, 3.625f, 1e-4f);
  EXPECT_TRUE(cam->canZoom);
  EXPECT_TRUE(cam->startControlCam);

  // Past the list: the drawn realLevel decides.
  record().level = 7;
  record().realLevel = 2;
  cam->NewSetUpCamLimit();
  EXPECT_NEAR(cam->maxX, 5.8f, 1e-4f);
  EXPECT_NEAR(cam->maxY, 9.3f, 1e-4f);
  EXPECT_TRUE(cam->startControlCam);

  // The first level: a narrow tower, no zoom and no player control.
  record().level = 0;
  cam->NewSetUpCamLimit();
  EXPECT_NEAR(cam->maxX, 6 * kAspect, 1e-4f);
  EXPECT_FALSE(cam->canZoom);
  EXPECT_FALSE(cam->startControlCam);

  // Challenge levels use challengeLevel and never lock control.
  cam->canZoom = true;
  cam->startControlCam = true;
  record().level = 0;
  record().challengeLevel = 2;
  cam->NewSetUpCamLimitChallenge();
  EXPECT_NEAR(cam->maxX, 5.8f, 1e-4f);
  EXPECT_TRUE(cam->canZoom);
  EXPECT_TRUE(cam->startControlCam);

  // Out of range: logged, bounds kept.
  record().challengeLevel = 9;
  cam->NewSetUpCamLimitChallenge();
  EXPECT_NEAR(cam->maxX, 5.8f, 1e-4f);
}

TEST_F(CameraMovementTest, ClampCameraAtAndBeyondTheLimits) {
  // A 6 x 4 tower: w = 5.8, maxY = 9.3. At size 5 the view is 2.8125 half wide.
  cam->SetUpCamLimit(Level(6, 4));
  struct Case {
    float size;
    Vec3 in, out;
  };
  const float xEdge = 5.8f - 5 * kAspect;  // 2.9875
  const Case cases[] = {
      {5, {1, 2, -10}, {1, 2, -10}},                    // inside
      {5, {xEdge, 4.3f, -10}, {xEdge, 4.3f, -10}},      // exactly at the corner
      {5, {9, 30, -10}, {xEdge, 4.3f, -10}},            // beyond right and top
      {5, {-9, -30, -7}, {-xEdge, -1, -7}},             // beyond left and bottom; z kept
      {8, {9, 30, -10}, {5.8f - 8 * kAspect, 2, -10}},  // taller than the bounds: held at minY + 8
  };
  for (const Case& c : cases) {
    ortho->orthographicSize = c.size;
    SCOPED_TRACE(::testing::Message() << "size " << c.size << " at " << c.in.x << ", " << c.in.y);
    ExpectNear(cam->ClampCamera(c.in), c.out);
    ExpectNear(cam->ClampCameraWithOrthoSize(c.in, c.size), c.out);
  }

  // The scripted moves clamp for size 5 whatever the current size.
  ortho->orthographicSize = 8;
  ExpectNear(cam->ClampCameraWithOrthoSize({9, 30, -10}, 5), {xEdge, 4.3f, -10});
}

TEST_F(CameraMovementTest, NarrowOrShortBoundsCentreAndHoldTheView) {
  cam->SetUpCamLimit(Level(2, 2));  // w = 6 x aspect, maxY = 6.4
  EXPECT_FALSE(cam->canZoom);

  ortho->orthographicSize = 5;
  ExpectNear(cam->ClampCamera({4, 0, -10}), {kAspect, 0, -10});
  ortho->orthographicSize = 6;  // the view is as wide as the bounds
  ExpectNear(cam->ClampCamera({4, 3, -10}), {0, 0.4f, -10});
  ortho->orthographicSize = 7;  // wider than the bounds: centred
  ExpectNear(cam->ClampCamera({-4, 0, -10}), {0, 1, -10});

  // Shorter than the view (12.4 < 2 x 7): y is held at minY + size.
  ExpectNear(cam->ClampCamera({0, 50, -10}), {0, 1, -10});
  ExpectNear(cam->ClampCamera({0, -50, -10}), {0, 1, -10});
}

TEST_F(CameraMovementTest, FollowsTheHeroAndStopsWhenTold) {
  cam->minX = -10;
  cam->maxX = 10;
  cam->minY = -6;
  cam->maxY = 20;
  ChallengePlayer* hero = MakeHero({2, 3, 0});
  const Vec3 goal{2.5f, 4.5f, -10};

  Frame(10);  // isStart still false: no follow
  ExpectNear(cam->position(), {0, 0, -10});

  cam->isStart = true;
  cam->isFollowTarget = true;
  float last = Distance(cam->position(), goal);
  for (int i = 0; i < 30; ++i) {
    Frame();
    const float d = Distance(cam->position(), goal);
    EXPECT_LT(d, last);
    last = d;
  }
  EXPECT_EQ(cam->targetTransform.get(), hero->node());
  Frame(600);
  ExpectNear(cam->position(), goal, 1e-2f);

  // The world is drawn through the camera.
  const RenderWorld& rw = SceneManager::active()->Service<RenderWorld>();
  EXPECT_NEAR(rw.camera.position.x, cam->position().x, 1e-6f);
  EXPECT_NEAR(rw.camera.position.y, cam->position().y, 1e-6f);
  EXPECT_FLOAT_EQ(rw.camera.orthographicSize, ortho->orthographicSize);

  // Handed to the player: the hero moves, the camera stays.
  cam->isFollowTarget = false;
  const Vec3 held = cam->position();
  hero->node()->SetPosition({-4, 8, 0});
  Frame(60);
  ExpectNear(cam->position(), held);

  // Following again, the follow stays inside the bounds.
  cam->isFollowTarget = true;
  hero->node()->SetPosition({30, 30, 0});
  Frame(900);
  ExpectNear(cam->position(), cam->ClampCamera({30.5f, 31.5f, -10}), 1e-2f);
}

TEST_F(CameraMovementTest, DragKeepsTheWorldPointUnderTheFinger) {
  GiveControl();
  // One finger: 96 px is one world unit at size 5.
  Send(Finger(InputEvent::Type::TouchDown, 0, kCentre));
  const Vec3 grabbed = cam->touchStart;
  ExpectNear(grabbed, {0, 0, 0});
  Send(Finger(InputEvent::Type::TouchMove, 0, kCentre + Vec2{kPpuAt5, -2 * kPpuAt5}));
  ExpectNear(cam->position(), {-1, 2, -10});
  ExpectNear(cam->GetWorldPosition(0), grabbed);
  Send(Finger(InputEvent::Type::TouchMove, 0, kCentre + Vec2{kPpuAt5 / 2, -2 * kPpuAt5}));
  ExpectNear(cam->position(), {-0.5f, 2, -10});
  Send(Finger(InputEvent::Type::TouchUp, 0, kCentre));
  Frame(3);
  ExpectNear(cam->position(), {-0.5f, 2, -10});

  // The mouse does the same, and the drag stops at the bounds.
  Send(InputEvent::Press(kCentre));
  Send(InputEvent::Move(kCentre + Vec2{-kPpuAt5, 0}));
  ExpectNear(cam->position(), {0.5f, 2, -10});
  Send(InputEvent::Move(kCentre + Vec2{-20 * kPpuAt5, 0}));
  ExpectNear(cam->position(), {10 - 5 * kAspect, 2, -10});
  Send(InputEvent::Release(kCentre));
  const Vec3 after = cam->position();
  Send(InputEvent::Move(kCentre + Vec2{300, 300}));  // hovering does not drag
  ExpectNear(cam->position(), after);

  // Locked control: nothing moves.
  cam->StopControlCam();
  Send(InputEvent::Press(kCentre));
  Send(InputEvent::Move(kCentre + Vec2{kPpuAt5, kPpuAt5}));
  ExpectNear(cam->position(), after);
  Send(InputEvent::Release(kCentre));
}

TEST_F(CameraMovementTest, DragStartedOnTheUiDoesNotPan) {
  GiveControl();
  UiLayers layers = CreateUiLayers();
  Node* panel = CreateUiNode("panel", layers.screens->node());
  GetRect(panel)->sizeDelta = {1080, 600};  // a band across the middle of the canvas
  panel->AddComponent<Image>();
  Frame();

  Send(InputEvent::Press(kCentre));
  Send(InputEvent::Move(kCentre + Vec2{kPpuAt5, 0}));
  Send(InputEvent::Move(kCentre + Vec2{kPpuAt5, 3 * kPpuAt5}));  // off the panel, still the UI's gesture
  ExpectNear(cam->position(), {0, 0, -10});
  Send(InputEvent::Release(kCentre));

  // Off the panel the world gets the drag.
  const Vec2 low{270, 100};
  Send(InputEvent::Press(low));
  Send(InputEvent::Move(low + Vec2{kPpuAt5, 0}));
  ExpectNear(cam->position(), {-1, 0, -10});
}

TEST_F(CameraMovementTest, HeldFingerDragsFromWhereItIsWhenControlArrives) {
  GiveControl();
  cam->isFollowTarget = true;  // no hero: the follow does nothing
  Send(Finger(InputEvent::Type::TouchDown, 0, kCentre));
  Send(Finger(InputEvent::Type::TouchMove, 0, kCentre + Vec2{3 * kPpuAt5, 0}));
  cam->isFollowTarget = false;
  Frame();
  ExpectNear(cam->position(), {0, 0, -10});
  Send(Finger(InputEvent::Type::TouchMove, 0, kCentre + Vec2{4 * kPpuAt5, 0}));
  ExpectNear(cam->position(), {-1, 0, -10});
}

TEST_F(CameraMovementTest, PinchFollowsTheDistanceRatioWithinLimits) {
  GiveControl(7);
  const Vec2 a = kCentre - Vec2{100, 0}, b = kCentre + Vec2{100, 0};
  Send(Finger(InputEvent::Type::TouchDown, 0, a));
  Send(Finger(InputEvent::Type::TouchDown, 1, b));
  EXPECT_FLOAT_EQ(ortho->orthographicSize, 7);

  // Spreading 200 -> 250 px zooms in by that ratio.
  Input::Enqueue(Finger(InputEvent::Type::TouchMove, 0, a - Vec2{25, 0}));
  Send(Finger(InputEvent::Type::TouchMove, 1, b + Vec2{25, 0}));
  EXPECT_NEAR(ortho->orthographicSize, 7 * 200.0f / 250.0f, 1e-4f);
  EXPECT_FLOAT_EQ(cam->touchesPrevPosDifference, 200);
  EXPECT_FLOAT_EQ(cam->touchesCurPosDifference, 250);
  EXPECT_TRUE(cam->multiTouch);
  // Further out stops at minZoom.
  Input::Enqueue(Finger(InputEvent::Type::TouchMove, 0, a - Vec2{100, 0}));
  Send(Finger(InputEvent::Type::TouchMove, 1, b + Vec2{100, 0}));
  EXPECT_FLOAT_EQ(ortho->orthographicSize, 5);
  // Closing to 100 px zooms out, stopping at maxZoom.
  Input::Enqueue(Finger(InputEvent::Type::TouchMove, 0, kCentre - Vec2{60, 0}));
  Send(Finger(InputEvent::Type::TouchMove, 1, kCentre + Vec2{60, 0}));
  EXPECT_FLOAT_EQ(ortho->orthographicSize, 8);
  ExpectNear(cam->position(), {0, 2, -10});  // re-clamped for the bigger view: minY + 8

  // One finger lifts: no jump, and no drag until the next press.
  const Vec3 held = cam->position();
  Send(Finger(InputEvent::Type::TouchUp, 0, kCentre - Vec2{60, 0}));
  ExpectNear(cam->position(), held);
  ExpectNear(cam->touchStart, cam->GetWorldPosition(0));  // anchored on the remaining finger
  Send(Finger(InputEvent::Type::TouchMove, 1, kCentre + Vec2{200, 100}));
  ExpectNear(cam->position(), held);
  Send(Finger(InputEvent::Type::TouchUp, 1, kCentre + Vec2{200, 100}));

  // The next press drags again.
  Send(Finger(InputEvent::Type::TouchDown, 0, kCentre));
  EXPECT_FALSE(cam->multiTouch);
  Send(Finger(InputEvent::Type::TouchMove, 0, kCentre - Vec2{0, 60}));  // 60 px at size 8 is 1 unit
  ExpectNear(cam->position(), held + Vec3{0, 1, 0});
}

TEST_F(CameraMovementTest, LiftingTheFirstOfTwoFingersReanchorsOnTheOther) {
  GiveControl();
  cam->canZoom = false;  // no pinch: the remaining finger drags on
  const Vec2 a = kCentre - Vec2{100, 0}, b = kCentre + Vec2{150, 50};
  Send(Finger(InputEvent::Type::TouchDown, 0, a));
  Send(Finger(InputEvent::Type::TouchDown, 1, b));
  Send(Finger(InputEvent::Type::TouchMove, 1, b + Vec2{20, 0}));  // two fingers: no drag
  ExpectNear(cam->position(), {0, 0, -10});
  Send(Finger(InputEvent::Type::TouchUp, 0, a));
  ExpectNear(cam->position(), {0, 0, -10});
  Send(Finger(InputEvent::Type::TouchMove, 1, b + Vec2{20 + kPpuAt5, 0}));
  ExpectNear(cam->position(), {-1, 0, -10});
}

TEST_F(CameraMovementTest, WheelAndZoomStayWithinLimits) {
  GiveControl(6);
  Send(InputEvent::Scroll({0, 1.5f}));
  EXPECT_NEAR(ortho->orthographicSize, 6.5f, 1e-5f);
  Send(InputEvent::Scroll({0, 9}));
  EXPECT_FLOAT_EQ(ortho->orthographicSize, 8);
  Send(InputEvent::Scroll({0, -30}));
  EXPECT_FLOAT_EQ(ortho->orthographicSize, 5);

  cam->Zoom(-0.5f);
  EXPECT_FLOAT_EQ(ortho->orthographicSize, 5.5f);
  cam->Zoom(10);
  EXPECT_FLOAT_EQ(ortho->orthographicSize, 5);

  // A tower that cannot be zoomed ignores the wheel.
  cam->canZoom = false;
  Send(InputEvent::Scroll({0, 3}));
  EXPECT_FLOAT_EQ(ortho->orthographicSize, 5);
}

TEST_F(CameraMovementTest, ScriptedLookEndsInTheControllersHook) {
  MakeHero({1, 2, 0});
  Node* target = CreateNode("Treasure");
  target->SetPosition({3, 5, 0});
  cam->isStart = true;
  cam->FollowTarget(target);
  EXPECT_FALSE(cam->isStart);  // the look owns the camera

  Frame(95);  // 1.5 s and a little
  ExpectNear(cam->position(), {3, 5, -10});
  EXPECT_FLOAT_EQ(ortho->orthographicSize, 3);
  Frame(50);  // the 1 s wait
  ExpectNear(cam->position(), {3, 5, -10});
  EXPECT_EQ(ctrl->followTargetStartFollowPlayerCalls, 0);
  Frame(130);  // back to the hero in 2 s
  ExpectNear(cam->position(), {1, 3.5f, -10});
  EXPECT_FLOAT_EQ(ortho->orthographicSize, 6);
  EXPECT_EQ(ctrl->followTargetStartFollowPlayerCalls, 1);
  const RenderWorld& rw = SceneManager::active()->Service<RenderWorld>();
  EXPECT_FLOAT_EQ(rw.camera.orthographicSize, 6);
}

TEST_F(CameraMovementTest, ScreenPointsConvertThroughTheRenderCamera) {
  ortho->node()->SetPosition({2, 1, -10});
  ortho->orthographicSize = 4;
  Frame();
  const RenderWorld& rw = SceneManager::active()->Service<RenderWorld>();
  for (Vec2 px : {Vec2{0, 0}, Vec2{540, 960}, Vec2{100, 700}}) {
    const Vec3 viaCam = ortho->ScreenPointToWorld({px, 0});
    const Vec3 viaRender = rw.camera.ScreenPointToWorld({px, 0});
    ExpectNear(viaCam, viaRender);
  }
  // Bottom-left pixel is the view's bottom-left corner.
  ExpectNear(ortho->ScreenPointToWorld({0, 0, 0}), {2 - 4 * kAspect, -3, 0});
}

}  // namespace
}  // namespace tb
