// Level solver speed goals: a full 5 x 6 tower well under 100 ms, and a tower whose every order wins
// stopping at the state cap instead of running on.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/battle/rules/Solver.h"

namespace {

using tb::ChallengeEnemyData;
using tb::OppositeType;

// Takes the strength before the id, since most cells leave the id at 0, and swaps them for the
// initialiser: Of(WEAPON, 5, 2) is a weapon with id 2 and strength 5.
ChallengeEnemyData Of(OppositeType t, int strength, int id = 0) { return {t, id, strength}; }

// Bottom row first.
tb::GridModel Tower(int hero, tb::ChallengeType goal, int boss,
                    const std::vector<std::vector<ChallengeEnemyData>>& rows) {
  tb::ChallengeLevelScriptable l;
  l.challengeType = goal;
  // The width comes from the first row alone, so there must be at least one row and all of them
  // must be equally long.
  l.xNumFloor = static_cast<int>(rows[0].size());
  l.yNumFloor = static_cast<int>(rows.size());
  l.playerStrength = hero;
  l.bossData.bossStrength = boss;
  // Flattens the rows in order, so column x of row y lands at y * width + x. In a 5 x 6 tower the
  // last cell of the top row is entry 29.
  for (const auto& row : rows) l.allEnemies.insert(l.allEnemies.end(), row.begin(), row.end());
  // The result is dereferenced at once, so a tower passed in here has to be one that
  // BuildGridModel accepts.
  return *tb::BuildGridModel(l, {});
}

// Mixes sticks, monsters, obstacles and pick-ups, with strengths rising from 2 in the bottom row
// to 150 in the top one. E marks a key cell of strength 0.
tb::GridModel FiveBySix() {
  const auto S = [](int n) { return Of(OppositeType::STICK, n); };
  const auto M = [](int n) { return Of(OppositeType::MONSTER, n); };
  const auto O = [](int n) { return Of(OppositeType::OBSTACLE, n); };
  const ChallengeEnemyData E = Of(OppositeType::KEY, 0);
  return Tower(3, tb::ChallengeType::KILL_GIANT_BOSS, 500,
               {{E, S(2), S(4), Of(OppositeType::STICK_SKIN, 0, 1), S(7)},
                {S(3), O(2), S(5), Of(OppositeType::ITEM, 2), S(11)},
                {M(6), S(9), E, S(14), Of(OppositeType::WEAPON_AD, 10, 3)},
                {S(12), Of(OppositeType::WEAPON, 5, 2), S(18), O(8), S(30)},
                {O(10), S(25), Of(OppositeType::DIV_OBS, 2), M(45), S(70)},
                {S(40), M(60), Of(OppositeType::ITEM, 2), S(90), S(150)}});
}

void BM_SolveFiveBySix(benchmark::State& state) {
  // Built once outside the loop, so only the solving is timed.
  const tb::GridModel m = FiveBySix();
  for (auto _ : state) {
    tb::SolveResult r = tb::Solve(m);
    if (r.status != tb::SolveStatus::Solved) {
      state.SkipWithError("the 5 x 6 tower should be winnable");
      break;
    }
    // Assigned, not added up: every iteration solves the same model, so the counters describe one
    // solve.
    state.counters["taps"] = static_cast<double>(r.line.size());
    state.counters["states"] = static_cast<double>(r.states);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_SolveFiveBySix)->Unit(benchmark::kMillisecond);

// Every order of the sticks wins: only one order needs trying.
void BM_SolveEveryOrderWins(benchmark::State& state) {
  const ChallengeEnemyData s = Of(OppositeType::STICK, 1);
  const tb::GridModel m = Tower(2, tb::ChallengeType::KILL_ALL_ENEMIES, 0,
                                std::vector<std::vector<ChallengeEnemyData>>(6, std::vector<ChallengeEnemyData>(5, s)));
  for (auto _ : state) {
    tb::SolveResult r = tb::Solve(m);
    if (r.status != tb::SolveStatus::Solved) state.SkipWithError("every order should win");
    state.counters["states"] = static_cast<double>(r.states);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_SolveEveryOrderWins)->Unit(benchmark::kMillisecond);

// No order wins and a divider keeps every order worth trying: the search runs into the state cap.
void BM_SolveHopelessTowerHitsTheCap(benchmark::State& state) {
  std::vector<std::vector<ChallengeEnemyData>> rows(6, std::vector<ChallengeEnemyData>(5, Of(OppositeType::STICK, 1)));
  // Rows count from the bottom, so row 5 is the top floor. The divider and the giant stick replace
  // its last two cells, leaving 28 sticks of strength 1. Even all of those added to the hero's 2
  // make just 30, against 100000.
  rows[5][3] = Of(OppositeType::DIV_OBS, 3);
  rows[5][4] = Of(OppositeType::STICK, 100000);
  const tb::GridModel m = Tower(2, tb::ChallengeType::KILL_ALL_ENEMIES, 0, rows);
  for (auto _ : state) {
    tb::SolveResult r = tb::Solve(m);
    // Stopping at the cap is the expected result here, so finding a win or finishing the search
    // both count as errors.
    if (r.status != tb::SolveStatus::TooLarge) state.SkipWithError("the search should stop at the cap");
    state.counters["states"] = static_cast<double>(r.states);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_SolveHopelessTowerHitsTheCap)->Unit(benchmark::kMillisecond);

}  // namespace
