// The price tuner's view of the castles: a player who wins level after level,
// takes the level-end reward the rules give him and pours his coins into the
// next castle floor, built in the authored order (tower by tower, bottom up).
// Castle income and the idle reward are left out, so the figures are the slow
// side of what a player sees.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/content/CastleData.h"

namespace tb {

struct EconomyOptions {
  int levels = 200;
  bool ads = true;     // watches every rewarded advertisement offered
  int multiplier = 3;  // where the needle is stopped: 2, 3 or 5
};

struct EconomyLevel {
  int level = 0;        // levels won
  int coins = 0;        // coins held after the castle visit
  int earned = 0;       // level rewards so far
  int spent = 0;        // coins poured into floors so far
  int floorsBuilt = 0;  // floors built over all castles (authored open ones not counted)
  int castle = 0;       // the castle being built (0-based)
};

struct EconomyCastle {
  int floors = 0;  // floors to build
  int floorsBuilt = 0;
  std::optional<int> completeAt;  // level at which its last floor was built
  int coinsSpent = 0;
  int adsWatched = 0;  // the level-end multipliers taken while building it, and its advertisement floors
};

struct EconomyReport {
  EconomyOptions options;
  std::vector<EconomyCastle> castles;
  std::vector<EconomyLevel> timeline;  // one entry per level won
  int adsWatched = 0;
  /// "castle N: complete at level L, ..." lines, one per castle.
  std::vector<std::string> Lines() const;
};

/// Coins paid at the end of won level `level` (1-based count of levels won).
int LevelReward(int level, const EconomyOptions& options, bool* watchedAd);
/// The castle screen opens once this many levels are won.
constexpr int kCastleOpensAtLevel = 5;

EconomyReport SimulateEconomy(const std::vector<CastleTemplate>& castles, const EconomyOptions& options);

/// A PNG of coins held and floors built over the levels; false with a reason.
bool PlotEconomy(const EconomyReport& report, const std::string& png, std::string* error);

}  // namespace tb
