// The castle's rules: binding to the saved tree, building floors, places and
// drops, coin production, the idle reward and the tutorial.
#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "game/content/Assets.h"
#include "tests/castle/CastleRig.h"

namespace tb::testing {
namespace {

// Tower 0: floor 0 open, floor 1 costs 100, floor 2 is an advertisement floor, floors 3 and 4 open.
std::vector<CastleTemplate> TwoCastles() {
  return {MakeCastle({MakeTower(0, {0, 100, 0, 0, 0}, {true, false, false, true, true})}),
          MakeCastle({MakeTower(0, {0, 50}, {true, false})})};
}

class CastleRulesTest : public ::testing::Test {
 protected:
  CastleRulesTest() : rig(TwoCastles()) {
    rig.data().isShowCastleTutorial = false;
    rig.data().castleTutorialIndex = 3;
  }
  CastleManager& Open() {
    CastleManager& m = rig.Open();
    m.idleReward.visible = false;  // dismissed; the idleReward has its own tests
    return m;
  }
  CharacterBase& Blue() { return *rig.manager->stickBlue; }
  CastleRig rig;
};

TEST_F(CastleRulesTest, FirstVisitBindsTheSavedTreeToTheTemplates) {
  CastleManager& m = Open();
  const Data& d = rig.data();
  ASSERT_EQ(d.listCastleState.size(), 2u);
  EXPECT_TRUE(d.listCastleState[1].towerStates.empty());  // padded, filled on its first showing
  const TowerState& t = d.listCastleState[0].towerStates.at(0);
  ASSERT_EQ(t.floorStates.size(), 5u);
  EXPECT_EQ(t.floorStates[1].price, 100);
  EXPECT_FALSE(t.floorStates[1].isUnlocked);
  EXPECT_TRUE(t.floorStates[0].isUnlocked);
  EXPECT_EQ(t.floorStates[0].placeStates.size(), 5u);
  EXPECT_TRUE(t.floorStates[0].placeStates[2].isFilled);  // the builder on the first floor
  EXPECT_EQ(Blue().currentFloor, rig.Floor(0, 0));
  EXPECT_EQ(m.unlockButtons.size(), 2u);
  EXPECT_FALSE(m.objButtonNext);
  EXPECT_FALSE(m.objButtonPrev);
  EXPECT_EQ(m.currentCastleTMP, "Castle 1");

  // The authored price is read once in the life of a save.
  rig.templates[0].castleTowers[0].castleFloors[1].price = 999;
  Open();
  EXPECT_EQ(rig.data().listCastleState[0].towerStates[0].floorStates[1].price, 100);
  EXPECT_EQ(rig.Floor(0, 0)->castlePlaces[2]->currentCharacter, &Blue());  // restored by its place
}

TEST_F(CastleRulesTest, PricesPouredInTwentyCoinSteps) {
  struct Case {
    int coinAdded, coins;
    bool unlocked;
    int coinAddedAfter, coinsAfter, flyingCoins;
    const char* text;
  } cases[] = {
      {0, 150, true, 0, 50, 0, ""},     // pays the missing 100 at once
      {0, 90, false, 80, 10, 4, "20"},  // four steps, the floor stays locked
      {80, 30, true, 80, 10, 0, ""},    // the rest of a poured floor
      {0, 19, false, 0, 19, 0, "100"},  // fewer than 20 coins: nothing
      {40, 100, true, 40, 40, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "coinAdded " << c.coinAdded << ", coins " << c.coins);
    CastleRig r(TwoCastles());
    r.data().isShowCastleTutorial = false;
    r.data().coin = c.coins;
    CastleManager& m = r.Open();
    m.idleReward.visible = false;
    r.data().listCastleState[0].towerStates[0].floorStates[1].coinAdded = c.coinAdded;
    CastleFloor* f1 = r.Floor(0, 1);
    r.Drag(CastleRig::Grip(*m.stickBlue), f1->position, 1.0);
    const FloorState& s = *f1->floorState;
    EXPECT_EQ(s.isUnlocked, c.unlocked);
    EXPECT_EQ(s.coinAdded, c.coinAddedAfter);
    EXPECT_EQ(r.data().coin, c.coinsAfter);
    EXPECT_EQ(r.Count("fly_coin:counter"), c.flyingCoins);
    if (!c.unlocked) {
      EXPECT_EQ(f1->unlockButton->useCoinTMP, c.text);
      EXPECT_EQ(m.stickBlue->currentFloor, r.Floor(0, 0));  // the drop failed: back on his floor
    } else {
      EXPECT_EQ(f1->unlockButton, nullptr);
      EXPECT_FALSE(f1->objLock);
      EXPECT_EQ(m.stickBlue->currentFloor, f1);  // and dropped into place 2 of it
      EXPECT_EQ(m.stickBlue->currentPlace, f1->castlePlaces[2].get());
    }
  }
}

TEST_F(CastleRulesTest, LeavingTheFloorChargesTheRunningStepAndStops) {
  rig.data().coin = 90;
  CastleManager& m = Open();
  CastleFloor* f0 = rig.Floor(0, 0);
  CastleFloor* f1 = rig.Floor(0, 1);
  m.PointerDown(CastleRig::Grip(Blue()));
  rig.Step();
  // 0.15 s over the floor: one step done, the second half-way.
  for (int i = 0; i < 9; ++i) {
    m.PointerHeld(f1->position);
    rig.Step();
  }
  EXPECT_EQ(f1->floorState->coinAdded, 20);
  m.PointerHeld(f0->position);  // onto another floor
  EXPECT_EQ(f1->floorState->coinAdded, 40);
  EXPECT_EQ(rig.data().coin, 50);
  EXPECT_FALSE(f1->unlockButton->pouring());
  rig.Frames(1);
  m.PointerUp(f0->position);
  EXPECT_EQ(f1->floorState->coinAdded, 40);
  EXPECT_EQ(rig.data().coin, 50);

  // Lifting the finger mid-step charges it too.
  m.PointerDown(CastleRig::Grip(Blue()));
  for (int i = 0; i < 3; ++i) {
    m.PointerHeld(f1->position);
    rig.Step();
  }
  m.PointerUp({5, 5});
  EXPECT_EQ(f1->floorState->coinAdded, 60);
  EXPECT_EQ(rig.data().coin, 30);
}

TEST_F(CastleRulesTest, AdvertisementFloorFillsInOneSecondOfHolding) {
  rig.data().coin = 1000;  // coins never build an advertisement floor
  CastleManager& m = Open();
  rig.data().listCastleState[0].towerStates[0].floorStates[1].isUnlocked = true;
  CastleFloor* f2 = rig.Floor(0, 2);
  CastleFloor* f3 = rig.Floor(0, 3);

  // Held half a second, then moved onto another floor: the bar empties, no advertisement.
  m.PointerDown(CastleRig::Grip(Blue()));
  for (int i = 0; i < 30; ++i) {
    m.PointerHeld(f2->position);
    rig.Step();
  }
  EXPECT_NEAR(f2->unlockButton->fillImageWatchAds, 0.5f, 0.05f);
  m.PointerHeld(f3->position);
  EXPECT_EQ(f2->unlockButton->fillImageWatchAds, 0);
  m.PointerUp({5, 5});
  EXPECT_TRUE(rig.rewarded.empty());

  // Not watched: still locked, the builder back where he was picked up, the bar empty.
  rig.watchAds = false;
  const CastlePoint before = Blue().position;
  rig.Drag(CastleRig::Grip(Blue()), f2->position, 1.1);
  EXPECT_EQ(rig.rewarded, (std::vector<std::string>{"castle/castle_build"}));
  EXPECT_FALSE(f2->floorState->isUnlocked);
  EXPECT_EQ(Blue().position.x, before.x);
  EXPECT_EQ(Blue().position.y, before.y);
  EXPECT_EQ(f2->unlockButton->fillImageWatchAds, 0);

  // Watched: unlocked while still held, the builder stands in place 2 of the new floor.
  rig.watchAds = true;
  m.PointerDown(CastleRig::Grip(Blue()));
  m.PointerHeld(f3->position);  // the drag remembers floor 2: building starts on entering it anew
  rig.Step();
  for (int i = 0; i < 65 && m.isDragging; ++i) {
    m.PointerHeld(f2->position);
    rig.Step();
  }
  EXPECT_FALSE(m.isDragging);
  EXPECT_TRUE(f2->floorState->isUnlocked);
  EXPECT_EQ(Blue().currentPlace, f2->castlePlaces[2].get());
  EXPECT_EQ(rig.data().coin, 1000);
}

// The tree without the coin counts, which run on while others are dragged.
TowerState Filled(TowerState t) {
  for (FloorState& f : t.floorStates)
    for (PlaceState& p : f.placeStates) p.spawnedCoinCount = 0;
  return t;
}

// Picked up and dropped where it cannot stand: back in exactly the state it had.
TEST_F(CastleRulesTest, FailedDropsPutCharactersBackAsTheyWere) {
  rig.data().castleGirlCount = 3;
  CastleManager& m = Open();
  CastleFloor* f0 = rig.Floor(0, 0);
  CastleFloor* f1 = rig.Floor(0, 1);  // locked
  // Girls in places 1 and 3 of floor 0, a black in place 4; one free girl left.
  ASSERT_GE(m.stickGirls.size(), 3u);
  ASSERT_TRUE(f0->PlaceCharacter(m.stickGirls[0].get(), 1));
  ASSERT_TRUE(f0->PlaceCharacter(m.stickGirls[1].get(), 3));
  rig.data().castleGirlDancingCount = 2;
  CharacterBase* black = m.NewCharacter(CharacterKind::Black, {-3.5f, -4.3f});
  ASSERT_TRUE(f0->PlaceCharacter(black, 4));
  rig.Frames(3.05);  // it produced three coins
  ASSERT_EQ(f0->floorState->placeStates[4].spawnedCoinCount, 3);

  struct Case {
    const char* what;
    CharacterBase* who;
    CastlePoint dropAt;
  } cases[] = {
      {"girl from place 1 outside every floor", m.stickGirls[0].get(), {4.2f, -6.5f}},
      {"black from place 4 outside every floor", black, {4.2f, -6.5f}},
      {"black from place 4 onto a locked floor", black, f1->position},
      {"free girl onto a floor whose girl places are full", m.stickGirls[2].get(), f0->position},
      {"girl from place 3 onto her own full floor", m.stickGirls[1].get(), f0->position},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CharacterBase before = *c.who;
    const TowerState tree = Filled(rig.data().listCastleState[0].towerStates[0]);
    const int coinsOfStay = f0->floorState->placeStates[4].spawnedCoinCount;
    const int dancing = rig.data().castleGirlDancingCount;
    rig.Drag(CastleRig::Grip(*c.who), c.dropAt, 0.1);
    EXPECT_EQ(c.who->position.x, before.position.x);
    EXPECT_EQ(c.who->position.y, before.position.y);
    EXPECT_EQ(c.who->yaw, before.yaw);
    EXPECT_EQ(c.who->currentPlace, before.currentPlace);
    EXPECT_EQ(c.who->currentFloor, before.currentFloor);
    EXPECT_EQ(rig.data().castleGirlDancingCount, dancing);
    EXPECT_EQ(c.who->producing(), before.currentPlace && c.who->kind == CharacterKind::Black);
    EXPECT_EQ(Filled(rig.data().listCastleState[0].towerStates[0]), tree);
    EXPECT_GE(f0->floorState->placeStates[4].spawnedCoinCount, coinsOfStay);  // the stay goes on
  }
  // The black keeps producing.
  const int count = f0->floorState->placeStates[4].spawnedCoinCount;
  rig.Frames(1.0);
  EXPECT_EQ(f0->floorState->placeStates[4].spawnedCoinCount, count + 1);

  // Dropped on its own floor it moves to the free place of its kind.
  rig.Drag(CastleRig::Grip(*black), f0->position, 0.1);
  EXPECT_EQ(black->currentPlace, f0->castlePlaces[0].get());
  EXPECT_EQ(black->yaw, 0);
  EXPECT_EQ(f0->floorState->placeStates[4].isFilled, false);
  EXPECT_EQ(f0->floorState->placeStates[0].spawnedCoinCount, 0);
}

TEST_F(CastleRulesTest, BlackLeavesAtHisHundredAndEightyFirstCoin) {
  CastleManager& m = Open();
  CastleFloor* f0 = rig.Floor(0, 0);
  CharacterBase* black = m.NewCharacter(CharacterKind::Black, {-3.5f, -4.3f});
  ASSERT_TRUE(f0->PlaceCharacter(black, 0));
  rig.Frames(10.5);
  EXPECT_EQ(rig.data().coin, 0);  // no girl on the floor: nothing
  CharacterBase* girl = m.NewCharacter(CharacterKind::Girl, {0, -5.7f});
  ASSERT_TRUE(f0->PlaceCharacter(girl, 3));
  rig.Frames(180.2);
  EXPECT_EQ(f0->floorState->placeStates[0].spawnedCoinCount, 180);
  EXPECT_TRUE(black->pickable);
  rig.Frames(1.0);
  EXPECT_FALSE(f0->floorState->placeStates[0].isFilled);
  EXPECT_EQ(f0->floorState->placeStates[0].spawnedCoinCount, 0);
  EXPECT_FALSE(black->pickable);
  EXPECT_FALSE(black->producing());
  rig.Frames(12);
  EXPECT_EQ(rig.data().coin, 181);  // every coin of the stay lands, the last one too
  EXPECT_FALSE(black->active);
  EXPECT_NEAR(black->position.x, 10, 1e-3);

  CharacterBase* next = m.NewCharacter(CharacterKind::Black, {-2.3f, -4.3f});
  ASSERT_TRUE(f0->PlaceCharacter(next, 0));
  rig.Frames(2.1);
  EXPECT_EQ(f0->floorState->placeStates[0].spawnedCoinCount, 2);
}

TEST_F(CastleRulesTest, IdleRewardCapsClaimsAndTheGiftPeriod) {
  struct Case {
    int openCastles;
    double idleSeconds;
    int storedIdle;
    bool gift;
    int claim;  // 0 plain, 1 advertisement
    const char* time;
    int reward, paid;
  } cases[] = {
      {1, 600, 0, false, 0, "Idle Time: 06:00", 360, 360},    {1, 600, 0, false, 1, "Idle Time: 06:00", 360, 1080},
      {1, 600, 0, true, 0, "Idle Time: 06:00", 360, 720},     {1, 600, 0, true, 1, "Idle Time: 06:00", 360, 2160},
      {3, 100.9, 0, false, 0, "Idle Time: 01:40", 300, 300},  {1, 5, 100, false, 0, "Idle Time: 01:45", 105, 105},
      {2, -3600, 50, false, 0, "Idle Time: 00:50", 100, 100},  // clock set back: adds nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.time << (c.gift ? " gift" : "") << " claim " << c.claim);
    std::vector<CastleTemplate> castles = TwoCastles();
    castles.push_back(castles[1]);
    CastleRig r(castles);
    Data& d = r.data();
    d.isShowCastleTutorial = false;
    d.currentCastleUnlockedID = c.openCastles - 1;
    d.castleTotalIdleTime = c.storedIdle;
    r.dm.giftCoinTimestamp = c.gift ? Clock::NowSeconds() + 3600 : 0;
    r.dm.closeCastleTimestamp = r.now - c.idleSeconds;
    CastleManager& m = r.Open();
    IdleReward& p = m.idleReward;
    ASSERT_TRUE(p.visible);
    EXPECT_EQ(p.totalIdleTimeTMP, c.time);
    EXPECT_EQ(p.reward, c.reward);
    EXPECT_EQ(p.totalCastleTMP, "You have " + std::to_string(c.openCastles) + " castle");
    EXPECT_EQ(p.collectNormal, !c.gift);
    EXPECT_EQ(p.collectAdsExtra, c.gift);
    if (c.gift)
      c.claim ? p.ButtonCollectIdleRewardX2Extra() : p.ButtonCollectIdleRewardExtra();
    else
      c.claim ? p.ButtonCollectIdleRewardX2() : p.ButtonCollectIdleReward();
    EXPECT_EQ(p.RewardShown(), std::to_string(c.reward));  // inside the period it counts up from here
    p.ButtonCollectIdleReward();                           // a second claim is ignored
    p.ButtonCollectIdleRewardExtra();
    EXPECT_EQ(d.coin, c.paid);
    EXPECT_EQ(d.castleTotalIdleTime, 0);
    r.Frames(1.5);
    EXPECT_FALSE(p.visible);
    EXPECT_EQ(p.RewardShown(), std::to_string(c.gift ? c.paid : c.reward));
  }
}

TEST_F(CastleRulesTest, UnwatchedIdleAdvertisementPaysNothingAndKeepsThePopup) {
  rig.dm.closeCastleTimestamp = rig.now - 30;
  rig.watchAds = false;
  CastleManager& m = rig.Open();
  m.idleReward.ButtonCollectIdleRewardX2();
  EXPECT_EQ(rig.data().coin, 0);
  EXPECT_TRUE(m.idleReward.visible);
  EXPECT_FALSE(m.idleReward.isClick);
  EXPECT_EQ(rig.data().castleTotalIdleTime, 30);
  // Two quick visits without a claim: the second adds the seconds between them.
  rig.Frames(2);
  m.ButtonBack();
  rig.now += 4;
  rig.Open();
  EXPECT_EQ(rig.data().castleTotalIdleTime, 34);
}

TEST_F(CastleRulesTest, CompletingTheNewestCastleOpensTheNextOne) {
  rig.data().coin = 100;
  CastleManager& m = Open();
  rig.data().listCastleState[0].towerStates[0].floorStates[2].isUnlocked = true;
  m.ButtonNextCastle();  // nothing beyond the open range
  EXPECT_EQ(m.currentCastleID, 0);
  rig.Drag(CastleRig::Grip(Blue()), rig.Floor(0, 1)->position, 0.2);
  EXPECT_EQ(rig.data().currentCastleUnlockedID, 1);
  EXPECT_TRUE(m.objNewCastleNotification);
  EXPECT_TRUE(m.objButtonNext);
  EXPECT_EQ(m.currentCastleID, 0);  // the shown castle does not change by itself

  m.ButtonNextCastle();
  EXPECT_EQ(m.currentCastleID, 1);
  EXPECT_EQ(m.currentCastleTMP, "Castle 2");
  EXPECT_FALSE(m.objButtonNext);
  EXPECT_TRUE(m.objButtonPrev);
  EXPECT_FALSE(m.objNewCastleNotification);
  EXPECT_EQ(Blue().currentFloor, rig.Floor(0, 0));  // set on castle 2's first floor
  EXPECT_EQ(rig.data().listCastleState[1].towerStates[0].floorStates[1].price, 50);

  // Building the last castle opens nothing; an older castle's change never opens one.
  m.ButtonPrevCastle();
  EXPECT_EQ(m.currentCastleID, 0);
  EXPECT_EQ(Blue().currentPlace, rig.Floor(0, 1)->castlePlaces[2].get());  // where he was built in
}

TEST_F(CastleRulesTest, AllFloorsAuthoredOpenOpensTheNextCastleAtStart) {
  rig.templates[0] = MakeCastle({MakeTower(0, {0, 0}, {true, true})});
  CastleManager& m = Open();
  EXPECT_EQ(rig.data().currentCastleUnlockedID, 1);
  EXPECT_EQ(m.currentCastleID, 0);
  EXPECT_TRUE(m.objButtonNext);
}

TEST_F(CastleRulesTest, InterstitialEveryFortySecondsWaitsForTheFinger) {
  CastleManager& m = Open();
  rig.Frames(39.9);
  EXPECT_TRUE(rig.interstitials.empty());
  m.PointerDown(CastleRig::Grip(Blue()));
  rig.Frames(1.2);
  EXPECT_TRUE(rig.interstitials.empty());  // looked at again every 0.5 s
  m.PointerUp({5, 5});
  rig.Frames(0.55);
  EXPECT_EQ(rig.interstitials, (std::vector<std::string>{"castle"}));
  rig.Frames(40);
  EXPECT_EQ(rig.interstitials.size(), 2u);

  // A visit opened during the tutorial offers none, however long.
  CastleRig tutorial(TwoCastles());
  tutorial.Open();
  tutorial.Frames(200);
  EXPECT_TRUE(tutorial.interstitials.empty());
  EXPECT_FALSE(tutorial.manager->idleReward.visible);
}

TEST_F(CastleRulesTest, FreeCharactersAreDrawnPerShowingAndGirlsCapAtFive) {
  rig.data().castleGirlCount = 7;
  rig.data().castleGirlDancingCount = 1;
  CastleManager& m = Open();
  EXPECT_EQ(m.stickGirls.size(), 5u);
  EXPECT_LE(m.stickBlacks.size(), 5u);
  // Over many showings every spot is sometimes filled and sometimes not.
  std::vector<int> filled(5, 0);
  for (int i = 0; i < 40; ++i) {
    for (auto* list : {&m.stickBlacks, &m.stickGirls}) {
      for (auto& c : *list) c->CancelAll();
      list->clear();
    }
    m.InitStick();
    for (auto& b : m.stickBlacks)
      for (int s = 0; s < 5; ++s)
        if (b->position.x == rig.templates[0].spawnBlackPositions[static_cast<size_t>(s)].x) ++filled[s];
  }
  for (int s = 0; s < 5; ++s) {
    EXPECT_GT(filled[s], 0);
    EXPECT_LT(filled[s], 40);
  }
}

// A new save with 300 coins plays the tutorial on the shipped first castle.
TEST(CastleTutorialTest, ThreeDragsOnTheShippedFirstCastle) {
  std::vector<std::string> errors;
  ContentResult content = ContentLoader::LoadAll(std::string(TB_SOURCE_DIR) + "/assets", kGameLevelLimits);
  ASSERT_TRUE(content.ok());
  CastleRig rig(content.content.castles);
  rig.data().coin = 300;
  CastleManager& m = rig.Open();
  EXPECT_FALSE(m.idleReward.visible);
  EXPECT_EQ(m.tutorialOverlay, 0);
  ASSERT_EQ(m.stickBlacks.size(), 1u);
  ASSERT_EQ(m.stickGirls.size(), 1u);
  CastleFloor* target = m.currentCastle->GetFloorTutorial();
  const int price = target->floorState->price;

  // Step 1: the builder onto the tutorial floor builds it and stands there.
  rig.Drag(CastleRig::Grip(*m.stickBlue), target->position, 0.5);
  EXPECT_TRUE(target->floorState->isUnlocked);
  EXPECT_EQ(m.stickBlue->currentFloor, target);
  EXPECT_EQ(rig.data().castleTutorialIndex, 2);
  EXPECT_EQ(m.tutorialOverlay, 1);
  // A drop on another floor does not count during the tutorial.
  rig.Drag(CastleRig::Grip(*m.stickGirls[0]), m.currentCastle->firstFloor()->position, 0.1);
  EXPECT_EQ(m.stickGirls[0]->currentFloor, nullptr);
  EXPECT_EQ(rig.data().castleTutorialIndex, 2);
  EXPECT_EQ(m.tutorialOverlay, 1);  // the step's hint plays again
  // Steps 2 and 3.
  rig.Drag(CastleRig::Grip(*m.stickGirls[0]), target->position, 0.1);
  EXPECT_EQ(rig.data().castleTutorialIndex, 3);
  rig.Drag(CastleRig::Grip(*m.stickBlacks[0]), target->position, 0.1);
  EXPECT_FALSE(rig.data().isShowCastleTutorial);
  EXPECT_EQ(m.tutorialOverlay, -1);

  const Data& d = rig.data();
  EXPECT_EQ(d.coin, 300 - price);
  EXPECT_EQ(d.castleGirlDancingCount, 1);
  const FloorState& s = *target->floorState;
  EXPECT_TRUE(s.placeStates[0].isFilled && s.placeStates[1].isFilled && s.placeStates[2].isFilled);
  EXPECT_FALSE(s.placeStates[3].isFilled || s.placeStates[4].isFilled);
  const FloorState& first = *m.currentCastle->firstFloor()->floorState;
  EXPECT_FALSE(first.placeStates[2].isFilled);  // the builder left his first place

  // Leave, and come back ten minutes later: 360 idle seconds, paid on the claim.
  rig.Frames(3.0);
  const int produced = d.coin - (300 - price);
  EXPECT_EQ(produced, 2);  // the black earns with the girl on his floor
  EXPECT_EQ(m.ButtonBack(), SceneId::Home);
  rig.now += 600;
  CastleManager& again = rig.Open();
  ASSERT_TRUE(again.idleReward.visible);
  EXPECT_EQ(again.idleReward.reward, 360);
  again.idleReward.ButtonCollectIdleReward();
  EXPECT_EQ(rig.data().coin, 300 - price + produced + 360);
  // The saved tree restored the three characters on the tutorial floor.
  CastleFloor* restored = again.currentCastle->GetFloorTutorial();
  EXPECT_EQ(again.stickBlue->currentFloor, restored);
  EXPECT_EQ(restored->castlePlaces[0]->currentCharacter->kind, CharacterKind::Black);
  EXPECT_EQ(restored->castlePlaces[1]->currentCharacter->kind, CharacterKind::Girl);
}

TEST(CastleTutorialTest, UnknownStepLogsAndShowsNoHint) {
  CastleRig rig(TwoCastles());
  CastleManager& m = rig.Open();
  LogCapture log;
  m.StartTutorial(4);
  EXPECT_TRUE(log.Has("error|Tutorial index does not exists"));
  EXPECT_EQ(rig.data().castleTutorialIndex, 4);
  EXPECT_EQ(m.tutorialOverlay, -1);
}

}  // namespace
}  // namespace tb::testing
