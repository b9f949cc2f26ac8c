// The level designer's checks: every level of the main-game and challenge lists
// is read against the catalogues, built the way the battle builds it and solved
// with the battle's rules. A random-tap estimate tells how forgiving a level is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/battle/rules/Solver.h"
#include "game/content/ContentLoader.h"

namespace tb {

struct LevelCheckOptions {
  int randomSamples = 2000;  // random tap sequences played per level; 0 skips the estimate
  uint64_t seed = 1;
  SolverOptions solver;
};

struct LevelReport {
  std::string list;  // "main" or "challenge"
  int index = -1;    // position in its list
  std::string file;
  std::vector<std::string> errors;  // why the level is malformed or cannot be won
  std::optional<ChallengeLevelScriptable> level;
  SolveStatus status = SolveStatus::NoWin;
  int shortest = 0;  // taps of the shortest winning line
  int firstTaps = 0;
  int winningFirstTaps = 0;
  double randomWinShare = -1;  // share of random tap sequences that win; -1 when not measured
  bool ok() const { return errors.empty(); }
  /// One line: "ok", the shortest line, the winning first taps and the random share; or the reasons.
  std::string Line() const;
};

struct LevelCheckReport {
  std::vector<LevelReport> levels;  // main list first, then the challenge list
  std::vector<std::string> errors;  // lists, catalogues, reward table
  int mainCount = 0;
  int challengeCount = 0;
  int Failing() const;
  bool ok() const { return errors.empty() && Failing() == 0; }
};

/// The ids a level may use: the game's template limits and the catalogues found under assetsDir.
LevelLimits LevelLimitsFor(const std::string& assetsDir, std::vector<std::string>& errors);

/// Reads, validates and solves one level file of `list` ("main" also checks the claimed-diamond replay).
LevelReport CheckLevelFile(const std::string& path, const LevelLimits& limits, const LevelCheckOptions& options = {},
                           const std::string& list = "main");
/// Validates and solves an already read level (`file` only names it).
void CheckLevel(LevelReport& report, const LevelCheckOptions& options);

/// Every level of both lists under assetsDir, and the challenge reward table.
LevelCheckReport CheckLevelDir(const std::string& assetsDir, const LevelCheckOptions& options = {});

/// Share of `samples` games, each tapping uniformly among the choosable walls (offers taken at
/// random) until the battle ends or nothing can be tapped, that end in a win.
double RandomWinShare(const GridModel& model, int samples, uint64_t seed);

}  // namespace tb
