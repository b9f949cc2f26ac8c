#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/battle/rules/Solver.h"
#include "tests/battle/RulesFixtures.h"

namespace tb {
namespace {

using namespace fixtures;

std::vector<int> Walls(const SolveResult& r) {
  std::vector<int> out;
  for (const SolutionTap& t : r.line) out.push_back(t.wallIndex);
  return out;
}

// Replays a line with the rules: every tap must be a choosable inner wall and the last one must win.
void ExpectLineWins(const GridModel& start, const SolveResult& r) {
  GridModel m = start;
  for (const SolutionTap& t : r.line) {
    ASSERT_TRUE(IsChoosable(m, t.wallIndex)) << t.wallIndex;
    ASSERT_FALSE(m.walls[static_cast<size_t>(t.wallIndex)].isEdge) << t.wallIndex;
    const StepResult s = ApplyStep(m, t.wallIndex, t.choice);
    ASSERT_TRUE(s.accepted);
    EXPECT_EQ(s.breakResult.openedCells, t.openedCells);
    EXPECT_EQ(m.heroStrength, t.heroStrength);
  }
  EXPECT_EQ(m.outcome, BattleOutcome::Won);
}

TEST(SolverTest, FindsTheKnownShortestLine) {
  // Hero 4: the 3 on the right first (7), then the 6 above the start drops in (13), then the 10.
  // Breaking the start cell's ceiling first drops the 6 on a hero of 4.
  const GridModel m = Model(Level(4, 0, 0, {{E(), S(3)}, {S(6), S(10)}}));
  const SolveResult r = Solve(m);
  ASSERT_EQ(r.status, SolveStatus::Solved) << r.Describe();
  EXPECT_EQ(Walls(r), (std::vector<int>{3, 4, 6}));
  EXPECT_EQ(r.line[0].openedCells, (std::vector<int>{1}));
  EXPECT_EQ(r.line[1].openedCells, (std::vector<int>{2}));
  EXPECT_EQ(r.line[2].openedCells, (std::vector<int>{3}));
  EXPECT_EQ(r.line.back().heroStrength, 23);
  EXPECT_EQ(r.adsInLine, 0);
  EXPECT_EQ(r.firstTaps, 2);
  EXPECT_EQ(r.winningFirstTaps, 1);
  EXPECT_TRUE(r.firstTapsExact);
  ExpectLineWins(m, r);

  // Mid-battle, after the first tap, the rest of the same line.
  const GridModel after = Step(m, 3).model;
  const SolveResult rest = Solve(after);
  EXPECT_EQ(Walls(rest), (std::vector<int>{4, 6}));
  ExpectLineWins(after, rest);
}

TEST(SolverTest, ReportsUnwinnableAndStuckLevels) {
  const SolveResult tooStrong = Solve(Model(Level(5, 0, 0, {{E(), S(10)}})));
  EXPECT_EQ(tooStrong.status, SolveStatus::NoWin);
  EXPECT_TRUE(tooStrong.line.empty());
  EXPECT_EQ(tooStrong.winningFirstTaps, 0);
  EXPECT_EQ(tooStrong.firstTaps, 1);
  // Nothing to meet: no encounter ever starts the final stage.
  EXPECT_EQ(Solve(Model(Level(5, 0, 0, {{E(), E()}, {E(), E()}}))).status, SolveStatus::NoWin);
  // The only way on is an obstacle as strong as the hero.
  EXPECT_EQ(Solve(Model(Level(5, 0, 0, {{E(), Obs(5), S(1)}}))).status, SolveStatus::NoWin);
  // A battle already over is not searched.
  GridModel over = Model(Level(5, 0, 0, {{E(), S(1)}}));
  over.outcome = BattleOutcome::Lost;
  EXPECT_EQ(Solve(over).status, SolveStatus::Ended);
}

TEST(SolverTest, WatchesAnAdvertisementOnlyWhenItIsNeeded) {
  const SolveResult needed = Solve(Model(Level(5, 0, 0, {{E(), AdWpn(10), S(12)}})));
  ASSERT_EQ(needed.status, SolveStatus::Solved);
  ASSERT_EQ(needed.line.size(), 2u);
  EXPECT_EQ(needed.line[0].choice, OfferChoice::Accept);
  EXPECT_EQ(needed.adsInLine, 1);

  const SolveResult spared = Solve(Model(Level(13, 0, 0, {{E(), AdWpn(10), S(12)}})));
  ASSERT_EQ(spared.status, SolveStatus::Solved);
  EXPECT_EQ(spared.line[0].choice, OfferChoice::Decline);
  EXPECT_EQ(spared.adsInLine, 0);

  // A divider punishes the bigger number: 6 / 3 leaves 2, 5 / 3 leaves 3, and the stick is 2.
  const SolveResult declined = Solve(Model(Level(5, 0, 0, {{E(), AdWpn(1), Div(3), S(2)}})));
  ASSERT_EQ(declined.status, SolveStatus::Solved);
  EXPECT_EQ(declined.line[0].choice, OfferChoice::Decline);
}

TEST(SolverTest, OpensEmptyCellsOnTheWayAndCountsWinningFirstTaps) {
  // Both first taps reach the stick: right through the empty cell, or up and across.
  const GridModel m = Model(Level(5, 0, 0, {{E(), E(), S(3)}, {E(), E(), S(1)}}));
  const SolveResult r = Solve(m);
  ASSERT_EQ(r.status, SolveStatus::Solved) << r.Describe();
  EXPECT_EQ(r.line.size(), 3u);
  EXPECT_EQ(r.firstTaps, 2);
  EXPECT_EQ(r.winningFirstTaps, 2);
  ExpectLineWins(m, r);
}

TEST(SolverTest, NeverProposesEdgesOrClosedWalls) {
  const std::vector<ChallengeLevelScriptable> levels = {
      Level(3, 0, 1, {{S(2), E(), Obs(1)}, {Item(2), S(4), Div(2)}, {S(6), Wpn(3), S(14)}}),
      Level(4, 1, 0, {{S(3), Gem(), S(1)}, {E(), Obs(2), S(5)}, {Skin(0), S(12), E()}}, ChallengeType::KILL_GIANT_BOSS,
            20),
      Level(2, 0, 0, {{E(), S(1), S(2)}, {S(1), S(1), S(3)}, {S(4), S(9), S(1)}}),
  };
  for (size_t i = 0; i < levels.size(); ++i) {
    SCOPED_TRACE(i);
    const GridModel m = Model(levels[i]);
    const SolveResult r = Solve(m);
    ASSERT_EQ(r.status, SolveStatus::Solved) << r.Describe();
    ExpectLineWins(m, r);
  }
}

TEST(SolverTest, StateCapReportsTooLarge) {
  // Every order is worth trying (a divider of 3 is left) and none wins (the 1000 is out of reach), so
  // the whole tower must be searched.
  const GridModel m =
      Model(Level(2, 0, 0, {{E(), S(1), S(1), S(1)}, {S(1), S(1), S(1), S(1)}, {S(1), S(1), Div(3), S(1000)}}));
  SolverOptions tight;
  tight.maxStates = 20;
  const SolveResult r = Solve(m, tight);
  EXPECT_EQ(r.status, SolveStatus::TooLarge);
  EXPECT_TRUE(r.line.empty());
  EXPECT_NE(r.Describe().find("too large"), std::string::npos);
  EXPECT_EQ(Solve(m).status, SolveStatus::NoWin);
}

// Random small towers: the search over open regions and the search over whole grid states (walls and
// the hero's cell) must agree on every answer.
TEST(SolverTest, RegionSearchAgreesWithTheFullGridSearch) {
  std::mt19937 rng(20240611);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const ChallengeType goals[] = {ChallengeType::KILL_ALL_ENEMIES, ChallengeType::KILL_GIANT_BOSS,
                                 ChallengeType::FIND_THE_TREASURE, ChallengeType::RESCUE_THE_GIRL};
  int solved = 0;
  for (int round = 0; round < 300; ++round) {
    const int X = pick(2, 3), Y = pick(2, 3);
    ChallengeLevelScriptable l;
    l.xNumFloor = X;
    l.yNumFloor = Y;
    l.xPlayerStart = pick(0, Y - 1);
    l.yPlayerStart = pick(0, X - 1);
    l.playerStrength = pick(2, 8);
    l.challengeType = goals[pick(0, 3)];
    l.bossData.bossStrength = pick(5, 40);
    // Half the towers hold only occupants that never shrink a lead, where the search takes shortcuts.
    const bool steady = pick(0, 1) == 0;
    for (int i = 0; i < X * Y; ++i) {
      switch (pick(0, 10)) {
        case 0:
          l.allEnemies.push_back(E());
          break;
        case 1:
          l.allEnemies.push_back(Obs(pick(1, 6)));
          break;
        case 2:
          l.allEnemies.push_back(steady ? Wpn(pick(1, 5)) : Div(pick(2, 3)));
          break;
        case 3:
          l.allEnemies.push_back(Item(pick(steady ? 1 : 0, 3)));
          break;
        case 4:
          l.allEnemies.push_back(AdWpn(pick(1, 8)));
          break;
        case 5:
          l.allEnemies.push_back(pick(0, 3) == 0 && !steady ? Chest() : M(pick(1, 12)));
          break;
        default:
          l.allEnemies.push_back(S(pick(1, 12)));
          break;
      }
    }
    const int startIndex = l.xPlayerStart * X + l.yPlayerStart;
    if (pick(0, 3) == 0 && X * Y > 4) l.blockedFloor = {(startIndex + 1 + pick(0, X * Y - 2)) % (X * Y)};
    SCOPED_TRACE(round);
    const GridModel m = Model(l);
    SolverOptions full;
    full.regionSearch = false;
    full.allowIdleTaps = true;
    const SolveResult a = Solve(m);
    const SolveResult b = Solve(m, full);
    ASSERT_EQ(a.status, b.status) << a.Describe() << b.Describe();
    EXPECT_EQ(a.line.size(), b.line.size());
    EXPECT_EQ(a.adsInLine, b.adsInLine);
    EXPECT_EQ(a.firstTaps, b.firstTaps);
    EXPECT_EQ(a.winningFirstTaps, b.winningFirstTaps);
    if (a.status == SolveStatus::Solved) {
      ++solved;
      ExpectLineWins(m, a);
      ExpectLineWins(m, b);
    }
  }
  EXPECT_GT(solved, 60);  // the sample holds enough winnable towers to mean something
}

// A level whose diamond stands on the only way on: blocking it after a claim would wedge the
// player's progress for good, so the replay leaves the cell open and empty instead.
ChallengeLevelScriptable DiamondOnTheWay() {
  // Level 52 as it first shipped: the diamond at row 2, column 1 is the way up to the girl.
  ChallengeLevelScriptable l;
  l.challengeType = ChallengeType::RESCUE_THE_GIRL;
  l.xNumFloor = 4;
  l.yNumFloor = 5;
  l.xPlayerStart = 0;
  l.yPlayerStart = 3;
  l.playerStrength = 6;
  l.blockedFloor = {12, 14};
  const int cells[][3] = {{1, 2, 7}, {12, 3, 0},  {7, 1, 3},   {8, 0, 0},   {10, 2, 4}, {0, 1, 4},  {3, 4, 2},
                          {0, 4, 3}, {0, 11, 32}, {4, 0, 0},   {0, 10, 13}, {0, 0, 30}, {8, 0, 0},  {0, 10, 20},
                          {8, 0, 0}, {11, 0, 3},  {1, 2, 338}, {7, 1, 2},   {5, 0, 0},  {0, 6, 776}};
  for (const auto& c : cells) l.allEnemies.push_back({static_cast<OppositeType>(c[0]), c[1], c[2]});
  return l;
}

TEST(SolverTest, ClaimedDiamondReplayStaysWinnable) {
  struct Case {
    const char* name;
    ChallengeLevelScriptable level;
    bool claimed;
    bool cellOpen;  // the replay keeps the diamond's cell open
  };
  const Case cases[] = {
      {"diamond on the only way", DiamondOnTheWay(), true, true},
      {"not claimed yet", DiamondOnTheWay(), false, false},
      // A side pocket: blocking it leaves the line past it.
      {"side pocket", Level(5, 0, 0, {{E(), S(2), S(4)}, {Gem(), E(), E()}}), true, false},
      // Lost either way: the level stays as authored.
      {"never winnable", Level(1, 0, 0, {{E(), Gem(), S(9)}}), true, false},
      // In the start cell the diamond is emptied anyway.
      {"start cell", Level(5, 0, 0, {{Gem(), S(2)}}), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridModelInputs in;
    in.diamondAlreadyClaimed = c.claimed;
    const GridModelInputs replay = ClaimedDiamondReplay(c.level, in);
    EXPECT_EQ(replay.claimedDiamondCellOpen, c.cellOpen);
    EXPECT_EQ(replay.diamondAlreadyClaimed, c.claimed);
    const GridModel m = Model(c.level, replay);
    if (c.cellOpen) {
      for (const GridCell& cell : m.cells) EXPECT_FALSE(cell.occupant && cell.occupant->kind == OppositeType::DIAMOND);
      EXPECT_EQ(Solve(Model(c.level, in)).status, SolveStatus::NoWin);  // what blocking would have left
      EXPECT_EQ(Solve(m).status, SolveStatus::Solved);
    }
  }
}

TEST(SolverTest, HugeGridsAreTooLargeAtOnce) {
  // A 100 x 100 tower of sticks: once grew past gigabytes; now refused before any state is kept.
  ChallengeLevelScriptable l;
  l.xNumFloor = l.yNumFloor = 100;
  l.playerStrength = 2;
  l.allEnemies.assign(10000, S(1));
  const GridModel m = Model(l);
  const SolveResult r = Solve(m);
  EXPECT_EQ(r.status, SolveStatus::TooLarge);
  EXPECT_EQ(r.states, 0u);
  // Within the cell limit, the memory budget caps the grid-state search.
  SolverOptions small;
  small.regionSearch = false;
  small.maxMemory = 64 * 1024;
  const GridModel twelve =
      Model(Level(2, 0, 0, {{E(), S(1), S(1), S(1)}, {S(1), S(1), S(1), S(1)}, {S(1), S(1), Div(3), S(1000)}}));
  const SolveResult capped = Solve(twelve, small);
  EXPECT_EQ(capped.status, SolveStatus::TooLarge);
  EXPECT_LT(capped.states, 1000u);
}

}  // namespace
}  // namespace tb
