#include <gtest/gtest.h>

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
  const GridModel m =
      Model(Level(2, 0, 0, {{E(), S(1), S(1), S(1)}, {S(1), S(1), S(1), S(1)}, {S(1), S(1), S(1), S(1)}}));
  SolverOptions tight;
  tight.maxStates = 20;
  const SolveResult r = Solve(m, tight);
  EXPECT_EQ(r.status, SolveStatus::TooLarge);
  EXPECT_TRUE(r.line.empty());
  EXPECT_EQ(Solve(m).status, SolveStatus::Solved);
}

}  // namespace
}  // namespace tb
