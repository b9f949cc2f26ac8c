// The battle controller in a built battle, frame by frame: which taps it takes,
// the hints and the camera, the in-level interstitial's capping, the tap
// tutorial, the openings' analytics and zoom, and the outcome bookkeeping.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Trace.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiEvents.h"
#include "game/actors/CameraMovement.h"
#include "game/actors/ChallengePlayer.h"
#include "game/battle/BattleTemplates.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/ChallengeFloor.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/ChallengeWall.h"
#include "game/battle/OrthoCamera.h"
#include "game/foundation/DataManager.h"
#include "tests/battle/RulesFixtures.h"
#include "tests/battle/TestBattleHost.h"
#include "tests/foundation/TestSupport.h"

namespace tb {
namespace {

using namespace fixtures;
using Json = nlohmann::ordered_json;

// Time moves only in steps of this length, so the delays checked below do not depend on how fast
// the machine runs.
constexpr float kFrame = 1.0f / 60.0f;

// Runs the real controller in a built battle, with the encounter replaced by a recorder. Since
// that recorder never finishes a fight, an accepted tap leaves the controller waiting until the
// test calls ResumePlay itself, and the hero stays in his starting cell.
class ControllerTest : public ::testing::Test {
 protected:
  // Some tests also call TearDown and SetUp by hand to get a second battle, so the pair has to
  // work more than once on the same fixture object.
  void SetUp() override {
    Engine::Reset();
    Input::Reset();
    UiEvents::Reset();
    tween::Clear();
    Screen::SetSize(540, 960);
    // Input takes in the queued events before the UI processes them, so a press reaches the UI in
    // the frame it arrives.
    Engine::hooks().beginFrame = [] {
      Input::BeginFrame();
      UiEvents::Process();
    };
    // Events() reads the kept trace; clearing it makes the counts start from zero.
    Trace::KeepInMemory(true);
    Trace::ClearKept();
    SceneManager::Register("Battle", [](Scene&) {});
    ASSERT_TRUE(SceneManager::LoadSceneNow("Battle"));
    data = std::make_unique<DataManager>(store);
    builder = BattleTemplates::CreateBattle(3, 2);
    builder->dataManager = data.get();
    cam = OrthoCamera::Main()->node()->AddComponent<CameraMovement>();
    ctrl = ChallengeCoreGameManager::instance;
    ctrl->dataManager = data.get();
    // Encounters are not under test here: an accepted tap is only counted.
    ctrl->checkFightHandler = [this](ChallengeWall* w) { fought.push_back(w); };
  }
  // Undoes the process-wide settings made in SetUp, which would otherwise carry over into the next
  // test.
  void TearDown() override {
    Trace::KeepInMemory(false);
    Trace::ClearKept();
    tween::Clear();
    Engine::hooks().beginFrame = nullptr;
    Engine::Reset();
    Input::Reset();
    UiEvents::Reset();
    Screen::Reset();
  }

  // Hero of 5 at the bottom left; a stick right of him, an empty cell above, a blocked cell top right.
  static ChallengeLevelScriptable SmallLevel(bool capping = false) {
    // Rows run from the bottom up, three cells each, so blocked index 5 is 1 * 3 + 2: row 1,
    // column 2.
    ChallengeLevelScriptable l = Level(5, 0, 0, {{E(), S(3), S(8)}, {E(), S(2), E()}});
    l.blockedFloor = {5};
    l.isCapping = capping;
    return l;
  }
  // A failed ASSERT in here returns from Build only; the calling test goes on.
  void Build(const ChallengeLevelScriptable& level) {
    builder->InitLevelMainGame(level);
    ASSERT_TRUE(builder->isBuilt);
    Frame();
  }
  // The input loop without the opening (the starts allow taps before it).
  void StartLoop() {
    ctrl->canEraseWall = true;
    ctrl->StartFollowPlayer();
    Frame();
  }
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) Engine::Frame(kFrame);
  }
  // Rounds to the nearest whole frame: 0.15 s is 9 frames, 1.55 s is 93.
  void Seconds(float s) { Frame(static_cast<int>(s / kFrame + 0.5f)); }
  // The wall's position is projected through the camera as it stands now, so a tap lands on its
  // wall even after a pan or zoom. Press and release are queued together, and two frames are run
  // to let both be handled.
  void Tap(ChallengeWall* w) {
    const Vec3 p = OrthoCamera::Main()->WorldToScreenPoint(w->node()->position());
    Input::Enqueue(InputEvent::Press({p.x, p.y}));
    Input::Enqueue(InputEvent::Release({p.x, p.y}));
    Frame(2);
  }
  // Row first, counted from the bottom; FloorOf and LeftOf in the rules fixtures take the column
  // first. A cell outside the grid throws.
  ChallengeFloor& cell(int row, int column) { return *builder->floors.at(row).at(column); }
  // Returns copies in the order they were sent, so a result stays valid after ClearKept.
  std::vector<Json> Events(const std::string& name) const {
    std::vector<Json> out;
    for (const Json& e : Trace::Kept())
      if (e["event"] == name) out.push_back(e);
    return out;
  }
  std::vector<std::string> AnalyticsNames() const {
    std::vector<std::string> out;
    for (const Json& e : Events("analytics")) out.push_back(e["name"].get<std::string>());
    return out;
  }
  Data& record() { return *data->dataSaved; }

  // Declared before data, so it is destroyed after the manager that was built on it. SetUp does
  // not empty it.
  testing::MapStore store;
  std::unique_ptr<DataManager> data;
  // These three are not owned here: SetUp fills them in again, and after the Engine::Reset in
  // TearDown they must not be used until it has.
  ChallengeLevelManager* builder = nullptr;
  ChallengeCoreGameManager* ctrl = nullptr;
  CameraMovement* cam = nullptr;
  std::vector<ChallengeWall*> fought;
};

// ------------------------------------------------------------------ taps

TEST_F(ControllerTest, OnlyChoosableWallsTakeATapAndOnlyWhileNothingMoves) {
  Build(SmallLevel());
  StartLoop();
  // The left wall of column 0 is the outer edge of the grid, with no cell behind it.
  ChallengeWall* edge = cell(0, 0).leftWall.get();
  ChallengeWall* blocked = cell(1, 2).downWall.get();   // under the blocked cell
  ChallengeWall* unopened = cell(1, 2).leftWall.get();  // between two closed cells
  ChallengeWall* good = cell(0, 0).rightWall.get();
  ChallengeWall* alsoGood = cell(0, 0).upWall.get();
  for (ChallengeWall* w : {edge, blocked, unopened}) {
    Tap(w);
    // A refused tap must leave the gate open, or the player could not choose again.
    EXPECT_TRUE(ctrl->canEraseWall);
  }
  EXPECT_TRUE(fought.empty());
  EXPECT_TRUE(Events("tap").empty());

  Tap(good);
  ASSERT_EQ(fought.size(), 1u);
  EXPECT_EQ(fought[0], good);
  // The gate shuts as soon as a tap is accepted and stays shut until ResumePlay.
  EXPECT_FALSE(ctrl->canEraseWall);
  const auto taps = Events("tap");
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0]["wall"], 3);  // allWalls: cell 0 floor, cell 0 left, cell 1 floor, cell 1 left
  EXPECT_EQ(taps[0]["row"], 0);
  // The cell reported is the hero's, not cell 1, from which the wall's index is counted (2 * 1 + 1
  // = 3).
  EXPECT_EQ(taps[0]["column"], 0);

  // Still resolving: a tap on another choosable wall is dropped.
  Tap(alsoGood);
  EXPECT_EQ(fought.size(), 1u);
  EXPECT_EQ(Events("tap").size(), 1u);
  ctrl->ResumePlay();
  Tap(alsoGood);
  EXPECT_EQ(fought.size(), 2u);
}

TEST_F(ControllerTest, HintsLeadToOccupantsAndAHintedTapHandsTheCameraBackToTheHero) {
  Build(SmallLevel());
  StartLoop();
  EXPECT_TRUE(cam->isStart);
  EXPECT_FALSE(cam->isFollowTarget);               // the player pans while choosing
  EXPECT_TRUE(cell(0, 0).rightWall->isRecommend);  // the stick's wall
  EXPECT_FALSE(cell(0, 0).upWall->isRecommend);    // an empty cell

  Tap(cell(0, 0).upWall.get());
  // Longer than the wait after a hinted tap further down, so the camera staying put is not just a
  // matter of looking too early.
  Seconds(0.5f);
  EXPECT_FALSE(cam->isFollowTarget);
  EXPECT_FALSE(cell(0, 0).rightWall->isRecommend);  // every hint cleared by the tap

  ctrl->ResumePlay();
  // Resuming works the hints out again; the hero has not moved, so the same wall is marked.
  ASSERT_TRUE(cell(0, 0).rightWall->isRecommend);
  Tap(cell(0, 0).rightWall.get());
  // With the two frames inside Tap, the two checks fall 11 and 20 frames after the press, so the
  // hand-over has to come between about 0.18 s and 0.33 s.
  Seconds(0.15f);
  EXPECT_FALSE(cam->isFollowTarget);
  Seconds(0.15f);
  EXPECT_TRUE(cam->isFollowTarget);
}

// ------------------------------------------------------------------ capping

TEST_F(ControllerTest, InterstitialNeedsTheTimerAndThreeCountedResumes) {
  Build(SmallLevel(true));
  // Both conditions are needed: the timer has run out and this many resumes have been counted.
  ctrl->floorToCapping = 3;
  ctrl->cappingTime = 0;  // runs out on the first counted frame
  TestBattleHost host;
  host.mainHud = true;
  host.For(ctrl);
  StartLoop();  // the first resume: not counted
  Frame();
  ASSERT_TRUE(ctrl->enoughCappingValue());
  // With the timer already out, these two bring the count to 2, one short of the limit.
  ctrl->ResumePlay();
  ctrl->ResumePlay();
  EXPECT_TRUE(Events("ads").empty());
  ctrl->ResumePlay();  // the fourth resume
  auto ads = Events("ads");
  ASSERT_EQ(ads.size(), 1u);
  EXPECT_EQ(ads[0]["placement"], "ingame_cap");
  EXPECT_TRUE(ctrl->canEraseWall);
  // Asking for the ad starts both conditions over: the timer runs again and the count returns to
  // 0.
  EXPECT_FALSE(ctrl->enoughCappingValue());
  EXPECT_EQ(ctrl->countFloorToCappingValue(), 0);

  // A fresh timer run: resumes keep counting while it runs, the first one after it asks at once.
  ctrl->cappingTime = 1;
  // No frame passes between these calls, so the timer cannot run out; the count goes past 3 and
  // still nothing is asked.
  for (int i = 0; i < 4; ++i) ctrl->ResumePlay();
  EXPECT_EQ(Events("ads").size(), 1u);
  Seconds(1.1f);
  ASSERT_TRUE(ctrl->enoughCappingValue());
  ctrl->ResumePlay();
  EXPECT_EQ(Events("ads").size(), 2u);
}

TEST_F(ControllerTest, InterstitialPlacementFollowsTheHudAndALevelWithoutCappingNeverAsks) {
  Build(SmallLevel(true));
  ctrl->floorToCapping = 1;
  ctrl->cappingTime = 0;
  TestBattleHost host;
  host.challengeHud = true;
  host.For(ctrl);
  StartLoop();
  Frame();
  ctrl->ResumePlay();
  ASSERT_EQ(Events("ads").size(), 1u);
  EXPECT_EQ(Events("ads")[0]["placement"], "challenge_cap");

  // A second battle within the same test. The host was registered for the old controller's
  // lifetime, so it does not carry over.
  TearDown();
  SetUp();
  Build(SmallLevel(false));
  ctrl->floorToCapping = 1;
  ctrl->cappingTime = 0;
  StartLoop();
  Seconds(2);
  // The time and the count are both far past their limits here, so only the level's isCapping flag
  // holds the ad back.
  for (int i = 0; i < 10; ++i) ctrl->ResumePlay();
  EXPECT_TRUE(Events("ads").empty());
}

// ------------------------------------------------------------------ tutorial

TEST_F(ControllerTest, SecondTutorialLevelKeepsTheCameraLockedAfterItsSteps) {
  Build(SmallLevel());
  // Matches lvTutorial1 below, which selects the second tutorial's markers and captions.
  record().level = 1;
  ctrl->lvTutorial0 = 0;
  ctrl->lvTutorial1 = 1;
  Node* marker = CreateNode("Hand");
  Node* caption = CreateNode("Caption");
  marker->SetActive(false);
  caption->SetActive(false);
  ctrl->tapTutorials1 = {marker};
  ctrl->tapTextTutorial1 = {caption};
  ctrl->isMainGame = true;
  // Set to true first, so that reading false below proves the tutorial locked the camera.
  cam->startControlCam = true;
  StartLoop();
  EXPECT_TRUE(marker->activeSelf());
  EXPECT_TRUE(caption->activeSelf());
  EXPECT_FALSE(cam->startControlCam);

  Tap(cell(0, 0).upWall.get());
  EXPECT_FALSE(marker->activeSelf());
  // The list has a single marker, so step 1 is already past its end and nothing more is shown.
  EXPECT_EQ(ctrl->tutorStepValue(), 1);
  ctrl->ResumePlay();
  EXPECT_FALSE(marker->activeSelf());
  EXPECT_FALSE(cam->startControlCam);
}

// ------------------------------------------------------------------ openings

TEST_F(ControllerTest, MainGameOpeningSendsTheCheckPointOnceAndHandsOverToTheLoop) {
  ChallengeLevelScriptable l = Level(5, 0, 0,
                                     {{E(), S(3), E(), E(), E(), E()},
                                      {E(), E(), E(), E(), E(), E()},
                                      {E(), E(), E(), E(), E(), E()},
                                      {E(), E(), E(), E(), E(), E()}});
  builder->challengeLevels = {l};
  builder->InitLevelMainGame(l);
  ASSERT_TRUE(builder->isBuilt);
  ctrl->StartGameMainGame();
  EXPECT_EQ(AnalyticsNames(), (std::vector<std::string>{"level_start", "check_point_start_01"}));
  // Analytics number levels from 1 while the record counts from 0, and the value is sent as a
  // string.
  EXPECT_EQ(Events("analytics")[0]["params"]["level"], "1");
  EXPECT_EQ(record().startedLevel, 1);
  // At 540 by 960 the aspect is 0.5625, so 6.5 * 0.725 / 0.5625 = 8.38 beats the minimum of 7 and
  // the width decides. The size is read during the pause, before the camera moves in on the hero.
  Seconds(1.55f);
  // 6 wide, 4 high, no roof: max(7, 6.5 * 0.725 / aspect).
  EXPECT_NEAR(OrthoCamera::Main()->orthographicSize, 6.5f * 0.725f / OrthoCamera::Main()->aspect(), 1e-3f);
  EXPECT_FALSE(ctrl->isLooping());
  Seconds(2.2f);  // 0.5 s pause, 1.5 s onto the hero
  EXPECT_TRUE(ctrl->isLooping());
  // Size 5, or as far out as the hero's row of six 1.425-unit cells needs to be seen whole.
  const float size = OrthoCamera::Main()->orthographicSize;
  // Half the row plus a margin is 6 * 0.7125 + 0.25 = 4.525 units, more than the 5 * 0.5625 = 2.81
  // that size 5 shows, so the size ends near 4.525 / 0.5625 = 8.04.
  EXPECT_GE(size, 5 - 1e-3f);
  EXPECT_NEAR(size * OrthoCamera::Main()->aspect(), std::max(5 * OrthoCamera::Main()->aspect(), 6 * 0.7125f + 0.25f),
              1e-3f);

  // A replay after a defeat: the level starts again, the check point does not.
  Trace::ClearKept();
  ctrl->MoveCamAtFirstMainGame();
  EXPECT_EQ(AnalyticsNames(), (std::vector<std::string>{"level_start"}));
  // Level 12 in the analytics' count: opened here for the first time, yet not one of the check
  // point levels.
  record().level = 11;
  Trace::ClearKept();
  ctrl->MoveCamAtFirstMainGame();
  EXPECT_EQ(AnalyticsNames(), (std::vector<std::string>{"level_start"}));
}

// ------------------------------------------------------------------ outcome

TEST_F(ControllerTest, MainGameWinsAdvanceTheLevelWithCheckPointsAtTheRightLevels) {
  struct Case {
    int saved;
    std::vector<std::string> events;
  };
  // The event carries saved + 1, so saved 4 ends level 5. Levels 1, 5, 10 and 15 have a check
  // point; 11 and 12 do not.
  const Case cases[] = {
      {0, {"check_point_end_01", "level_complete"}},
      {4, {"check_point_end_05", "level_complete"}},
      {9, {"check_point_end_10", "level_complete"}},
      {10, {"level_complete"}},
      {11, {"level_complete"}},
      {14, {"check_point_end_15", "level_complete"}},
  };
  Build(Level(5, 0, 0, {{E(), S(3)}}, ChallengeType::RESCUE_THE_GIRL));
  // Forty copies keep the saved levels used here inside the list, so no repeat has to be drawn,
  // and the next target is the same whichever level it is read from.
  builder->challengeLevels.assign(40, builder->currentChallengeLevel);
  ctrl->isMainGame = true;
  int wins = 0;
  TestBattleHost host;
  host.win = [&] { ++wins; };
  host.For(ctrl);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    Trace::ClearKept();
    record().level = c.saved;
    record().castleGirlCount = 0;
    ctrl->WinMainGame();
    // Forgets the decided outcome so that the next case can win on the same controller. The
    // hand-over to the host is already under way and still runs, as the count of wins below shows.
    ctrl->ClearOutcome();
    EXPECT_EQ(record().level, c.saved + 1);
    EXPECT_EQ(record().startedLevel, c.saved + 1);
    EXPECT_EQ(record().castleGirlCount, 1);
    EXPECT_EQ(record().levelTargetType, TargetType::SAVE_THE_GIRL);
    std::vector<std::string> names = AnalyticsNames();
    EXPECT_EQ(names, c.events);
    const auto complete = Events("analytics");
    EXPECT_EQ(complete.back()["params"]["level"], std::to_string(c.saved + 1));
    const auto outcome = Events("outcome");
    ASSERT_EQ(outcome.size(), 1u);
    EXPECT_EQ(outcome[0]["result"], "win");
    EXPECT_EQ(outcome[0]["mode"], "main");
    EXPECT_EQ(outcome[0]["level"], c.saved + 1);
    const int before = wins;
    // 1.45 s and then 1.55 s close in on the hand-over from both sides: not yet at the first, done
    // by the second.
    Seconds(1.45f);
    EXPECT_EQ(wins, before);
    Seconds(0.1f);
    EXPECT_EQ(wins, before + 1);
    // Only the very first level's win skips the interstitial.
    EXPECT_EQ(Events("ads").size(), c.saved == 0 ? 0u : 1u);
  }
}

TEST_F(ControllerTest, WinningPastTheLastDefinitionDrawsARepeatFromTheThird) {
  Build(Level(5, 0, 0, {{E(), S(3)}}));
  builder->challengeLevels.assign(40, builder->currentChallengeLevel);
  ctrl->isMainGame = true;
  // The draw is random, so one round could land in range by luck; thirty make a wrong bound likely
  // to show.
  for (int i = 0; i < 30; ++i) {
    // 39 is the last index of the forty, so this win moves the level to 40, past the end.
    record().level = 39;
    // A value outside the valid range, so a win that draws nothing fails the check.
    record().realLevel = -1;
    ctrl->WinMainGame();
    ctrl->ClearOutcome();
    EXPECT_EQ(record().level, 40);
    EXPECT_GE(record().realLevel, 2);
    EXPECT_LT(record().realLevel, 40);
    EXPECT_EQ(record().levelTargetType, TargetType::KILL_ALL_ENEMIES);
  }
  record().level = 20;
  record().realLevel = 7;
  ctrl->WinMainGame();
  EXPECT_EQ(record().realLevel, 7);  // inside the list nothing is drawn
}

TEST_F(ControllerTest, DefeatsChangeNoCounterAndSkipTheInterstitialEarly) {
  Build(Level(5, 0, 0, {{E(), S(3)}}));
  ctrl->isMainGame = true;
  int loses = 0;
  TestBattleHost host;
  host.lose = [&] { ++loses; };
  host.For(ctrl);
  for (int saved : {0, 1, 2}) {
    SCOPED_TRACE(saved);
    Trace::ClearKept();
    record().level = saved;
    // These three are set to known values so that any change made by the defeat is seen.
    record().startedLevel = saved;
    record().realLevel = 3;
    ctrl->Lose();
    ctrl->ClearOutcome();
    EXPECT_EQ(AnalyticsNames(), (std::vector<std::string>{"level_fail"}));
    EXPECT_EQ(Events("analytics")[0]["params"]["level"], std::to_string(saved + 1));
    EXPECT_EQ(Events("outcome").at(0)["result"], "lose");
    Seconds(1.55f);
    // The saved level doubles as the round number, so one defeat per round makes the count saved +
    // 1.
    EXPECT_EQ(loses, saved + 1);
    // A defeat skips the ad on the first two levels, where a win skips it only on the first.
    EXPECT_EQ(Events("ads").size(), saved < 2 ? 0u : 1u);
    EXPECT_EQ(record().level, saved);
    EXPECT_EQ(record().startedLevel, saved);
    EXPECT_EQ(record().realLevel, 3);
  }
}

TEST_F(ControllerTest, ChallengeOutcomesTouchOnlyTheChallengeRecord) {
  Build(Level(5, 0, 0, {{E(), S(3)}}, ChallengeType::FIND_THE_TREASURE));
  ctrl->isMainGame = false;
  int ends = 0;
  TestBattleHost host;
  host.endChallenge = [&] { ++ends; };
  host.For(ctrl);
  // The two records get different values, so writing to the wrong one cannot go unnoticed.
  record().level = 7;
  record().challengeLevel = 4;
  ctrl->WinChallenge();
  EXPECT_EQ(AnalyticsNames(), (std::vector<std::string>{"check_point_end_challenge_05", "level_complete_challenge"}));
  EXPECT_EQ(record().challengeLevelTargetType, ChallengeType::FIND_THE_TREASURE);
  EXPECT_EQ(Events("outcome").at(0)["mode"], "challenge");
  EXPECT_EQ(Events("outcome").at(0)["level"], 5);
  Seconds(2.05f);
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(record().isWin);
  EXPECT_EQ(record().level, 7);
  EXPECT_EQ(record().challengeLevel, 4);  // the end screen advances it

  // The two values sit on either side of the point where a challenge defeat begins to ask for an
  // ad.
  for (int saved : {2, 3}) {
    SCOPED_TRACE(saved);
    ctrl->ClearOutcome();
    Trace::ClearKept();
    record().challengeLevel = saved;
    ctrl->Lose();
    EXPECT_EQ(AnalyticsNames(), (std::vector<std::string>{"level_fail_challenge"}));
    Seconds(1.05f);
    EXPECT_FALSE(record().isWin);
    EXPECT_EQ(Events("ads").size(), saved < 3 ? 0u : 1u);
    EXPECT_EQ(record().challengeLevel, saved);
  }
  // One win and two defeats: both outcomes go through the same end-of-challenge call.
  EXPECT_EQ(ends, 3);
}

TEST_F(ControllerTest, WithoutEndScreensABannerShowsAndTheRunReloadsOrEnds) {
  // No host is registered in this test, so the controller has to show the result itself.
  Build(Level(5, 0, 0, {{E(), S(3)}}));
  ctrl->isMainGame = true;
  record().level = 0;
  const bool headless = Application::isHeadless();
  // Headless is a process-wide flag, so the old value is kept and put back after the first half.
  Application::SetHeadless(false);
  ctrl->WinMainGame();
  Seconds(1.55f);
  Node* banner = SceneManager::active()->FindNode("ResultBanner");
  ASSERT_NE(banner, nullptr);
  Text* text = banner->GetComponentInChildren<Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "LEVEL COMPLETE!");
  // The banner is up, but the reload has not been asked for yet.
  EXPECT_TRUE(SceneManager::pendingLoad().empty());
  Seconds(2.0f);
  EXPECT_EQ(SceneManager::active()->FindNode("ResultBanner"), nullptr);  // the battle was loaded again
  Application::SetHeadless(headless);

  // Headless, the run ends 3 s after the defeat; the banner reads "TRY AGAIN".
  TearDown();
  SetUp();
  Build(Level(5, 0, 0, {{E(), S(3)}}));
  ctrl->isMainGame = true;
  ctrl->quitAfterOutcome = true;
  // Drops any earlier quit request, so the one checked below can only come from this defeat.
  Application::Reset();
  ctrl->Lose();
  Seconds(1.55f);
  Node* lost = SceneManager::active()->FindNode("ResultBanner");
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->GetComponentInChildren<Text>()->text, "TRY AGAIN");
  EXPECT_FALSE(Application::quitRequested());
  // Brings the total to 3.05 s, just past the moment the run ends.
  Seconds(1.5f);
  ASSERT_TRUE(Application::quitRequested());
  // A lost level still ends the run with exit code 0.
  EXPECT_EQ(*Application::quitRequested(), 0);
  // The quit request would otherwise stay set for the tests that follow.
  Application::Reset();
}

}  // namespace
}  // namespace tb
