// The challenge screens: where the chooser's cards sit and which one a release
// snaps to (a release exactly between two cards snaps to neither), the arrows
// at both ends, a real drag across the strip, skip replaying the same level
// with its completion events, and the end screen's diamonds, needle and the
// gift period's exact doubling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Trace.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/storage/SettingsStore.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasMath.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiEvents.h"
#include "game/content/Assets.h"
#include "game/foundation/DataManager.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/Scenes.h"
#include "game/services/AdsManager.h"
#include "game/ui/ChallengeRules.h"
#include "game/ui/FormChallenge.h"
#include "game/ui/FormEndLevelChallenge.h"
#include "game/ui/FormHome.h"
#include "game/ui/PopupChallengeMenu.h"
#include "game/ui/ScreenRules.h"
#include "game/ui/UIManager.h"
#include "tests/scenes/StartBattle.h"

namespace tb {
namespace {

// Cards are spread evenly from 0 to 1, and each owns the open band of half a step on either side.
// A value in no band returns the current card. With three cards the step is 0.5 and the middle
// band runs from 0.25 to 0.75, both excluded.
TEST(ChallengeRules, ReleaseSnapsToTheCardWhoseOpenBandHoldsTheValue) {
  struct Case {
    float scrollPos;
    int cards, current, want;
  };
  // Where no band should match, the current card is one the neighbouring bands would not return,
  // so keeping it can be told from snapping. With five cards the half step is 0.125: 0.375 lies
  // between cards 1 and 2 and keeps card 0, while 0.374 gives card 1.
  const Case cases[] = {
      {0.0f, 3, 2, 0},   {0.24f, 3, 2, 0},  {0.25f, 3, 2, 2},  // 0.25 is the boundary of cards 0 and 1
      {0.26f, 3, 0, 1},  {0.5f, 3, 0, 1},   {0.75f, 3, 0, 0},  // and 0.75 that of cards 1 and 2
      {0.76f, 3, 0, 2},  {1.0f, 3, 0, 2},   {0.125f, 5, 3, 3}, {0.375f, 5, 0, 0},
      {0.374f, 5, 0, 1}, {0.625f, 5, 4, 4}, {0.0f, 2, 1, 0},   {0.5f, 2, 0, 0},  // two cards: the middle is a boundary
      {-0.2f, 3, 1, 0},  {1.2f, 3, 1, 2},  // bands reach half a step past the ends
      {-0.3f, 3, 1, 1},  {0.7f, 1, 0, 0},  // outside every band; a single card
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("pos " + std::to_string(c.scrollPos) + " of " + std::to_string(c.cards));
    EXPECT_EQ(ChallengeSnapCard(c.scrollPos, c.cards, c.current), c.want);
  }
  EXPECT_EQ(ChallengeCardPositions(5), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
  // A lone card has no step to divide by and sits at 0.
  EXPECT_EQ(ChallengeCardPositions(1), (std::vector<float>{0}));
}

TEST(ChallengeRules, ArrowsDimOnTheSideWithNoMoreCards) {
  struct Case {
    int i, rows;
    float left, right;
  };
  // Full alpha is 1 and a dimmed arrow has 0.5. With 24 rows the last index is 23, and a single
  // row dims both sides.
  const Case cases[] = {{0, 24, 0.5f, 1}, {1, 24, 1, 1}, {23, 24, 1, 0.5f}, {0, 1, 0.5f, 0.5f}};
  for (const Case& c : cases) {
    const ChallengeArrows a = ChallengeArrowAlpha(c.i, c.rows);
    EXPECT_EQ(a.left, c.left) << c.i;
    EXPECT_EQ(a.right, c.right) << c.i;
  }
}

// The returned flag is true here for levels 0, 10, 15 and 30, false for 11 and 24. It is
// independent of the redraw, which happens once the level index reaches the number of rows.
TEST(ChallengeRules, SkipKeepsTheLevelAndRedrawsTheRealLevelOnlyPastTheList) {
  struct Case {
    int c, count;
    bool checkPoint, redrawn;
  };
  // Level 24 of 24 is already past the list, because indices start at 0.
  const Case cases[] = {{0, 24, true, false},  {10, 24, true, false}, {11, 24, false, false},
                        {15, 24, true, false}, {24, 24, false, true}, {30, 24, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    Data d;
    d.challengeLevel = c.c;
    // A value outside the valid range shows whether the function wrote to the field at all.
    d.challengeRealLevel = -1;
    // The fixed seed keeps the draw repeatable. The checks ask only for a valid row index, so they
    // do not depend on the generator's sequence.
    Random r(5);
    EXPECT_EQ(SkipChallengeLevel(d, c.count, r), c.checkPoint);
    EXPECT_EQ(d.challengeLevel, c.c);
    EXPECT_EQ(d.startedChallengeLevel, c.c);
    if (c.redrawn) {
      EXPECT_GE(d.challengeRealLevel, 0);
      EXPECT_LT(d.challengeRealLevel, c.count);
    } else {
      EXPECT_EQ(d.challengeRealLevel, -1);
    }
  }
}

// Runs the challenge screens inside the full game: real content, real scenes and a live saved
// record. Helpers load scenes, step frames and send touches through the input queue. What happened
// is then read from the forms, the record and the kept trace.
class ChallengeScreens : public ::testing::Test {
 protected:
  // Order matters. Global state is reset first, content is loaded before the scenes that show it,
  // and the load observer is in place before the first scene so that no load goes unrecorded. The
  // Loading scene and one frame then bring up the data and advertisement managers used below.
  void SetUp() override {
    Engine::Reset();
    tween::Clear();
    Application::Reset();
    Input::Reset();
    UiEvents::Reset();
    Screen::SetSize(1080, 1920);
    // Settings live in memory, so each test starts from a fresh store and does not depend on one
    // left by another.
    SettingsStore::SetCurrent(SettingsStore::InMemory());
    BattleLaunch::Get() = {};
    Trace::KeepInMemory(true);
    Trace::ClearKept();
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadGameContent(errors)) << (errors.empty() ? "" : errors.front());
    ASSERT_TRUE(LoadUiContent(AssetsDir(), errors)) << (errors.empty() ? "" : errors.front());
    RegisterGameScenes();
    // Turns every scene load into a trace event, which lets the tests count how often a scene was
    // opened, including a reload of the same one.
    SceneManager::SetLoadObserver([](const std::string& name) { Trace::Event("scene", {{"name", name}}); });
    // Input has to be advanced before the UI processes it, so a queued touch takes effect in the
    // very frame that follows it.
    Engine::hooks().beginFrame = [] {
      Input::BeginFrame();
      UiEvents::Process();
    };
    ASSERT_TRUE(SceneManager::LoadSceneNow("Loading"));
    Frame(1);
    ASSERT_TRUE(DataManager::Exists() && DataManager::instance->dataSaved);
    // Every advertisement counts as watched at once, as in a marketing build.
    ASSERT_TRUE(AdsManager::Exists());
    // Buttons that pay out after an advertisement go straight on to their reward, so no test has
    // to wait for one.
    AdsManager::instance->isMkt = true;
  }
  void TearDown() override {
    SceneManager::SetLoadObserver(nullptr);
    testing::EndBattle();
    Trace::ClearKept();
    Trace::KeepInMemory(false);
  }
  static void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) Engine::Frame(1.0f / 60.0f);
  }
  // Adding 0.5 rounds to the nearest frame. Without it a product a hair below a whole number would
  // lose a frame.
  static void Seconds(float s) { Frame(static_cast<int>(s * 60 + 0.5f)); }
  static Data& Record() { return *DataManager::instance->dataSaved; }
  // A failed ASSERT leaves only this helper, not the calling test, so callers still check the form
  // for null afterwards.
  static void Open(const char* scene, float settle = 1.0f) {
    ASSERT_TRUE(SceneManager::LoadSceneNow(scene));
    Seconds(settle);
  }
  // Counts kept trace entries whose kind and name both match. Entries add up over the whole test,
  // so a scene opened twice counts as 2.
  static int Events(const char* event, const std::string& name) {
    int n = 0;
    for (const auto& e : Trace::Kept())
      if (e["event"] == event && e["name"] == name) ++n;
    return n;
  }
  // The result is in canvas units, which is what Drag expects.
  static Vec2 Centre(Node* n) {
    const Rect r = GetRect(n)->CanvasRect();
    return {(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2};
  }
  // Press, moves and release each get a frame of their own, as with a real finger. With equal
  // points and one step this becomes a tap. Positions are given in canvas units and converted for
  // the screen size chosen in SetUp.
  static void Drag(Vec2 from, Vec2 to, int steps = 18) {
    auto screen = [](Vec2 c) { return CanvasToScreenExpand(c, 1080, 1920); };
    Input::Enqueue(InputEvent::Press(screen(from)));
    Frame();
    for (int i = 1; i <= steps; ++i) {
      // Reaches exactly 1 on the last step, so the release happens where the finger already is and
      // adds no movement.
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      Input::Enqueue(InputEvent::Move(screen(from + (to - from) * t)));
      Frame();
    }
    Input::Enqueue(InputEvent::Release(screen(to)));
    Frame();
  }
  // Returns null if the home form or the popup is not there, so callers must test it before use.
  // The pointer is borrowed from the popup and valid only while that exists.
  static SwipeChallengeMenu* OpenChooser() {
    Open("Home");
    auto* home = dynamic_cast<FormHome*>(UIManager::instance->form.get());
    if (!home) return nullptr;
    // The home button opens the chooser; a second ShowPopup hands back the same copy.
    home->ButtonChallenge();
    auto* popup = dynamic_cast<PopupChallengeMenu*>(UIManager::instance->ShowPopup(std::string(kPopupChallengeMenu)));
    Seconds(1.2f);
    return popup ? popup->swipe.get() : nullptr;
  }
};

TEST_F(ChallengeScreens, TheChooserFollowsADragAndSnapsToTheCardUnderTheRelease) {
  SwipeChallengeMenu* s = OpenChooser();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->scrollBar);
  const int rows = s->rows();
  ASSERT_EQ(static_cast<int>(s->cards.size()), rows);
  // The second half reads the position of card 3, so at least four cards are needed.
  ASSERT_GE(rows, 4);
  EXPECT_EQ(s->currentLevelIndex, 0);
  const Vec2 c = Centre(s->scrollBar->node());
  // A page is the distance from one card to the next. Card 2 therefore owns 1.5 to 2.5 pages, and
  // dragging to the left moves on to higher cards.
  const float page = s->scrollBar->PageWidth();
  // Two drags of 0.9 pages each (inside the strip, clear of the arrows): 1.8 pages lie in card 2's band.
  Drag(c + Vec2{page * 0.45f, 0}, c - Vec2{page * 0.45f, 0});
  Drag(c + Vec2{page * 0.45f, 0}, c - Vec2{page * 0.45f, 0});
  EXPECT_EQ(s->currentLevelIndex, 2);
  // The index starts at 0 and the label at 1. Rewards and block marker come from the row with the
  // same index.
  EXPECT_EQ(s->levelText->text, "Level 3");
  const auto& row = s->challengeRewards.allCHallengeRewards[2];
  EXPECT_EQ(s->diamondText->text, std::to_string(row.diamondQuantity));
  EXPECT_EQ(s->coinText->text, std::to_string(row.coinQuantity));
  EXPECT_EQ(s->typeBlockObj->activeSelf(), row.coreMode == ChallengeCoreMode::BLOCK_MODE);
  // Snapping glides instead of jumping, so the strip gets time to settle before its value is
  // compared.
  Seconds(0.6f);
  EXPECT_NEAR(s->scrollBar->value(), s->pos[2], 1e-4f);

  // A release exactly on the boundary of cards 2 and 3 leaves card 2 current and the strip where it was let go.
  const float boundary = (s->pos[2] + s->pos[3]) / 2;
  s->scrollBar->SetValue(boundary);
  // A tap without movement is still a release, so the snap decision runs with the strip exactly on
  // the boundary.
  Drag(c, c, 1);
  Seconds(0.6f);
  EXPECT_EQ(s->currentLevelIndex, 2);
  EXPECT_FLOAT_EQ(s->scrollBar->value(), boundary);
}

TEST_F(ChallengeScreens, ArrowsStepOneCardAndDoNothingAtTheEnds) {
  SwipeChallengeMenu* s = OpenChooser();
  ASSERT_NE(s, nullptr);
  const int last = s->rows() - 1;
  EXPECT_FLOAT_EQ(s->leftPointer->alpha, 0.5f);
  // At the first card the click changes nothing. isClick staying false shows that no step was
  // begun.
  s->ClickLeftPointer();
  EXPECT_EQ(s->currentLevelIndex, 0);
  EXPECT_FALSE(s->isClick);
  // ReloadUI changes the selected card and its texts but the strip is placed separately, at 1,
  // where the last card sits.
  s->ReloadUI(last);
  s->scrollBar->SetValue(1);
  EXPECT_FLOAT_EQ(s->rightPointer->alpha, 0.5f);
  s->ClickRightPointer();
  EXPECT_EQ(s->currentLevelIndex, last);
  EXPECT_FALSE(s->isClick);
  // One step back through the left arrow's button: the strip follows to that card.
  Node* left = s->leftPointer->node();
  const Vec2 at = Centre(left);
  // The tap goes through input and hit testing, unlike the direct calls above, so it also covers
  // the wiring of the button.
  Drag(at, at, 1);
  EXPECT_EQ(s->currentLevelIndex, last - 1);
  // The selected index is last - 1, and the label adds one to it, which gives last.
  EXPECT_EQ(s->levelText->text, "Level " + std::to_string(last));
  Seconds(0.6f);
  EXPECT_NEAR(s->scrollBar->value(), s->pos[static_cast<size_t>(last - 1)], 1e-4f);
  // The flag is down again once the step has finished, ready for the next click.
  EXPECT_FALSE(s->isClick);
}

TEST_F(ChallengeScreens, PlayStoresTheCentredLevelAndOpensTheChallenge) {
  SwipeChallengeMenu* s = OpenChooser();
  ASSERT_NE(s, nullptr);
  // Selects index 3 without scrolling. Play must store that index, while the challenge form shows
  // it as 4.
  s->ReloadUI(3);
  s->ClickPlay();
  Seconds(1.0f);
  EXPECT_EQ(Record().challengeLevel, 3);
  EXPECT_EQ(Record().rewardAdsButtonName, "play_challenge");
  EXPECT_EQ(Events("scene", "Challenge"), 1);
  auto* form = dynamic_cast<FormChallenge*>(UIManager::instance->form.get());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->levelText->text, "Challenge 4");
}

TEST_F(ChallengeScreens, SkipReportsTheLevelCompleteAndReplaysTheSameLevel) {
  // Set before the scene is opened, since the form fills in its title from the record.
  Record().challengeLevel = 4;
  Open("Challenge");
  auto* form = dynamic_cast<FormChallenge*>(UIManager::instance->form.get());
  ASSERT_NE(form, nullptr);
  form->ButtonSkip();
  Seconds(1.0f);
  // One load came from Open and one from the skip. A count of 1 would mean that the level was not
  // replayed.
  EXPECT_EQ(Events("scene", "Challenge"), 2);
  EXPECT_EQ(Record().challengeLevel, 4);
  EXPECT_EQ(Record().startedChallengeLevel, 4);
  EXPECT_EQ(Record().rewardAdsButtonName, "challenge_skip");
  int completes = 0;
  for (const auto& e : Trace::Kept())
    if (e["event"] == "analytics" && e["name"] == "level_complete_challenge") {
      ++completes;
      // The event carries the stored index, 4, as text, while the title on screen shows 5.
      EXPECT_EQ(e["params"]["level"], "4");
    }
  EXPECT_EQ(completes, 1);
  // The scene was loaded anew, so the form has to be fetched again and the earlier pointer must
  // not be used.
  auto* again = dynamic_cast<FormChallenge*>(UIManager::instance->form.get());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->levelText->text, "Challenge 5");
}

TEST_F(ChallengeScreens, EndScreenGrantsDiamondsOncePaysTheNeedleAndDoublesOnceInTheGiftPeriod) {
  const int c = 2;
  // The row is copied before any scene is opened, so the expected amounts stay fixed through all
  // six cases.
  const ChallengeRewardData row = Content().challengeRewards.allCHallengeRewards[c];
  struct Case {
    const char* name;
    bool gift;
    int button;  // 0 collect, 1 multiply with ad, 2 multiply without
  };
  // Each of the three ways to collect is tried with and without the gift period. The cases share
  // one record, so balances grow from case to case and are compared as differences.
  const Case cases[] = {{"collect", false, 0},       {"collect extra", true, 0},    {"multiply", false, 1},
                        {"multiply extra", true, 1}, {"no-ads multiply", false, 2}, {"no-ads extra", true, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Data& d = Record();
    d.challengeLevel = c;
    d.isWin = true;
    // The gift period is active while its timestamp lies in the future. An hour ahead cannot run
    // out during the test, and 0 switches it off.
    DataManager::instance->giftCoinTimestamp = k.gift ? Clock::NowSeconds() + 3600 : 0;
    // Taken before the screen opens, because opening it already grants the diamonds.
    const int coins = d.coin, diamonds = d.diamond;
    Open("EndLevelChallenge", 0.2f);
    auto* f = dynamic_cast<FormEndLevelChallenge*>(UIManager::instance->form.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(d.diamond, diamonds + row.diamondQuantity);
    EXPECT_EQ(f->isExtra, k.gift);
    EXPECT_EQ(f->baseCoinCollectText->text, "COLLECT " + std::to_string(row.coinQuantity));
    // The needle sweeps while frames run. No frame passes between this reading and the button call
    // below, so the payout uses the same multiplier.
    const int m = NeedleMultiplier(f->NeedleAngle(), f->multiValue);
    EXPECT_EQ(f->multiValue, m);
    if (k.button == 0) f->ButtonCollect(k.gift);
    if (k.button == 1) f->ButtonCollectMulti(k.gift);
    if (k.button == 2) f->ButtonCollectMultiNoAds(k.gift);
    // A plain collect pays the row as it is. With 100 coins and a multiplier of 3, multiplying
    // gives 300, and the gift period makes that 600.
    const int base = k.button == 0 ? row.coinQuantity : m * row.coinQuantity;
    EXPECT_EQ(d.coin, coins + (k.gift ? 2 * base : base));
    // Long enough for the return to Home, so a second payment during the exit would show in the
    // balances.
    Seconds(1.5f);
    EXPECT_EQ(d.coin, coins + (k.gift ? 2 * base : base));  // paid once
    EXPECT_EQ(d.diamond, diamonds + row.diamondQuantity);   // granted once
    EXPECT_EQ(SceneManager::active()->name(), "Home");
  }
}

TEST_F(ChallengeScreens, EndScreenExitsByLevel) {
  struct Case {
    int c;
    bool win;
    int button;  // 0 no-thanks, 1 retry, 2 back, 3 shop, 4 castle
    const char* scene;
    int coinDelta;
  };
  // The shop and castle exits are expected to add 100 coins, the other three none. Retry is used
  // after a loss, and levels 1 and 7 both occur among the exits.
  const Case cases[] = {{1, false, 0, "Challenge", 0},
                        {7, false, 1, "Challenge", 0},
                        {7, true, 2, "Home", 0},
                        {1, true, 3, "Home", 100},
                        {7, true, 4, "BuildCastle", 100}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.c) + " button " + std::to_string(k.button));
    Data& d = Record();
    d.challengeLevel = k.c;
    d.isWin = k.win;
    // The record is shared by the cases, so flags are put back before each one.
    d.isOpenShop = false;
    // With the gift period off the amounts are not doubled.
    DataManager::instance->giftCoinTimestamp = 0;
    Open("EndLevelChallenge", 0.2f);
    auto* f = dynamic_cast<FormEndLevelChallenge*>(UIManager::instance->form.get());
    ASSERT_NE(f, nullptr);
    // Retry is offered only after a loss.
    EXPECT_EQ(f->objButtonRetry->activeSelf(), !k.win);
    // Read after the screen has opened, so only what the button itself pays is counted.
    const int coins = d.coin;
    switch (k.button) {
      case 0:
        f->ButtonNoThanks();
        break;
      case 1:
        f->ButtonRetry();
        break;
      case 2:
        f->ButtonBack();
        break;
      case 3:
        f->ButtonShop();
        break;
      default:
        f->ButtonCastle();
        break;
    }
    Seconds(1.0f);
    EXPECT_EQ(SceneManager::active()->name(), k.scene);
    EXPECT_EQ(d.coin, coins + k.coinDelta);
    if (k.button == 4) {
      // The castle exit also notes the challenge as the previous scene in the record.
      EXPECT_EQ(d.lastScene, SceneId::Challenge);
    }
  }
}

}  // namespace
}  // namespace tb
