// A main-game level played in-process on its real screen, HUD included, up to the
// view it rests in for play: the tower's top (the roof's target on a goal level)
// stands below the lowest of the HUD's top buttons, while the hero's row stays on
// screen; a short tower keeps the framing it had.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/storage/SettingsStore.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiEvents.h"
#include "game/actors/CameraMovement.h"
#include "game/actors/ChallengeEnemy.h"
#include "game/actors/ChallengePlayer.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/ChallengeFloor.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/OrthoCamera.h"
#include "game/content/Assets.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/Scenes.h"
#include "game/ui/FormGame.h"
#include "game/ui/UIManager.h"
#include "game/ui/UiLayout.h"
#include "game/ui/UiScreen.h"
#include "tests/scenes/StartBattle.h"

namespace tb {
namespace {

struct RestingView {
  bool playable = false, hud = false;
  float hudBottom = 0;   // screen pixels, y up: the lowest drawn edge of the top HUD
  float towerTop = 0;    // screen pixels of the tower's top
  float targetFoot = 0;  // screen pixels of the roof target's feet (goal levels)
  bool target = false;
  float rowBottom = 0;   // screen pixels of the bottom of the hero's cell
  float viewBottom = 0;  // screen pixels above which the world is not covered (the banner's room)
  Vec3 camera;
  float size = 0;
  float lowestY = 0;  // the camera's lowest height in the level's bounds at its size
};

// The lowest screen edge of every drawn graphic under the named HUD nodes.
std::optional<float> HudBottomOnScreen(Node* form) {
  std::optional<float> low;
  const std::vector<std::string> names = {"Top/ButtonBack",      "Top/Left/ButtonRestart", "Top/CurrentLevel",
                                          "Right/ButtonPowerX2", "Right/ButtonSkip",       "GiftCoin/ButtonGiftCoin"};
  for (const std::string& name : names) {
    Node* n = form->Find(name);
    if (!n || !n->activeInHierarchy()) continue;
    for (const Graphic* g : n->GetComponentsInChildren<Graphic>()) {
      const RectTransform* rt = g->node()->GetComponent<RectTransform>();
      if (!rt || !g->isActiveAndEnabled()) continue;
      const float y = rt->canvas()->CanvasToScreen(rt->CanvasRect().min).y;
      low = std::min(low.value_or(y), y);
    }
  }
  return low;
}

RestingView RestFor(int level, int width, int height) {
  BattleLaunch launch;
  launch.mainGame = true;
  launch.level = level;
  testing::StartBattle(launch, width, height);
  RestingView v;
  for (int frame = 0; frame < 60 * 30 && !v.playable; ++frame) {
    Engine::Frame(1.0f / 60.0f);
    v.playable = ChallengeCoreGameManager::Exists() && ChallengeCoreGameManager::instance->acceptsTap();
  }
  // The follow settles on the resting framing.
  for (int frame = 0; frame < 60 * 3; ++frame) Engine::Frame(1.0f / 60.0f);
  const FormGame* form = UIManager::Exists() ? dynamic_cast<const FormGame*>(UIManager::instance->form.get()) : nullptr;
  const OrthoCamera* cam = OrthoCamera::Main();
  if (v.playable && form && cam && ChallengePlayer::Exists() && ChallengeLevelManager::Exists()) {
    const std::optional<float> hud = HudBottomOnScreen(form->node());
    const std::optional<float> top = CameraMovement::TowerTop();
    v.hud = hud.has_value() && top.has_value();
    if (v.hud) {
      v.hudBottom = *hud;
      v.towerTop = cam->WorldToScreenPoint({0, *top, 0}).y;
    }
    const ChallengeLevelManager* b = ChallengeLevelManager::instance;
    for (const ChallengeEnemy* t : {static_cast<const ChallengeEnemy*>(b->finalTreasure.get()),
                                    static_cast<const ChallengeEnemy*>(b->finalGirl.get()),
                                    static_cast<const ChallengeEnemy*>(b->finalDiamond.get())}) {
      if (!t) continue;
      v.target = true;
      v.targetFoot = cam->WorldToScreenPoint(t->node()->position()).y;
    }
    const ChallengeFloor* cell = ChallengePlayer::instance->currentFloor.get();
    v.rowBottom = cell ? cam->WorldToScreenPoint(cell->node()->position()).y : 0;
    const Canvas* canvas = GetRect(form->node())->canvas();
    v.viewBottom = canvas->CanvasToScreen({0, -canvas->size().y * 0.5f + canvas->bottomInset}).y;
    v.camera = cam->node()->position();
    v.size = cam->orthographicSize;
    if (CameraMovement::Exists()) v.lowestY = CameraMovement::instance->minY + v.size;
  }
  testing::EndBattle();
  return v;
}

class BattleHudFraming : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadGameContent(errors)) << (errors.empty() ? "" : errors.front());
    ASSERT_TRUE(LoadUiContent(AssetsDir(), errors)) << (errors.empty() ? "" : errors.front());
  }
  void TearDown() override {
    UiLayouts::Clear();
    BattleLaunch::Get() = {};
  }
};

TEST_F(BattleHudFraming, TheRestingViewKeepsTheTowersTopBelowTheHudAndTheHerosRowOnScreen) {
  struct Case {
    int level;  // 0-based
    bool roofTarget;
  };
  // A treasure on a three-floor tower, the five-floor tower, and the first, short one.
  const Case cases[] = {{11, true}, {45, false}, {0, false}};
  const struct {
    const char* name;
    int width, height;
  } shapes[] = {{"9:16", 540, 960}, {"9:19.5", 540, 1170}, {"3:4", 720, 960}};
  for (const Case& c : cases) {
    for (const auto& shape : shapes) {
      SCOPED_TRACE("main-game level " + std::to_string(c.level + 1) + " in " + shape.name);
      const RestingView v = RestFor(c.level, shape.width, shape.height);
      ASSERT_TRUE(v.playable);
      ASSERT_TRUE(v.hud) << "the level's screen and its HUD are up";
      EXPECT_EQ(v.target, c.roofTarget);
      if (v.target) {
        EXPECT_LT(v.targetFoot, v.towerTop) << "the tower's top counts the target standing on it";
      }
      EXPECT_LE(v.towerTop, v.hudBottom) << "camera at (" << v.camera.x << ", " << v.camera.y << "), size " << v.size;
      EXPECT_GE(v.rowBottom, v.viewBottom) << "the hero's row stays above the bottom of the view";
      if (c.level == 0) {
        EXPECT_NEAR(v.camera.y, v.lowestY, 1e-3f) << "a short tower still rests on the ground";
      }
    }
  }
}

}  // namespace
}  // namespace tb
