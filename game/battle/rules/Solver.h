// The level solver: searches tap sequences over the decision rules for the
// shortest winning line and tells which first taps can still win.
//
// While a battle runs every open cell is empty, so a tap from the open
// region into a closed cell meets exactly that cell's occupant, whatever the
// wall and wherever the hero stands. The solver therefore searches open
// regions with the hero's strength (iterative deepening on the tap count,
// then on the advertisements), and only then picks a wall for each cell and
// replays the line through the rules. Among the shortest lines it takes the
// one with the fewest rewarded advertisements: an ad weapon is tried both
// declined and accepted; skin offers are declined, they never change
// strength. Grids above 64 cells fall back to a breadth-first search over
// whole grid states. A state cap and a memory budget keep a huge level from
// running on; it then reports TooLarge.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "game/battle/rules/Rules.h"

namespace tb {

struct SolverOptions {
  std::size_t maxStates = 200000;                  // states a solve may visit, all its searches together
  std::size_t maxCells = 144;                      // a bigger grid is reported TooLarge without searching
  std::size_t maxMemory = std::size_t{256} << 20;  // bytes the grid-state search may hold (it caps maxStates)
  bool regionSearch = true;                        // search open regions (exact, fast); false: full grid states
  bool allowIdleTaps = false;  // full grid states only: also try taps that change nothing but a wall
  bool countWinningFirstTaps = true;
};

struct SolutionTap {
  int wallIndex = -1;
  std::vector<int> openedCells;
  OfferChoice choice = OfferChoice::Decline;  // Accept only for an ad weapon worth an advertisement
  std::vector<RuleEvent> events;
  int heroCell = -1;  // where the hero stands after the tap
  int heroStrength = 0;
};

enum class SolveStatus {
  Solved,    // a shortest winning line was found
  NoWin,     // every line loses or gets stuck
  TooLarge,  // the state cap was reached before an answer
  Ended,     // the battle was already over
};

struct SolveResult {
  SolveStatus status = SolveStatus::NoWin;
  std::vector<SolutionTap> line;
  int adsInLine = 0;
  int firstTaps = 0;           // choosable walls at the start
  int winningFirstTaps = 0;    // of them, those after which the level can still be won
  bool firstTapsExact = true;  // false when a search behind the count hit the cap
  std::size_t states = 0;      // distinct states visited, all searches together

  /// A few lines a person can read: status, the line tap by tap, the first-tap count.
  std::string Describe() const;
};

SolveResult Solve(const GridModel& model, const SolverOptions& options = {});

const char* SolveStatusName(SolveStatus status);

/// The inputs a replay of a level is built with. A claimed diamond's cell is blocked unless that
/// leaves no winning line while an open, empty cell there would leave one: a level whose diamond
/// was taken before a defeat never becomes unwinnable, and the diamond pays nothing again.
GridModelInputs ClaimedDiamondReplay(const ChallengeLevelScriptable& level, GridModelInputs inputs);

}  // namespace tb
