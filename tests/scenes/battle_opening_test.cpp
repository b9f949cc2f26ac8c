// Every shipped level, played in-process up to its first accepted tap: the hero
// stands in his start cell showing his real strength, no two numbers cover each
// other, and every wall of his row that a tap can take is on screen, in the window
// shapes of the phones we aim at. A duel keeps both numbers apart all through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/skeleton/SkeletonComponents.h"
#include "engine/storage/SettingsStore.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiEvents.h"
#include "game/actors/BossChallenge.h"
#include "game/actors/CameraMovement.h"
#include "game/actors/ChallengeEnemy.h"
#include "game/actors/ChallengePlayer.h"
#include "game/actors/StickChallenge.h"
#include "game/actors/TutorialHand.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/ChallengeFloor.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/ChallengeWall.h"
#include "game/battle/GoalNames.h"
#include "game/battle/NumberSpacer.h"
#include "game/battle/OrthoCamera.h"
#include "game/battle/TapAnswers.h"
#include "game/content/Assets.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/Scenes.h"
#include "tests/scenes/StartBattle.h"

namespace tb {
namespace {

struct Box {
  Vec2 min, max;
};

struct Opening {
  bool playable = false;
  bool inStartCell = false;
  std::string shown;
  int strength = 0;
  bool numberVisible = false;
  Box view;
  std::vector<std::pair<std::string, Box>> walls;  // the walls of the hero's row a tap can take
  // Camera x after a drag of 250 px to the right, then one of 500 px back to the left.
  float x0 = 0, xRight = 0, xLeft = 0, minX = 0, maxX = 0;
  std::string numbersOverlap;  // the first two shown numbers found covering each other
};

bool Intersect(const Bounds2D& a, const Bounds2D& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// Every number on show: the hero's, the occupants' and the bosses'.
std::vector<TextRenderer*> ShownNumbers() {
  std::vector<TextRenderer*> all;
  auto add = [&](TextRenderer* t) {
    if (t && !t->text.empty() && t->node()->activeInHierarchy()) all.push_back(t);
  };
  if (ChallengePlayer::Exists()) add(ChallengePlayer::instance->strengthText.get());
  const ChallengeLevelManager* b = ChallengeLevelManager::instance;
  for (const auto& row : b->floors)
    for (const auto& cell : row)
      if (cell && cell->enemy) add(cell->enemy->strengthText.get());
  for (BossChallenge* boss : {b->currentBoss.get(), b->rainbowBoss.get()})
    if (boss) add(boss->strengthText.get());
  return all;
}

float CamX() { return OrthoCamera::Main()->node()->position().x; }

void Frames(int n) {
  for (int i = 0; i < n; ++i) Engine::Frame(1.0f / 60.0f);
}

// A drag from high in the sky, where no wall is: pressed, moved in steps, released.
void Drag(Vec2 from, float dx) {
  Input::Enqueue(InputEvent::Press(from));
  Frames(1);
  for (int k = 1; k <= 10; ++k) {
    Input::Enqueue(InputEvent::Move(from + Vec2{dx * static_cast<float>(k) / 10, 0}));
    Frames(1);
  }
  Input::Enqueue(InputEvent::Release(from + Vec2{dx, 0}));
  Frames(1);
}

Opening PlayOpening(bool mainGame, int level, int width, int height, bool drag = false) {
  BattleLaunch launch;
  launch.mainGame = mainGame;
  (mainGame ? launch.level : launch.challengeLevel) = level;
  testing::StartBattle(launch, width, height);
  Opening run;
  for (int frame = 0; frame < 60 * 30 && !run.playable; ++frame) {
    Engine::Frame(1.0f / 60.0f);
    run.playable = ChallengeCoreGameManager::Exists() && ChallengeCoreGameManager::instance->acceptsTap();
  }
  if (run.playable && ChallengePlayer::Exists() && ChallengeLevelManager::Exists()) {
    const ChallengePlayer* hero = ChallengePlayer::instance;
    const ChallengeLevelManager* b = ChallengeLevelManager::instance;
    const Vec3 p = hero->node()->position(), s = b->startPlayerPosition;
    const ChallengeLevelScriptable& L = b->currentChallengeLevel;
    const ChallengeFloor* start = b->floors[L.xPlayerStart][L.yPlayerStart].get();
    run.inStartCell = hero->currentFloor.get() == start && std::abs(p.x - s.x) < 0.05f && std::abs(p.y - s.y) < 0.05f;
    run.shown = hero->strengthText.str();
    run.strength = hero->strength;
    run.numberVisible = hero->strengthText && hero->strengthText->node()->activeInHierarchy();
    const std::vector<TextRenderer*> numbers = ShownNumbers();
    for (size_t i = 0; i < numbers.size() && run.numbersOverlap.empty(); ++i)
      for (size_t j = i + 1; j < numbers.size() && run.numbersOverlap.empty(); ++j)
        if (Intersect(WorldBox(*numbers[i]), WorldBox(*numbers[j])))
          run.numbersOverlap = "\"" + numbers[i]->text + "\" and \"" + numbers[j]->text + "\"";
    const OrthoCamera* cam = OrthoCamera::Main();
    const Vec2 c = cam->node()->position().xy();
    const Vec2 half{cam->orthographicSize * cam->aspect(), cam->orthographicSize};
    run.view = {c - half, c + half};
    // The walls of the hero's row that a tap can ever take: not the tower's outside, not
    // one that touches a blocked cell.
    for (const Ref<ChallengeFloor>& cell : b->floors[L.xPlayerStart]) {
      if (!cell || cell->isBlocked) continue;
      for (const Ref<ChallengeWall>& w : cell->walls) {
        if (!w || w->isEdge) continue;
        bool blocked = false;
        for (const Ref<ChallengeFloor>& f : w->floors) blocked = blocked || (f && f->isBlocked);
        if (blocked) continue;
        const Vec2 at = w->node()->position().xy();
        run.walls.push_back({w->node()->name, {at - w->size * 0.5f, at + w->size * 0.5f}});
      }
    }
  }
  if (run.playable && drag && CameraMovement::Exists()) {
    const CameraMovement* cm = CameraMovement::instance;
    run.minX = cm->minX;
    run.maxX = cm->maxX;
    run.x0 = CamX();
    const Vec2 sky{static_cast<float>(width) * 0.3f, static_cast<float>(height) * 0.97f};
    Drag(sky, 250);
    run.xRight = CamX();
    Drag(sky + Vec2{250, 0}, -500);
    run.xLeft = CamX();
  }
  Engine::Reset();
  Screen::Reset();
  Input::Reset();
  return run;
}

std::string Name(bool mainGame, int level) {
  return (mainGame ? "main-game level " : "challenge level ") + std::to_string(level + 1);
}

class BattleOpening : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadGameContent(errors)) << (errors.empty() ? "" : errors.front());
  }
};

TEST_F(BattleOpening, EveryChallengeLevelStartsWithTheHeroInHisCellShowingHisRealStrength) {
  for (int level = 0; level < static_cast<int>(Content().challengeLevels.size()); ++level) {
    SCOPED_TRACE(Name(false, level));
    EXPECT_STRNE(ChallengeGoalName(Content().challengeLevels[static_cast<size_t>(level)].challengeType), "");
    const Opening run = PlayOpening(false, level, 540, 960);
    ASSERT_TRUE(run.playable);
    EXPECT_TRUE(run.inStartCell);
    EXPECT_EQ(run.shown, std::to_string(run.strength));
    EXPECT_TRUE(run.numberVisible);
  }
}

TEST_F(BattleOpening, EveryChoosableWallOfTheHerosRowIsOnScreenAtPlayStart) {
  const struct {
    const char* name;
    int width, height;
  } shapes[] = {{"9:16", 540, 960}, {"9:19.5", 540, 1170}, {"3:4", 720, 960}, {"300x1400", 300, 1400}};
  constexpr float kSlack = 0.01f;
  for (bool mainGame : {true, false}) {
    const auto& levels = mainGame ? Content().mainLevels : Content().challengeLevels;
    for (int level = 0; level < static_cast<int>(levels.size()); ++level) {
      for (const auto& shape : shapes) {
        SCOPED_TRACE(Name(mainGame, level) + " in " + shape.name);
        const Opening run = PlayOpening(mainGame, level, shape.width, shape.height);
        ASSERT_TRUE(run.playable);
        EXPECT_EQ(run.numbersOverlap, "");
        EXPECT_FALSE(run.walls.empty());
        for (const auto& [wall, box] : run.walls) {
          const bool inside = box.min.x >= run.view.min.x - kSlack && box.max.x <= run.view.max.x + kSlack &&
                              box.min.y >= run.view.min.y - kSlack && box.max.y <= run.view.max.y + kSlack;
          EXPECT_TRUE(inside) << wall << " [" << box.min.x << ", " << box.max.x << "] x [" << box.min.y << ", "
                              << box.max.y << "] outside the view [" << run.view.min.x << ", " << run.view.max.x
                              << "] x [" << run.view.min.y << ", " << run.view.max.y << "]";
        }
      }
    }
  }
}

TEST_F(BattleOpening, ASidewaysDragMovesTheViewBothWaysWithinTheBounds) {
  int moved = 0, levels = 0;
  for (bool mainGame : {true, false}) {
    const auto& list = mainGame ? Content().mainLevels : Content().challengeLevels;
    for (int level = 0; level < static_cast<int>(list.size()); ++level) {
      if (mainGame && level < 2) continue;  // the first two levels lock the camera for their tutorial
      SCOPED_TRACE(Name(mainGame, level));
      const Opening run = PlayOpening(mainGame, level, 540, 960, true);
      ASSERT_TRUE(run.playable);
      ++levels;
      // Dragging right pulls the world along: the camera goes left, and back.
      EXPECT_LE(run.xRight, run.x0 + 1e-4f);
      EXPECT_GT(run.xLeft, run.xRight + 0.2f) << "the view did not move on a 500 px drag";
      EXPECT_GE(run.xRight, run.minX - 1e-3f);
      EXPECT_LE(run.xLeft, run.maxX + 1e-3f);
      if (run.xRight < run.x0 - 0.2f) ++moved;
    }
  }
  EXPECT_GT(moved, levels / 2) << "a 250 px drag moved the view in only " << moved << " of " << levels << " levels";
}

// A two-cell duel: the hero left, a stick on the right, the wall between them tapped.
// Returns how many frames the two numbers were both shown, and the first overlap seen.
struct DuelRun {
  int framesBoth = 0;
  std::string overlap;
  std::string outcome;
};

DuelRun PlayDuel(int hero, int stick) {
  ChallengeLevelScriptable level;
  level.xNumFloor = 2;
  level.yNumFloor = 1;
  level.playerStrength = hero;
  level.allEnemies = {{OppositeType::STICK, 0, 0}, {OppositeType::STICK, 2, stick}};
  BattleLaunch launch;
  launch.mainGame = true;
  launch.level = 5;  // past the tutorials
  launch.levelFile = level;
  launch.taps = {3};  // the wall between the two cells
  testing::StartBattle(launch);
  DuelRun run;
  for (int frame = 0; frame < 60 * 30 && run.outcome.empty(); ++frame) {
    Engine::Frame(1.0f / 60.0f);
    if (ChallengeCoreGameManager::Exists()) run.outcome = ChallengeCoreGameManager::instance->outcome();
    if (!ChallengePlayer::Exists() || !ChallengeLevelManager::Exists()) continue;
    TextRenderer* mine = ChallengePlayer::instance->strengthText.get();
    TextRenderer* theirs = nullptr;
    for (const Ref<Node>& n : ChallengeCoreGameManager::instance->allFightEnemies)
      if (auto* e = n ? n->GetComponent<ChallengeEnemy>() : nullptr) theirs = e->strengthText.get();
    if (!mine || !theirs || !mine->node()->activeInHierarchy() || !theirs->node()->activeInHierarchy()) continue;
    ++run.framesBoth;
    const Bounds2D a = WorldBox(*mine), b = WorldBox(*theirs);
    if (run.overlap.empty() && Intersect(a, b))
      run.overlap = "frame " + std::to_string(frame) + ": \"" + mine->text + "\" [" + std::to_string(a.min.x) + ", " +
                    std::to_string(a.max.x) + "] against \"" + theirs->text + "\" [" + std::to_string(b.min.x) + ", " +
                    std::to_string(b.max.x) + "]";
  }
  Engine::Reset();
  return run;
}

TEST_F(BattleOpening, TheHerosAndHisOpponentsNumbersNeverCoverEachOtherInADuel) {
  for (int hero : {1, 99, 150}) {
    for (int stick : {120, 9999}) {
      SCOPED_TRACE(std::to_string(hero) + " against " + std::to_string(stick));
      const DuelRun run = PlayDuel(hero, stick);
      EXPECT_EQ(run.outcome, hero > stick ? "win" : "lose");
      EXPECT_GT(run.framesBoth, 60);  // both numbers were up through the approach and the duel
      EXPECT_EQ(run.overlap, "");
    }
  }
}

// Main-game level 8 (a giant boss on a narrow tower) with its fall power replaced.
struct Throw {
  bool playable = false, inStartCell = false;
  float apex = -1e9f;  // highest point of the ragdoll's root
  int flightFrames = 0;
};

Throw PlayThrow(float fallPower) {
  ChallengeLevelScriptable level = Content().mainLevels.at(7);
  level.fallPower = fallPower;
  BattleLaunch launch;
  launch.mainGame = true;
  launch.level = 7;
  launch.levelFile = level;
  testing::StartBattle(launch);
  Throw run;
  for (int frame = 0; frame < 60 * 30 && !run.playable; ++frame) {
    Engine::Frame(1.0f / 60.0f);
    if (!ChallengePlayer::Exists()) continue;
    ChallengePlayer* hero = ChallengePlayer::instance;
    if (hero->ragdoll && hero->ragdoll->isActive() && !hero->ragdoll->ragdoll()->isBlending()) {
      ++run.flightFrames;
      run.apex = std::max(run.apex, hero->ragdoll->rootBody().position().y);
    }
    run.playable = ChallengeCoreGameManager::Exists() && ChallengeCoreGameManager::instance->acceptsTap();
  }
  if (run.playable) {
    const Vec3 p = ChallengePlayer::instance->node()->position();
    const Vec3 s = ChallengeLevelManager::instance->startPlayerPosition;
    run.inStartCell = std::abs(p.x - s.x) < 0.05f && std::abs(p.y - s.y) < 0.05f;
  }
  Engine::Reset();
  return run;
}

TEST_F(BattleOpening, TheLevelsFallPowerShapesTheThrowThatStillEndsInTheStartCell) {
  const Throw low = PlayThrow(0.2f), mid = PlayThrow(1.0f), high = PlayThrow(3.0f);
  for (const Throw* t : {&low, &mid, &high}) {
    ASSERT_TRUE(t->playable);
    EXPECT_TRUE(t->inStartCell);
    EXPECT_GT(t->flightFrames, 0);
  }
  // A higher arc for more power; each is clearly apart from the next.
  EXPECT_LT(low.apex + 0.1f, mid.apex) << low.apex << " " << mid.apex;
  EXPECT_LT(mid.apex + 0.1f, high.apex) << mid.apex << " " << high.apex;
}

void TapWorld(Vec2 world) {
  const Vec3 p = OrthoCamera::Main()->WorldToScreenPoint({world.x, world.y, 0});
  Input::Enqueue(InputEvent::Press({p.x, p.y}));
  Frames(1);
  Input::Enqueue(InputEvent::Release({p.x, p.y}));
  Frames(1);
}

TEST_F(BattleOpening, EveryTapGetsAnAnswerAndRefusedOnesChangeNothing) {
  // Three cells in a row: the hero, a weak stick, a blocked cell.
  ChallengeLevelScriptable level;
  level.xNumFloor = 3;
  level.yNumFloor = 1;
  level.playerStrength = 5;
  level.allEnemies = {{OppositeType::STICK, 0, 0}, {OppositeType::STICK, 0, 1}, {OppositeType::STICK, 0, 1}};
  level.blockedFloor = {2};
  BattleLaunch launch;
  launch.mainGame = true;
  launch.level = 5;
  launch.levelFile = level;
  testing::StartBattle(launch);
  Frames(60);
  ASSERT_TRUE(ChallengeCoreGameManager::Exists());
  ChallengeCoreGameManager* ctrl = ChallengeCoreGameManager::instance;
  Node* answersNode = SceneManager::active()->FindNode("TapAnswers");
  ASSERT_TRUE(answersNode);
  const TapAnswers* answers = answersNode->GetComponent<TapAnswers>();
  ASSERT_TRUE(answers);
  ChallengeLevelManager* b = ChallengeLevelManager::instance;

  // During the opening: not taken, but a ripple shows it was seen.
  ASSERT_FALSE(ctrl->isLooping());
  TapWorld(b->floors[0][1]->node()->position().xy() + Vec2{0.7f, 0.7f});
  EXPECT_EQ(answers->ripples, 1);
  EXPECT_EQ(ctrl->acceptedTaps, 0);
  for (int i = 0; i < 60 * 20 && !ctrl->acceptsTap(); ++i) Frames(1);
  ASSERT_TRUE(ctrl->acceptsTap());

  // The hinted wall glows brighter and dimmer over a second.
  ChallengeWall* hinted = b->floors[0][1]->leftWall.get();
  ASSERT_TRUE(hinted->isRecommend);
  float lo = 2, hi = -1;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    const float a = hinted->recommend->GetComponent<ShapeRenderer>()->color.a;
    lo = std::min(lo, a), hi = std::max(hi, a);
  }
  EXPECT_GT(hi - lo, 0.3f);

  // Refused taps: the tower's outside wall, the blocked cell. Each shakes, nothing else happens.
  const Vec3 heroAt = ChallengePlayer::instance->node()->position();
  const struct {
    const char* what;
    Vec2 at;
    Node* shaken;
  } refused[] = {
      {"the outside wall", b->floors[0][0]->leftWall->node()->position().xy(), b->floors[0][0]->leftWall->node()},
      {"the blocked cell", b->floors[0][2]->node()->position().xy() + Vec2{0.7f, 0.7f}, b->floors[0][2]->node()},
  };
  int shakes = 0;
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    const Vec3 home = r.shaken->localPosition();
    TapWorld(r.at);
    EXPECT_EQ(answers->shakes, ++shakes);
    EXPECT_EQ(answers->ripples, 1);
    EXPECT_EQ(ctrl->acceptedTaps, 0);
    EXPECT_TRUE(ctrl->acceptsTap());
    Frames(30);
    EXPECT_NEAR(r.shaken->localPosition().x, home.x, 1e-5f) << "the shake ends where it began";
    EXPECT_NEAR(ChallengePlayer::instance->node()->position().x, heroAt.x, 1e-5f);
  }
  // A choosable wall is still taken as before, with no refusal.
  TapWorld(hinted->node()->position().xy());
  EXPECT_EQ(ctrl->acceptedTaps, 1);
  EXPECT_EQ(answers->shakes, shakes);
  Engine::Reset();
}

TEST_F(BattleOpening, TheTapTutorialsHandGlidesToTheGlowingWallAndPressesIt) {
  BattleLaunch launch;
  launch.mainGame = true;
  launch.level = 0;  // the first level teaches the tap
  testing::StartBattle(launch);
  for (int i = 0;
       i < 60 * 20 && !(ChallengeCoreGameManager::Exists() && ChallengeCoreGameManager::instance->acceptsTap()); ++i)
    Frames(1);
  ASSERT_TRUE(ChallengeCoreGameManager::instance->acceptsTap());
  Node* hand = SceneManager::active()->FindNode("TapMarker0");
  ASSERT_TRUE(hand && hand->activeInHierarchy());
  const ChallengeWall* wall = TutorialHand::Target();
  ASSERT_TRUE(wall && wall->isRecommend && wall->canBeChosen && !wall->isEdge);
  const Vec2 at = wall->node()->position().xy();
  float nearest = 1e9f, farthest = 0, pressedAway = 0;
  int pressed = 0;
  for (int i = 0; i < static_cast<int>(2 * TutorialHand::kCycle * 60); ++i) {
    Frames(1);
    const float d = Distance(hand->position().xy(), at);
    nearest = std::min(nearest, d), farthest = std::max(farthest, d);
    if (hand->GetComponent<TutorialHand>()->pressing()) ++pressed, pressedAway = std::max(pressedAway, d);
  }
  EXPECT_LT(nearest, 0.02f);  // the fingertip reaches the wall
  EXPECT_GT(farthest, 0.8f);  // and comes in from aside: it moves
  EXPECT_GT(pressed, 10);     // it presses, twice in two cycles
  EXPECT_LT(pressedAway, 0.02f) << "pressed away from the wall";
  // The tap hides it.
  TapWorld(at);
  EXPECT_FALSE(hand->activeSelf());
  Engine::Reset();
}

// Where beaten bodies end up: the tower's cells as boxes, and every body's root followed.
struct Bodies {
  std::string outcome;
  float heroTop = -1e9f;            // highest point of the beaten hero's body
  float heroCellTop = 0;            // the ceiling of the cell he died in
  std::vector<std::string> strays;  // bodies that left the tower's outline
};

Bodies PlayAndWatchBodies(int level, std::vector<int> taps, bool autoplay) {
  BattleLaunch launch;
  launch.mainGame = true;
  launch.level = level;
  launch.taps = std::move(taps);
  launch.autoplay = autoplay;
  testing::StartBattle(launch);
  Bodies run;
  std::vector<Ref<StickChallenge>> sticks;
  int after = -1;
  for (int frame = 0; frame < 60 * 60 && after < 4 * 60; ++frame) {
    Frames(1);
    if (!ChallengeLevelManager::Exists() || !ChallengeCoreGameManager::Exists() || !ChallengePlayer::Exists()) continue;
    const ChallengeLevelManager* b = ChallengeLevelManager::instance;
    if (!b->isBuilt || b->floors.empty()) continue;
    if (sticks.empty())
      for (const Ref<Node>& n : ChallengeCoreGameManager::instance->allFightEnemies)
        if (auto* st = n ? n->GetComponent<StickChallenge>() : nullptr) sticks.push_back(st);
    run.outcome = ChallengeCoreGameManager::instance->outcome();
    if (!run.outcome.empty()) ++after;
    const float fd = b->floorDistance;
    const float left = b->floors[0][0]->node()->position().x, bottom = b->floors[0][0]->node()->position().y;
    const float right = left + fd * static_cast<float>(b->floors[0].size());
    const float top = bottom + fd * static_cast<float>(b->floors.size());
    ChallengePlayer* hero = ChallengePlayer::instance;
    if (run.outcome == "lose" && hero->ragdoll && hero->ragdoll->isActive()) {
      run.heroTop = std::max(run.heroTop, hero->ragdoll->rootBody().position().y);
      if (run.heroCellTop == 0 && hero->currentFloor) run.heroCellTop = hero->currentFloor->node()->position().y + fd;
    }
    for (const Ref<StickChallenge>& st : sticks) {
      if (!st || !st->ragdoll || !st->ragdoll->isActive()) continue;
      const Vec2 p = st->ragdoll->rootBody().position();
      // Inside the outline, or on the ground beside it.
      const bool inside = p.x > left - 0.1f && p.x < right + 0.1f && p.y > bottom - 0.1f && p.y < top + 0.1f;
      const bool beside = p.y < bottom + 0.6f;
      if (!inside && !beside)
        run.strays.push_back(st->node()->name + " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")");
    }
  }
  Engine::Reset();
  return run;
}

TEST_F(BattleOpening, BeatenBodiesStayInTheTowerAndTheBeatenHeroInHisCell) {
  // Main-game level 4: the hero (3) breaks into the 9 above him and loses.
  const Bodies lost = PlayAndWatchBodies(3, {3}, false);
  ASSERT_EQ(lost.outcome, "lose");
  EXPECT_LT(lost.heroTop, lost.heroCellTop) << "the beaten hero went through the ceiling of his cell";
  EXPECT_TRUE(lost.strays.empty()) << lost.strays.front();
  for (int level : {2, 3, 5, 8}) {
    SCOPED_TRACE("main-game level " + std::to_string(level + 1));
    const Bodies won = PlayAndWatchBodies(level, {}, true);
    EXPECT_EQ(won.outcome, "win");
    EXPECT_TRUE(won.strays.empty()) << won.strays.front();
  }
}

}  // namespace
}  // namespace tb
