#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "game/battle/rules/GridModel.h"
#include "game/battle/rules/Rules.h"
#include "tests/battle/RulesFixtures.h"

namespace tb {
namespace {

using namespace fixtures;

// ---- Grid model ---------------------------------------------------------------------------------

TEST(GridModelTest, ThreeByTwoWallsInCreationOrder) {
  const GridModel m = Model(Level(5, 0, 0, {{E(), E(), E()}, {E(), E(), E()}}));
  ASSERT_EQ(m.walls.size(), 17u);
  struct Expect {
    WALLTYPE type;
    int below, above;
    bool edge;
  };
  const WALLTYPE X = WALLTYPE::X, Y = WALLTYPE::Y;
  const std::vector<Expect> expected = {
      {X, -1, 0, true}, {Y, -1, 0, true}, {X, -1, 1, true}, {Y, 0, 1, false}, {X, -1, 2, true},
      {Y, 1, 2, false}, {X, 0, 3, false}, {Y, -1, 3, true}, {X, 1, 4, false}, {Y, 3, 4, false},
      {X, 2, 5, false}, {Y, 4, 5, false}, {X, 3, -1, true}, {X, 4, -1, true}, {X, 5, -1, true},  // roof walls by column
      {Y, 2, -1, true}, {Y, 5, -1, true},                                                        // right walls by row
  };
  int edges = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const GridWall& w = m.walls[i];
    EXPECT_EQ(w.wallType, expected[i].type) << i;
    EXPECT_EQ(w.belowCell, expected[i].below) << i;
    EXPECT_EQ(w.aboveCell, expected[i].above) << i;
    EXPECT_EQ(w.isEdge, expected[i].edge) << i;
    edges += w.isEdge;
  }
  EXPECT_EQ(edges, 10);
  // The cell's sides point back at the same walls.
  const GridCell& c4 = m.cells[4];
  EXPECT_EQ(c4.downWall, 8);
  EXPECT_EQ(c4.leftWall, 9);
  EXPECT_EQ(c4.rightWall, 11);
  EXPECT_EQ(c4.upWall, 13);
  EXPECT_EQ(CellWalls(m, 4), (std::vector<int>{8, 9, 11, 13}));
  // Only the start cell is open: its two inner walls can be tapped.
  EXPECT_EQ(ChoosableWalls(m), (std::vector<int>{3, 6}));
}

TEST(GridModelTest, BlockedCellWallsAreNeverChosenNorEdges) {
  ChallengeLevelScriptable l = Level(5, 0, 1, {{E(), E(), E()}, {E(), E(), E()}});
  l.blockedFloor = {4};  // row 1, column 1
  GridModel m = Model(l);
  ASSERT_TRUE(m.cells[4].isBlocked);
  EXPECT_EQ(m.cells[4].column, 1);
  EXPECT_EQ(m.cells[4].row, 1);
  for (int w : {8, 9, 11, 13}) {
    EXPECT_FALSE(m.walls[w].isEdge) << w;
    EXPECT_FALSE(m.walls[w].canBeChosen) << w;
  }
  // Between the blocked cell and the outside: no picture; between it and a cell: a picture.
  EXPECT_FALSE(m.walls[13].hasPicture);
  EXPECT_TRUE(m.walls[8].hasPicture);
  // Opening every cell around it still leaves its walls closed.
  m = Play(m, {3, 5, 6, 10});
  for (int w : {8, 9, 11, 13}) EXPECT_FALSE(IsChoosable(m, w)) << w;
}

TEST(GridModelTest, OccupantsStartCellAndSavedRecordInputs) {
  // Row 2, column 0 is the start: its stick is removed and not counted.
  const ChallengeLevelScriptable l = Level(5, 2, 0,
                                           {{S(1), Skin(4, 1), Skin(4, 2)},
                                            {Gem(), Of(OppositeType::DOOR, 9), Of(OppositeType::OBSTACLE, 2)},
                                            {S(3), Girl(), Chest()}});
  GridModelInputs in;
  in.listBodyUnlocked = {false, true, false};
  in.diamondAlreadyClaimed = true;
  const GridModel m = Model(l, in);
  EXPECT_EQ(m.heroCell, 6);
  EXPECT_FALSE(m.cells[6].occupant);
  EXPECT_TRUE(m.cells[6].isOpen);
  EXPECT_EQ(m.cells[1].occupant->kind, OppositeType::WEAPON_AD);  // owned body
  EXPECT_EQ(m.cells[1].occupant->strength, 4);
  EXPECT_EQ(m.cells[2].occupant->kind, OppositeType::STICK_SKIN);
  EXPECT_TRUE(m.cells[3].isBlocked);  // the claimed diamond
  EXPECT_FALSE(m.cells[3].occupant);
  EXPECT_FALSE(m.cells[4].occupant);  // DOOR leaves it empty
  EXPECT_EQ(CountedLeft(m), 3);       // stick, girl, treasure
  EXPECT_EQ(FightEnemiesLeft(m), 1);

  // In the challenge mode the diamond stays; a claimed diamond in the start cell never blocks it.
  EXPECT_EQ(Model(l).cells[3].occupant->kind, OppositeType::DIAMOND);
  const GridModel startOnGem = Model(Level(5, 0, 0, {{Gem(), E()}}), in);
  EXPECT_FALSE(startOnGem.cells[0].isBlocked);
}

TEST(GridModelTest, RefusesWhatTheBuilderRefuses) {
  std::string why;
  ChallengeLevelScriptable l = Level(5, 0, 0, {{E(), E()}});
  l.allEnemies.pop_back();
  EXPECT_FALSE(BuildGridModel(l, {}, &why));
  EXPECT_NE(why.find("allEnemies"), std::string::npos);
  l = Level(5, 1, 0, {{E(), E()}});
  EXPECT_FALSE(BuildGridModel(l, {}, &why));
  l = Level(5, 0, 0, {{E(), E()}});
  l.blockedFloor = {0};
  EXPECT_FALSE(BuildGridModel(l, {}, &why));
}

TEST(GridModelTest, RoofTargetFollowsTheGoalAndTheGrid) {
  EXPECT_EQ(Model(Level(5, 0, 0, {{E(), Chest()}}, ChallengeType::FIND_THE_TREASURE)).roof, RoofTarget::None);
  EXPECT_EQ(Model(Level(5, 0, 0, {{E(), S(1)}}, ChallengeType::FIND_THE_TREASURE)).roof, RoofTarget::Treasure);
  EXPECT_EQ(Model(Level(5, 0, 0, {{E(), Girl()}}, ChallengeType::RESCUE_THE_GIRL)).roof, RoofTarget::None);
  EXPECT_EQ(Model(Level(5, 0, 0, {{E(), S(1)}}, ChallengeType::RESCUE_THE_GIRL)).roof, RoofTarget::Girl);
  EXPECT_EQ(Model(Level(5, 0, 0, {{E(), S(1)}}, ChallengeType::KILL_GIANT_BOSS, 9)).roof, RoofTarget::Boss);
  EXPECT_EQ(Model(Level(5, 0, 0, {{E(), S(1)}}, ChallengeType::CLAIM_THE_DIAMOND)).roof, RoofTarget::Diamond);
}

// ---- Strength arithmetic --------------------------------------------------------------------------

struct EncounterCase {
  const char* name;
  ChallengeEnemyData occupant;
  int hero;
  OfferChoice choice;
  BattleOutcome outcome;
  int after;
};

class EncounterTest : public ::testing::TestWithParam<EncounterCase> {};

TEST_P(EncounterTest, StrengthAndOutcome) {
  const EncounterCase& c = GetParam();
  // A second stick keeps the level going, so only the encounter itself is seen.
  const GridModel m = Model(Level(c.hero, 0, 0, {{E(), c.occupant, S(1000)}}));
  const EncounterResult r = ResolveEncounter(m, 1, c.choice);
  ASSERT_TRUE(r.happened);
  EXPECT_EQ(r.outcome, c.outcome);
  EXPECT_EQ(r.event.strengthBefore, c.hero);
  EXPECT_EQ(r.event.strengthAfter, c.after);
  EXPECT_EQ(r.model.heroStrength, c.after);
  EXPECT_EQ(r.event.heroDies, c.outcome == BattleOutcome::Lost);
  // The hero who dies leaves the occupant standing; everything else is taken away.
  EXPECT_EQ(r.model.HasOccupant(1), c.outcome == BattleOutcome::Lost);
  EXPECT_FALSE(r.finalStageNext);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EncounterTest,
    ::testing::Values(
        EncounterCase{"StickTieLoses", S(10), 10, OfferChoice::Decline, BattleOutcome::Lost, 10},
        EncounterCase{"StickWeakerIsAbsorbed", S(10), 11, OfferChoice::Decline, BattleOutcome::Playing, 21},
        EncounterCase{"MonsterTieLoses", M(7), 7, OfferChoice::Decline, BattleOutcome::Lost, 7},
        EncounterCase{"MonsterWeaker", M(7), 8, OfferChoice::Decline, BattleOutcome::Playing, 15},
        EncounterCase{"ObstacleTieKills", Obs(5), 5, OfferChoice::Decline, BattleOutcome::Lost, 5},
        EncounterCase{"ObstaclePassedLeavesOne", Obs(5), 6, OfferChoice::Decline, BattleOutcome::Playing, 1},
        EncounterCase{"DividerTen", Div(3), 10, OfferChoice::Decline, BattleOutcome::Playing, 4},
        EncounterCase{"DividerNine", Div(3), 9, OfferChoice::Decline, BattleOutcome::Playing, 3},
        EncounterCase{"DividerAboveHero", Div(3), 2, OfferChoice::Decline, BattleOutcome::Playing, 2},
        EncounterCase{"DividerOne", Div(1), 9, OfferChoice::Decline, BattleOutcome::Playing, 9},
        EncounterCase{"DividerZero", Div(0), 9, OfferChoice::Decline, BattleOutcome::Playing, 9},
        EncounterCase{"ItemThree", Item(3), 7, OfferChoice::Decline, BattleOutcome::Playing, 21},
        EncounterCase{"ItemOne", Item(1), 7, OfferChoice::Decline, BattleOutcome::Playing, 7},
        EncounterCase{"ItemZero", Item(0), 7, OfferChoice::Decline, BattleOutcome::Playing, 0},
        EncounterCase{"Weapon", Wpn(4), 7, OfferChoice::Decline, BattleOutcome::Playing, 11},
        EncounterCase{"AdWeaponWatched", AdWpn(4), 7, OfferChoice::Accept, BattleOutcome::Playing, 11},
        EncounterCase{"AdWeaponDeclined", AdWpn(4), 7, OfferChoice::Decline, BattleOutcome::Playing, 7},
        EncounterCase{"SkinEquipped", Skin(4), 7, OfferChoice::Accept, BattleOutcome::Playing, 7},
        EncounterCase{"Diamond", Gem(), 7, OfferChoice::Decline, BattleOutcome::Playing, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EncounterSideEffectsTest, OffersWeaponsAndDiamond) {
  const GridModel m = Model(Level(7, 0, 0, {{E(), AdWpn(4, 5), Skin(0, 2), Wpn(1, 6), Gem(), S(99)}}));
  const EncounterResult ad = ResolveEncounter(m, 1, OfferChoice::Accept);
  EXPECT_TRUE(ad.offerMade && ad.offerAccepted && ad.needsAd);
  EXPECT_EQ(ad.weaponEquipped, 5);
  const EncounterResult adNo = ResolveEncounter(m, 1, OfferChoice::Decline);
  EXPECT_TRUE(adNo.offerMade && !adNo.needsAd && adNo.occupantRemoved);
  EXPECT_EQ(adNo.weaponEquipped, -1);
  const EncounterResult skin = ResolveEncounter(m, 2);
  EXPECT_TRUE(skin.offerMade && !skin.needsAd);
  EXPECT_EQ(skin.skinOffered, 2);
  EXPECT_EQ(ResolveEncounter(m, 3).weaponEquipped, 6);
  const EncounterResult gem = ResolveEncounter(m, 4);
  EXPECT_TRUE(gem.diamondClaimed && gem.model.diamondClaimed);
}

TEST(StrengthTest, CountDownWalksTheRealStrengthDown) {
  // 6 - 5 at 60 frames a second; the last step snaps onto the target.
  EXPECT_EQ(CountDownSteps(6, 5), (std::vector<int>{5, 4, 3, 1}));
  EXPECT_TRUE(CountDownSteps(6, 0).empty());
  EXPECT_TRUE(CountDownSteps(6, -3).empty());
  const std::vector<int> big = CountDownSteps(1000, 998);
  ASSERT_FALSE(big.empty());
  EXPECT_EQ(big.back(), 2);
  EXPECT_TRUE(std::is_sorted(big.rbegin(), big.rend()));
  EXPECT_LE(big.size(), 31u);  // t reaches 1 after 30 frames

  const GridModel m = Model(Level(6, 0, 0, {{E(), Obs(5), S(1000)}}));
  EXPECT_EQ(ResolveEncounter(m, 1).event.countDown, (std::vector<int>{5, 4, 3, 1}));
}

TEST(StrengthTest, ArithmeticStaysInRange) {
  EXPECT_EQ(MultiplyStrength(1 << 20, 1 << 20), INT_MAX);
  EXPECT_EQ(AddStrength(INT_MAX - 1, 5), INT_MAX);
  EXPECT_EQ(DivideDecrease(10, 3), 6);
  EXPECT_EQ(DivideDecrease(10, 0), 0);
}

// ---- Breaking walls --------------------------------------------------------------------------------

TEST(BreakTest, WallBetweenTwoEmptyCellsOnlyOpensThem) {
  const GridModel m = Model(Level(5, 0, 0, {{E(), E(), S(1)}}));
  const StepResult r = Step(m, 3);
  ASSERT_TRUE(r.accepted);
  EXPECT_EQ(r.breakResult.openedCells, (std::vector<int>{1}));
  EXPECT_EQ(r.breakResult.metCell, -1);
  EXPECT_EQ(r.breakResult.hero.kind, HeroMoveKind::None);
  EXPECT_TRUE(r.events.empty());
  EXPECT_EQ(r.model.heroCell, 0);
  EXPECT_FALSE(r.model.walls[3].present);
  EXPECT_EQ(r.model.cells[0].rightWall, -1);
  EXPECT_EQ(r.model.cells[1].leftWall, -1);
  // The next tap is accepted at once: the new cell's inner wall is now choosable.
  EXPECT_EQ(ChoosableWalls(r.model), (std::vector<int>{5}));
}

TEST(BreakTest, OccupantFallsTwoRowsIntoTheHerosCell) {
  // One column: hero at the bottom, an empty cell, a stick on top.
  GridModel m = Model(Level(5, 0, 0, {{E()}, {E()}, {S(3)}}));
  m = Play(m, {FloorOf(m, 0, 1)});
  const std::optional<FallLanding> land = FallTarget(m, 2);
  ASSERT_TRUE(land);
  EXPECT_EQ(land->cell, 0);
  EXPECT_EQ(land->rows, 2);

  const StepResult r = Step(m, FloorOf(m, 0, 2));
  ASSERT_TRUE(r.breakResult.fall);
  EXPECT_EQ(r.breakResult.fall->fromCell, 2);
  EXPECT_EQ(r.breakResult.fall->toCell, 0);
  EXPECT_FLOAT_EQ(r.breakResult.fall->height, 2.5f);
  EXPECT_FLOAT_EQ(r.breakResult.fightAfterFallStart, 0.7f);
  EXPECT_EQ(r.breakResult.hero.kind, HeroMoveKind::None);
  EXPECT_EQ(r.breakResult.metCell, 2);  // still linked to its own cell
  ASSERT_EQ(r.events.size(), 1u);       // a cleared KILL_ALL_ENEMIES level has no roof event
  EXPECT_EQ(r.events[0].kind, "STICK");
  EXPECT_EQ(r.events[0].strengthAfter, 8);
  EXPECT_EQ(r.outcome, BattleOutcome::Won);
  EXPECT_EQ(r.model.winKind, WinKind::WinLevel);
}

TEST(BreakTest, FallenOccupantToTheRightIsWalkedTo) {
  // Hero at (0,0); the stick above the empty (1,0) drops into it.
  GridModel m = Model(Level(5, 0, 0, {{E(), E()}, {E(), S(3)}}));
  m = Play(m, {LeftOf(m, 1, 0)});
  const StepResult r = Step(m, FloorOf(m, 1, 1));
  ASSERT_TRUE(r.breakResult.fall);
  EXPECT_EQ(r.breakResult.fall->toCell, 1);
  EXPECT_FLOAT_EQ(r.breakResult.fall->height, 1.5f);
  EXPECT_EQ(r.breakResult.hero.kind, HeroMoveKind::Walk);
  EXPECT_EQ(r.breakResult.hero.toCell, 1);
  EXPECT_EQ(r.model.heroCell, 1);
  EXPECT_FALSE(r.model.HasOccupant(3));
}

TEST(BreakTest, HeroFallsToTheGroundWhenTheFloorsBelowAreGone) {
  // 2 x 3, hero at row 2 column 0. Open a way round through column 1 and break the floor of (0,1)
  // first, then the hero's own floor.
  GridModel m = Model(Level(5, 2, 0, {{E(), E()}, {E(), E()}, {E(), E()}}));
  m = Play(m, {LeftOf(m, 1, 2), FloorOf(m, 1, 2), LeftOf(m, 1, 1), FloorOf(m, 0, 1)});
  EXPECT_EQ(m.heroCell, m.CellIndex(0, 2));
  const StepResult r = Step(m, FloorOf(m, 0, 2));
  EXPECT_EQ(r.breakResult.hero.kind, HeroMoveKind::Fall);
  EXPECT_EQ(r.breakResult.hero.toCell, m.CellIndex(0, 0));
  EXPECT_FLOAT_EQ(r.breakResult.hero.height, 2.5f);
  EXPECT_FLOAT_EQ(r.breakResult.hero.jumpDownAt, 0.4f);
  EXPECT_EQ(r.breakResult.metCell, -1);
  EXPECT_EQ(r.model.heroCell, m.CellIndex(0, 0));
  EXPECT_EQ(r.outcome, BattleOutcome::Playing);
}

TEST(BreakTest, LeftOccupantInTheHerosRowIsHoppedTo) {
  // Hero in the middle; the right cell of the tapped wall is his own (empty), a stick waits on the left.
  const GridModel m = Model(Level(5, 0, 1, {{S(3), E(), S(50)}}));
  const StepResult r = Step(m, LeftOf(m, 1, 0));
  const HeroMove& h = r.breakResult.hero;
  EXPECT_EQ(h.kind, HeroMoveKind::Jump);
  EXPECT_TRUE(h.turnLeft);
  EXPECT_FALSE(h.sineEase);
  EXPECT_FLOAT_EQ(h.height, 1.0f);
  EXPECT_FLOAT_EQ(h.jumpDownAt, 0.2f);
  EXPECT_EQ(h.toCell, 0);
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_EQ(r.events[0].strengthAfter, 8);
}

TEST(BreakTest, RefusedTapsChangeNothing) {
  const GridModel m = Model(Level(5, 0, 0, {{E(), E()}, {E(), E()}}));
  for (int w : {0, 1, 8, 10, 7, 99, -1}) {  // edges, a wall of a closed cell, out of range
    const StepResult r = Step(m, w);
    EXPECT_FALSE(r.accepted) << w;
    EXPECT_EQ(r.model, m) << w;
  }
  GridModel over = m;
  over.outcome = BattleOutcome::Lost;
  EXPECT_TRUE(ChoosableWalls(over).empty());
}

// ---- Final stage ------------------------------------------------------------------------------------

TEST(FinalStageTest, GiantBossWinsTiesEvenAfterTheLastKill) {
  // Hero 50 beats a stick of 0 and stays at 50: the boss of 50 wins.
  const GridModel tie = Model(Level(50, 0, 0, {{E(), S(0)}}, ChallengeType::KILL_GIANT_BOSS, 50));
  const StepResult lost = Step(tie, 3);
  ASSERT_EQ(lost.events.size(), 2u);
  EXPECT_EQ(lost.events[1].kind, "BOSS");
  EXPECT_TRUE(lost.events[1].onRoof);
  EXPECT_EQ(lost.events[1].strengthBefore, 50);
  EXPECT_TRUE(lost.events[1].heroDies);
  EXPECT_EQ(lost.outcome, BattleOutcome::Lost);
  // Grown by one, he wins.
  const StepResult won = Step(Model(Level(50, 0, 0, {{E(), S(1)}}, ChallengeType::KILL_GIANT_BOSS, 50)), 3);
  EXPECT_EQ(won.outcome, BattleOutcome::Won);
  EXPECT_EQ(won.events[1].strengthAfter, 51);
}

TEST(FinalStageTest, EveryGoal) {
  struct Case {
    ChallengeType goal;
    ChallengeEnemyData last;
    const char* roofEvent;  // nullptr: no roof event
    WinKind win;
  };
  const std::vector<Case> cases = {
      {ChallengeType::KILL_ALL_ENEMIES, S(1), nullptr, WinKind::WinLevel},
      {ChallengeType::FIND_THE_TREASURE, S(1), "TREASURE", WinKind::WinLevel},
      {ChallengeType::RESCUE_THE_GIRL, S(1), "GIRL", WinKind::WinLevelGirl},
      {ChallengeType::CLAIM_THE_DIAMOND, S(1), "DIAMOND", WinKind::WinLevel},
      {ChallengeType::KILL_GIANT_RAINBOW, S(1), "RAINBOW", WinKind::WinLevel},
      // A level of pickups only: the first completed encounter starts the final stage.
      {ChallengeType::FIND_THE_TREASURE, Wpn(2), "TREASURE", WinKind::WinLevel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ChallengeTypeName(c.goal));
    const StepResult r = Step(Model(Level(9, 0, 0, {{E(), c.last}}, c.goal, 5)), 3);
    EXPECT_EQ(r.outcome, BattleOutcome::Won);
    EXPECT_EQ(r.model.winKind, c.win);
    ASSERT_TRUE(r.finalStage);
    if (c.roofEvent) {
      ASSERT_EQ(r.events.size(), 2u);
      EXPECT_EQ(r.events[1].kind, c.roofEvent);
      EXPECT_TRUE(r.events[1].onRoof);
    } else {
      EXPECT_EQ(r.events.size(), 1u);
    }
  }
}

TEST(FinalStageTest, GridTargetsWinAtOnceWhateverStandsElsewhere) {
  const GridModel girl = Model(Level(1, 0, 0, {{E(), Girl(), S(50)}}, ChallengeType::KILL_GIANT_BOSS, 99));
  const StepResult r = Step(girl, 3);
  EXPECT_EQ(r.outcome, BattleOutcome::Won);
  EXPECT_EQ(r.model.winKind, WinKind::WinLevelGirl);
  EXPECT_FALSE(r.finalStage);
  const StepResult t = Step(Model(Level(1, 0, 0, {{E(), Chest(), S(50)}})), 3);
  EXPECT_EQ(t.model.winKind, WinKind::WinLevel);
  // Taps after the end are ignored.
  EXPECT_FALSE(Step(t.model, 5).accepted);
}

TEST(FinalStageTest, ClearedLevelWaitsForAnEncounter) {
  // Nothing counted at all and only empty cells: breaking walls never starts the final stage.
  GridModel m = Model(Level(5, 0, 0, {{E(), E()}}));
  EXPECT_TRUE(IsCleared(m));
  const StepResult r = Step(m, 3);
  EXPECT_FALSE(r.finalStage);
  EXPECT_EQ(r.outcome, BattleOutcome::Playing);
  // A treasure goal whose grid treasure stood in the start cell has nothing on the roof: won at once.
  const StepResult t = Step(Model(Level(5, 0, 0, {{Chest(), Wpn(1)}}, ChallengeType::FIND_THE_TREASURE)), 3);
  EXPECT_EQ(t.outcome, BattleOutcome::Won);
  EXPECT_EQ(t.finalStage->target, RoofTarget::None);
}

}  // namespace
}  // namespace tb
