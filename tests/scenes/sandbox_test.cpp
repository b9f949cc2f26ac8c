// The developer sandbox, run headless as the app runs it: world, then the UI
// over it, fed through the same input queue a player's taps use.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/Renderer.h"
#include "engine/render/Renderer2D.h"
#include "engine/skeleton/SkeletonComponents.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasMath.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiDraw.h"
#include "engine/ui/UiDrawListSink.h"
#include "engine/ui/UiEvents.h"
#include "game/scenes/SandboxScene.h"
#include "game/scenes/Scenes.h"

namespace tb {
namespace {

// Steps the sandbox scene frame by frame and checks it from two sides: pixels read back from a
// headless picture, and the state of the director and its rigs. The fixture's frame hook hands
// queued input to the UI, so a tap has no effect until frames run. A test must call Render before
// it reads a pixel, since the renderer is created there, and the picture stays as it was until the
// next Render.
constexpr int kW = 540, kH = 960;

// Compares channel by channel and ignores alpha; a tolerance of 0.02 is about 5 steps of 255.
bool Near(Color a, Color b, float tol) {
  return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
}

class SandboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    Input::Reset();
    UiEvents::Reset();
    Screen::SetSize(kW, kH);
    RegisterGameScenes();
    ASSERT_TRUE(SceneManager::LoadSceneNow("Sandbox"));
    scene = SceneManager::active();
    // Input advances before the UI events are processed, so a press or release queued between
    // frames takes effect in the very next one. Tap depends on that, as it runs a single frame for
    // each.
    Engine::hooks().beginFrame = [] {
      Input::BeginFrame();
      UiEvents::Process();
    };
    Node* n = scene->FindNode("Sandbox");
    ASSERT_NE(n, nullptr);
    director = n->GetComponent<SandboxDirector>();
    ASSERT_NE(director, nullptr);
    // The tests use the hero's skeleton without checking it again, so a rig that failed to load
    // has to stop them here.
    ASSERT_TRUE(director->hero && director->hero->skeleton()) << "the rig did not load";
  }
  void TearDown() override {
    // The hook is global to the engine; clearing it keeps it from running in later tests of the
    // same process.
    Engine::hooks().beginFrame = nullptr;
    Engine::Reset();
    Input::Reset();
    UiEvents::Reset();
    Screen::Reset();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Frame(1.0f / 60);
  }
  // Press and release go into separate frames, and the button's action is done when this returns.
  // A missing node ends only this helper, not the calling test, because a fatal assertion just
  // returns from its own function.
  void Tap(const char* node) {
    Node* n = scene->FindNode(node);
    ASSERT_NE(n, nullptr) << node;
    const Vec2 c = GetRect(n)->CanvasRect().center();
    const Vec2 s = CanvasToScreenExpand(c, kW, kH);
    Input::Enqueue(InputEvent::Press(s));
    Frames(1);
    Input::Enqueue(InputEvent::Release(s));
    Frames(1);
  }
  void Render() {
    if (!renderer) renderer = Renderer::CreateHeadless(kW, kH);
    scene->Service<RenderWorld>().Render(*scene, *renderer);
    UiDrawListSink sink;
    sink.Reset();
    DrawUi(sink);
    renderer->Submit(sink.list);
  }
  Vec2 WorldToPixel(Vec2 w) { return scene->Service<RenderWorld>().camera.WorldToScreen(w); }
  Color WorldPixel(Vec2 w) {
    const Vec2 s = WorldToPixel(w);
    return renderer->ReadPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  }
  // The canvas conversion counts y up from the bottom while ReadPixel counts rows down from the
  // top, hence the flip. Canvas (0, 880) becomes screen y 920, which is row 960 - 1 - 920 = 39,
  // near the top edge. WorldPixel needs no flip, since the camera already counts downwards.
  Color CanvasPixel(Vec2 c) {
    const Vec2 s = CanvasToScreenExpand(c, kW, kH);
    return renderer->ReadPixel(static_cast<int>(s.x), kH - 1 - static_cast<int>(s.y));
  }
  // Pixels in a world box that pass the test.
  int Count(Vec2 min, Vec2 max, const std::function<bool(Color)>& match) {
    // World y grows upwards and pixel rows downwards, so the box's top left corner gives the
    // smallest row and column. Swapping min.y and max.y would leave the loops empty.
    const Vec2 a = WorldToPixel({min.x, max.y}), b = WorldToPixel({max.x, min.y});
    int n = 0;
    // Every second row and column is sampled, so the result is about a quarter of the matching
    // pixels: a threshold of 300 stands for some 1200 pixels.
    for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); y += 2)
      for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); x += 2)
        if (match(renderer->ReadPixel(x, y))) ++n;
    return n;
  }
  Vec2 Head(SkeletonAnimation* a) const {
    return a->skeleton()->bone(a->skeleton()->FindBone("head")).world.Translation();
  }

  Scene* scene = nullptr;
  SandboxDirector* director = nullptr;
  std::unique_ptr<Renderer> renderer;
};

TEST_F(SandboxTest, FrameShowsSkyRigsNumbersParticlesAndPanel) {
  // Three seconds pass without a tap, so the confetti looked for below comes from a burst the
  // scene sets off itself.
  Frames(180);
  Render();

  // Sky: deep blue at the top (between the counters), paler down by the hills.
  const Color top = CanvasPixel({0, 880}), low = WorldPixel({-2.6f, 0.9f});
  // The sky is judged by differences between channels and between two heights, not by exact
  // colours: paler means more red than at the top.
  EXPECT_GT(top.b, top.r + 0.4f) << "top " << top.r << "," << top.g << "," << top.b;
  EXPECT_GT(low.r, top.r + 0.2f) << "low " << low.r << "," << low.g << "," << low.b;

  const Color heroRed = Color::Hex(0xEF4B4B), stickBlue = Color::Hex(0x3FA9F5);
  EXPECT_GT(Count({-2.4f, -1}, {-0.3f, 1.6f}, [&](Color c) { return Near(c, heroRed, 0.02f); }), 300)
      << "the hero in his colours";
  EXPECT_GT(Count({-0.5f, -1.2f}, {2.8f, 1.6f}, [&](Color c) { return Near(c, stickBlue, 0.02f); }), 200)
      << "the opponent";

  // The hero's number: white fill ringed by the dark outline, over everything else.
  const Vec2 at = scene->FindNode("HeroNumber")->position().xy();
  // The box is centred on the number's node, 1.2 by 0.5 world units, so it follows the number
  // wherever the scene puts it.
  EXPECT_GT(
      Count(at - Vec2{0.6f, 0.25f}, at + Vec2{0.6f, 0.25f}, [](Color c) { return Near(c, Color::White(), 0.02f); }),
      40);
  EXPECT_GT(Count(at - Vec2{0.6f, 0.25f}, at + Vec2{0.6f, 0.25f},
                  [](Color c) { return Near(c, Color::Hex(0x1B2230), 0.03f); }),
            40);

  EXPECT_GT(Count({-2.8f, -1}, {2.8f, 3}, [](Color c) { return Near(c, Color::Hex(0xFF4F9A), 0.08f); }), 10)
      << "the confetti of the burst";
  EXPECT_GT(director->sparkles->particleCount(), 0u);

  EXPECT_TRUE(Near(CanvasPixel({-490, -600}), Color::Hex(0xFFF4DD), 0.02f)) << "panel";
  EXPECT_TRUE(Near(CanvasPixel({-420, -862}), Color::Hex(0x5BC236), 0.02f)) << "skin button";
  EXPECT_TRUE(Near(CanvasPixel({420, -862}), Color::Hex(0xFF9F1C), 0.02f)) << "burst button";
}

TEST_F(SandboxTest, TapsOnTheButtonsChangeTheSkinAndBurstParticles) {
  // Half a second lets the scene settle, yet is short enough that no confetti is in the air when
  // its count is checked for zero below.
  Frames(30);
  const auto& skins = SandboxDirector::SkinCycle();
  ASSERT_EQ(director->hero->skeleton()->skinName(), skins[0]);
  Tap("SkinButton");
  EXPECT_EQ(director->hero->skeleton()->skinName(), skins[1]);
  Tap("SkinButton");
  EXPECT_EQ(director->hero->skeleton()->skinName(), skins[2]);
  EXPECT_EQ(director->rigText->text, "HAMMER");

  // The amount is read just before the tap, so the test relies on the gain of 25 and not on what
  // the counter held.
  const int coins = director->coins();
  EXPECT_EQ(director->confetti->particleCount(), 0u);
  Tap("BurstButton");
  EXPECT_GT(director->confetti->particleCount(), 20u);
  EXPECT_GT(director->coinBurst->particleCount(), 10u);
  EXPECT_EQ(director->coins(), coins + 25);
  EXPECT_EQ(director->coinText->text, std::to_string(coins + 25));
  EXPECT_EQ(director->hero->skeleton()->skinName(), skins[2]) << "the burst leaves the skin alone";
}

TEST_F(SandboxTest, OpponentFallsAsRagdollAndStandsUpAgainRepeatedly) {
  using State = SandboxDirector::EnemyState;
  SkeletonAnimation* enemy = director->enemy.get();
  const float standingHead = Head(enemy).y;
  // Holds the starting state and then each change, compared once per frame; the exact order is
  // checked at the end.
  std::vector<State> seen{director->enemyState()};
  float lowestHead = standingHead;
  int backAt = -1;
  for (int i = 0; i < 420; ++i) {
    Frames(1);
    if (director->enemyState() != seen.back()) {
      seen.push_back(director->enemyState());
      if (seen.back() == State::Standing) backAt = i;
    }
    // Only ragdoll frames count here, so the blend back to standing cannot affect the lowest
    // point.
    if (director->enemyState() == State::Ragdoll) lowestHead = std::min(lowestHead, Head(enemy).y);
    // Five frames after he is back the pose must match the one measured at the start, still well
    // before the next knock.
    if (backAt >= 0 && i == backAt + 5) {
      // Stood back up at his post between the two knocks.
      EXPECT_NEAR(enemy->node()->position().x, director->enemyHome, 1e-4f);
      EXPECT_NEAR(Head(enemy).y, standingHead, 0.05f);
      EXPECT_EQ(enemy->skeleton()->currentAnimation(), "idle");
    }
  }
  // The 420 frames, or 7 seconds, hold one whole round and the start of the next, which is why the
  // list ends in Ragdoll and two knockdowns are expected.
  const std::vector<State> cycle{State::Standing,  State::Ragdoll,  State::Blending,
                                 State::Returning, State::Standing, State::Ragdoll};
  EXPECT_EQ(seen, cycle);
  EXPECT_GT(backAt, 0);
  EXPECT_EQ(director->knockdowns(), 2);
  // The head must lose at least 40 percent of its height above the floor: standing 2 units up, it
  // has to get below 1.2. The next check allows it to sink 0.1 under the floor.
  EXPECT_LT(lowestHead, director->floorY + 0.6f * (standingHead - director->floorY)) << "he went down";
  EXPECT_GT(lowestHead, director->floorY - 0.1f) << "the floor held him";
}

}  // namespace
}  // namespace tb
