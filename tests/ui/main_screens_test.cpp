// The main-game screens in the running game: the home screen's markers, level
// text and castle lock, a double tap on start, the end screen's rating panel,
// the gift-period multiplier and the loss flow's timers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Trace.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/platform/OpenUrl.h"
#include "engine/storage/SettingsStore.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasMath.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiEvents.h"
#include "game/content/Assets.h"
#include "game/foundation/DataManager.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/Scenes.h"
#include "game/ui/FormEndLevel.h"
#include "game/ui/FormHome.h"
#include "game/ui/Offers.h"
#include "game/ui/PopupWinLose.h"
#include "game/ui/UIManager.h"
#include "game/ui/UiLayout.h"
#include "tests/scenes/StartBattle.h"

namespace tb {
namespace {

// Runs the game with real content but no window or wall clock: time passes only through Frame, in
// steps of 1/60 s. SetUp boots through the Loading scene; a test then edits the saved record,
// opens a scene and calls the form's handlers or taps its nodes.
class MainScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    // These are process-wide, so state left by an earlier test has to go before content and scenes
    // are loaded.
    Engine::Reset();
    tween::Clear();
    Application::Reset();
    Input::Reset();
    UiEvents::Reset();
    Screen::SetSize(1080, 1920);
    // Keeps the saved record in memory, so runs neither read nor leave settings on disk.
    SettingsStore::SetCurrent(SettingsStore::InMemory());
    BattleLaunch::Get() = {};
    Trace::KeepInMemory(true);
    Trace::ClearKept();
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadGameContent(errors)) << (errors.empty() ? "" : errors.front());
    // Other suites of this binary may have registered test popups without shipped layouts.
    LoadUiContent(AssetsDir(), errors);
    // A missing layout is reported here by name, instead of as a null form in some later test.
    for (const char* layout : {"home", "game", "end_level", "popup_settings"})
      ASSERT_NE(UiLayouts::Get(layout), nullptr) << layout;
    RegisterGameScenes();
    // Every scene load becomes a trace event, which is what SceneLoads counts.
    SceneManager::SetLoadObserver([](const std::string& name) { Trace::Event("scene", {{"name", name}}); });
    // Input starts its frame first so that UiEvents works on this frame's presses and releases.
    Engine::hooks().beginFrame = [] {
      Input::BeginFrame();
      UiEvents::Process();
    };
    ASSERT_TRUE(SceneManager::LoadSceneNow("Loading"));
    Frame(1);
    // Record() dereferences both of these, so no test may go on without them.
    ASSERT_TRUE(DataManager::Exists() && DataManager::instance->dataSaved);
  }
  void TearDown() override {
    // The hook set by the rating test refers to a local of that test; clearing it here also covers
    // a test that stopped early on a failed assertion.
    OpenUrlHook() = nullptr;
    SceneManager::SetLoadObserver(nullptr);
    testing::EndBattle();
    Trace::ClearKept();
    Trace::KeepInMemory(false);
  }
  static void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) Engine::Frame(1.0f / 60.0f);
  }
  // Rounds to the nearest frame, so a float product just short of a whole number does not lose
  // one: 2.1 s is 126 frames, not 125.
  static void Seconds(float s) { Frame(static_cast<int>(s * 60 + 0.5f)); }
  static Data& Record() { return *DataManager::instance->dataSaved; }
  /// Loads a screen directly and lets its opening animations run.
  static void Open(const char* scene, float settle = 1.5f) {
    ASSERT_TRUE(SceneManager::LoadSceneNow(scene));
    Seconds(settle);
  }
  // Counts since SetUp cleared the trace, so tests that load a scene repeatedly compare with an
  // earlier count.
  static int SceneLoads(const std::string& name) {
    int n = 0;
    for (const auto& e : Trace::Kept())
      if (e["event"] == "scene" && e["name"] == name) ++n;
    return n;
  }
  // Taps the centre of the node's rect. Events take screen points, so the centre is converted with
  // the size set in SetUp; the two must agree. Press and release go into separate frames.
  static void TapNode(Node* n) {
    const Rect r = GetRect(n)->CanvasRect();
    const Vec2 c = CanvasToScreenExpand({(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2}, 1080, 1920);
    Input::Enqueue(InputEvent::Press(c));
    Frame();
    Input::Enqueue(InputEvent::Release(c));
    Frame();
  }
  // Null when another form is showing, so callers assert on the result before using it.
  template <class T>
  static T* Form() {
    return UIManager::Exists() ? dynamic_cast<T*>(UIManager::instance->form.get()) : nullptr;
  }
};

TEST_F(MainScreens, HomeShowsTheNextLevelItsMarkersAndTheCastleLock) {
  struct Case {
    int level;
    const char* text;
    std::vector<int> markers;
    bool castleOpen;
  };
  // Markers run in groups of six: state 0 is the current level, 1 still ahead and 2 done. Level 5
  // is the sixth marker, and level 6 starts a new group at the first marker.
  const Case cases[] = {{0, "Level 1", {0, 1, 1, 1, 1, 1}, false},
                        {5, "Level 6", {2, 2, 2, 2, 2, 0}, true},
                        {6, "Level 7", {0, 1, 1, 1, 1, 1}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    // The record is changed before the scene opens, because the form is checked as it was filled
    // on opening.
    Record().level = c.level;
    Open("Home");
    FormHome* home = Form<FormHome>();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->levelText->text, c.text);
    ASSERT_EQ(home->progressCastles.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
      ProgressCastle* pc = home->progressCastles[i].get();
      EXPECT_EQ(pc->state, c.markers[i]) << "marker " << i;
      for (int look = 0; look < 3; ++look)
        EXPECT_EQ(pc->objCastle[static_cast<size_t>(look)]->activeSelf(), look == c.markers[i]);
      EXPECT_EQ(static_cast<bool>(pc->progressCastleTweener), c.markers[i] == 0) << "only the current one pulses";
      EXPECT_NEAR(pc->node()->localScale().y, 1, 1e-3f) << "markers grown in";
    }
    EXPECT_EQ(home->objMyCastleUnlock->activeSelf(), c.castleOpen);
    EXPECT_EQ(home->objMyCatleLock->activeSelf(), !c.castleOpen);
    // The side buttons slid in to their columns.
    for (auto& b : home->rightButtonTransform) EXPECT_NEAR(b->localPosition().x, 0, 1);
    // A locked castle button does nothing.
    const int castleLoads = SceneLoads("BuildCastle");
    home->ButtonMyCastle();
    Seconds(1);
    EXPECT_EQ(SceneLoads("BuildCastle"), castleLoads + (c.castleOpen ? 1 : 0));
  }
}

TEST_F(MainScreens, ADoubleTapOnStartStartsOneLevel) {
  Record().level = 0;
  Open("Home");
  FormHome* home = Form<FormHome>();
  ASSERT_NE(home, nullptr);
  TapNode(home->buttonStartTransform.get());
  // Each tap takes two frames, so the second one ends about 0.07 s after the start, well inside
  // the half-second wait.
  TapNode(home->buttonStartTransform.get());
  EXPECT_TRUE(home->isStart);
  EXPECT_EQ(SceneLoads("GameUI"), 0) << "the level waits half a second";
  Seconds(2);
  EXPECT_EQ(SceneLoads("GameUI"), 1);
}

TEST_F(MainScreens, FourOrFiveStarsOpenTheStorePageAndEveryRatingGoesOn) {
  for (int star = 1; star <= 5; ++star) {
    SCOPED_TRACE(std::to_string(star) + " stars");
    Record().level = 1;
    Record().isWin = true;
    Open("EndLevel");
    FormEndLevel* end = Form<FormEndLevel>();
    ASSERT_NE(end, nullptr);
    std::vector<std::string> opened;
    // Records the address instead of opening a browser and reports success.
    OpenUrlHook() = [&opened](const std::string& url) {
      opened.push_back(url);
      return true;
    };
    // The free multiplier at level 1 opens the rating panel instead of the next level.
    end->ButtonCollectMultiNoAds(false);
    Seconds(1.5f);
    ASSERT_TRUE(end->rateGamePopup->activeSelf());
    EXPECT_FALSE(end->rateGameSubmitBtn->activeSelf());
    const int before = SceneLoads("GameUI");
    end->ButtonRateGame(star);
    EXPECT_TRUE(end->rateGameSubmitBtn->activeSelf());
    // Stars up to the chosen one are opaque: a rating of 3 lights indexes 0 to 2.
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(end->startImgs[static_cast<size_t>(i)]->color.a > 0.9f, i < star) << "star " << i + 1;
    // Copied now because RateGame leads to a new scene, after which the form must not be used.
    const std::string url = end->storePageUrl;
    end->RateGame();
    Seconds(1);
    EXPECT_EQ(opened.size(), star > 3 ? 1u : 0u);
    if (!opened.empty()) {
      EXPECT_EQ(opened.front(), url) << "the store page of the layout's settings";
    }
    EXPECT_EQ(SceneLoads("GameUI"), before + 1);
    // The list it writes to ends with this pass of the loop.
    OpenUrlHook() = nullptr;
  }
}

TEST_F(MainScreens, GiftPeriodMultiplierPaysDoubleExactlyOnce) {
  Record().level = 2;
  Record().isWin = true;
  // Puts the end of the gift period an hour ahead, which turns on the extra multiplier.
  DataManager::instance->giftCoinTimestamp = Clock::NowSeconds() + 3600;
  Open("EndLevel");
  FormEndLevel* end = Form<FormEndLevel>();
  ASSERT_NE(end, nullptr);
  EXPECT_TRUE(end->isExtra);
  EXPECT_TRUE(end->objBtnCollecMultiNoAdsExtra->activeSelf());
  EXPECT_FALSE(end->objBtnCollecMultiNoAds->activeSelf());
  EXPECT_FALSE(end->objButtonCollectMultiTransform->activeSelf()) << "no ad before level 3";
  const int coins = Record().coin;
  const int m = end->multiValue;
  end->ButtonCollectMultiNoAds(true);
  // The coins are paid at once, 200 for each step of the multiplier, so 3 would give 600; only the
  // text counts up over the next second.
  EXPECT_EQ(Record().coin - coins, m * 200);
  Seconds(1.1f);
  EXPECT_EQ(end->multiRewardEarlyExtraTMP->text, "+ " + std::to_string(m * 200)) << "counted up to the paid amount";
}

TEST_F(MainScreens, ALossOffersTheSkipForFiveSecondsAndRetryReplaysTheLevel) {
  Record().level = 5;
  Record().isWin = false;
  // Loaded directly rather than through Open, whose settling time of 1.5 s would use up part of
  // the timers under test.
  ASSERT_TRUE(SceneManager::LoadSceneNow("EndLevel"));
  Frame();
  FormEndLevel* end = Form<FormEndLevel>();
  ASSERT_NE(end, nullptr);
  struct Check {
    float at;
    bool noThanks, offer, retry;
  };
  // The samples sit just before and after each change: the refusal button appears at 3 s, and at 5
  // s the retry button replaces the offer.
  const Check checks[] = {
      {2.9f, false, true, false}, {3.1f, true, true, false}, {4.9f, true, true, false}, {5.2f, true, false, true}};
  float t = 0;
  for (const Check& c : checks) {
    // Advances only by the difference from the last check, so 2.9 to 3.1 runs 12 frames.
    Seconds(c.at - t);
    t = c.at;
    SCOPED_TRACE("at " + std::to_string(c.at) + " s");
    EXPECT_EQ(end->objButtonNoThanks->activeSelf(), c.noThanks);
    EXPECT_EQ(end->objOffer->activeSelf(), c.offer);
    EXPECT_EQ(end->objButtonRetry->activeSelf(), c.retry);
  }
  end->ButtonRetry();
  Seconds(1);
  EXPECT_EQ(SceneLoads("GameUI"), 1);
  EXPECT_EQ(Record().level, 5) << "a retry keeps the level";
}

}  // namespace
}  // namespace tb

namespace tb {
namespace {

TEST_F(MainScreens, LosePopupWithASixSecondOfferShowsNoThanksAtTwoAndRetryAtSix) {
  Open("Home");
  // ShowPopup is asked by name, so the cast also checks that the name leads to the right popup
  // class.
  auto* lose = dynamic_cast<PopupLose*>(UIManager::instance->ShowPopup(std::string(kPopupLose)));
  ASSERT_NE(lose, nullptr);
  EXPECT_FLOAT_EQ(lose->offerDuration, 6);
  struct Check {
    float at;
    bool noThanks, offer, retry;
  };
  // Each change is bracketed by 0.1 s, or six frames, on either side.
  const Check checks[] = {
      {1.9f, false, true, false}, {2.1f, true, true, false}, {5.9f, true, true, false}, {6.1f, true, false, true}};
  float t = 0;
  for (const Check& c : checks) {
    Seconds(c.at - t);
    t = c.at;
    SCOPED_TRACE("at " + std::to_string(c.at) + " s");
    EXPECT_EQ(lose->objNoThanks->activeSelf(), c.noThanks);
    EXPECT_EQ(lose->objOffer->activeSelf(), c.offer);
    EXPECT_EQ(lose->objButtonRetry->activeSelf(), c.retry);
  }
}

TEST_F(MainScreens, WinPopupPaysTheNeedlesMultipleAndGoesOn) {
  Open("Home");
  auto* win = dynamic_cast<PopupWin*>(UIManager::instance->ShowPopup(std::string(kPopupWin)));
  ASSERT_NE(win, nullptr);
  EXPECT_FALSE(win->objButtonCollect->activeSelf());
  Seconds(2.1f);
  EXPECT_TRUE(win->objButtonCollect->activeSelf());
  const int coins = Record().coin;
  // Read right before collecting, with no frame in between, so the text, this value and the
  // payment all refer to the same needle position.
  const int m = win->multiValue;
  EXPECT_EQ(win->textRewardMulti->text, std::to_string(m * 100));
  win->ButtonCollectMulti();
  EXPECT_EQ(Record().coin - coins, m * 100);
  Seconds(1);
  EXPECT_EQ(SceneLoads("GameUI"), 1);
}

TEST(Offers, TheWeaponChoiceOffersTwoDifferentWeaponsWithOneBonus) {
  // A fixed seed makes the 300 draws per size the same on every run.
  Random random(9);
  // Index 0 is left out, so 3 is the smallest size with a pair to offer: weapons 1 and 2, in
  // either order.
  for (int n : {3, 4, 12}) {
    for (int i = 0; i < 300; ++i) {
      int left = 0, right = 0, bonus = 0;
      ASSERT_TRUE(DrawWeaponChoice(n, random, left, right, bonus));
      ASSERT_NE(left, right);
      ASSERT_GE(std::min(left, right), 1) << "never the bare hands";
      ASSERT_LT(std::max(left, right), n);
      ASSERT_GE(bonus, 5);
      ASSERT_LE(bonus, 10);
    }
  }
  // With a size of 2 only weapon 1 remains, and the draw must refuse rather than repeat it.
  int l = 0, r = 0, b = 0;
  EXPECT_FALSE(DrawWeaponChoice(2, random, l, r, b)) << "one offerable weapon is no choice";
}

}  // namespace
}  // namespace tb
